#pragma once
#include <optional>
#include <string_view>

#include "platform/net/HttpError.h"
#include "platform/net/URLEscaping.h"

namespace platform {

class HttpRequest;

// Where secrets may travel. A request that carries credentials or a session (HttpRequest::carriesCredentials)
// goes only over https, or over plain http to this machine itself (a loopback address: "localhost",
// 127.0.0.0/8, ::1), where nothing crosses a network. And no https request is ever redirected to plain http,
// whatever it carries: the first hop's protection would otherwise end at the redirect.
namespace transportpolicy {

// "localhost" (any case), an IPv4 address in 127.0.0.0/8 written as four decimal numbers, or ::1 (with or
// without brackets).
bool isLoopbackHost(std::string_view host);

// The host of an absolute address as libcurl reads it (lower case, IPv6 in brackets); absent when none.
std::optional<std::string> hostOf(std::string_view url);

// True when the address may carry credentials or a session: https, or http to a loopback host.
bool mayCarryCredentials(std::string_view url);

// True when a redirect from `from` to the absolute address `to` may be followed as far as the schemes go: a
// request that is on https stays on https.
bool allowsRedirect(std::string_view from, std::string_view to);

// The refusal of a request that would send its credentials or session in clear; absent when it may go.
std::optional<HttpError> credentialsError(const HttpRequest& request);
// The same for a request whose address `plain` is (urlescaping::plainHTTPURL of its address), read already.
std::optional<HttpError> credentialsError(const HttpRequest& request, const urlescaping::PlainHTTPURL& plain);

}  // namespace transportpolicy

}  // namespace platform
