#include "platform/net/NetworkSession.h"

#include <curl/curl.h>

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkSessionParts.h"
#include "platform/net/TransportPolicy.h"
#include "platform/net/URLEscaping.h"

// A transfer's libcurl handle and the reading of its reply: the header blocks (redirects refused or followed),
// the body within its limit, and the progress that keeps it alive.

namespace platform {

namespace {
// What a finished order or transfer held. The callbacks' owner is let go of on the main thread, and with it a request
// that may be part of it (a follow-up's own); a request made for the transfer alone is let go of here, so that the
// main thread, which posts hundreds of requests in a log-in, does not also free them.
void letGo(std::shared_ptr<void>& owner, std::shared_ptr<const HttpRequest>& request, bool requestAlone) {
    if (requestAlone) request.reset();
    if (owner) dispatchMain([owner = std::move(owner), request = std::move(request)] {});
}
}  // namespace

NetworkSession::Order::~Order() { letGo(callbacks.owner, request, requestAlone); }

NetworkSession::Transfer::Transfer(Order&& order)
    : id(order.id),
      request(std::move(order.request)),
      requestAlone(order.requestAlone),
      url(std::move(order.url)),
      method(text::uppercased(request->method())),
      callbacks(std::move(order.callbacks)),
      timeout(order.timeout),
      deadline(order.deadline),
      started(order.started > 0 ? order.started : steadySeconds()),
      lastActivity(started),
      maximumBody(request->maximumBodyLength()),
      sameOriginOnly(request->effectiveRedirectPolicy() == RedirectPolicy::SameOrigin),
      origin(std::move(order.origin)),
      discardBody(request->discardsReplyBody()),
      followUp(std::move(order.followUp)),
      followUpRule(std::move(order.followUpRule)) {}

NetworkSession::Transfer::~Transfer() {
    if (inflater) inflaters->give(std::move(inflater));
    if (easy) curl_easy_cleanup(easy);
    if (headerList) curl_slist_free_all(headerList);
    // Whatever the callbacks hold (and the request, when it may be part of it) is let go of on the main thread.
    letGo(callbacks.owner, request, requestAlone);
}

bool NetworkSession::Transfer::makeHandle(CURL* reused, CURLSH* share, bool waitToMultiplex,
                                          const std::string& trusted) {
    easy = reused ? reused : curl_easy_init();
    if (!easy) return false;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once on https, a transfer stays there (checked per hop in onHeader; libcurl holds the line too).
    const bool secure = text::lowercased(url).rfind("https:", 0) == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(HttpRequest::kMaximumRedirects));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trusted.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
    if (share) curl_easy_setopt(easy, CURLOPT_SHARE, share);
    // HTTP/2 where the server offers it over TLS (one connection carries many requests at once), else 1.1.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    if (waitToMultiplex) curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // A reply kept whole is read through a small buffer: a log-in holds hundreds of transfers at once, and a
    // reply of the interface is mostly under a kilobyte. Only the speed test's files, counted and dropped, read
    // through libcurl's larger default, on handles of their own (see usesSmallBuffer()).
    if (usesSmallBuffer()) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kSmallReadBuffer);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const std::string& body = request->body();
    bool sendsBody = !body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && !sendsBody) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        if (sendsBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // The length always comes from the body itself; "Expect: 100-continue" would only add a round trip.
    bool hasExpect = false;
    std::string line;
    auto append = [&](const std::string& field) {
        curl_slist* longer = curl_slist_append(headerList, field.c_str());
        if (longer) headerList = longer;
        return longer != nullptr;
    };
    for (auto& [name, value] : request->headers().fields()) {
        if (text::equalsIgnoringCase(name, "Content-Length")) continue;
        if (text::equalsIgnoringCase(name, "Expect")) hasExpect = true;
        line.assign(name);
        if (value.empty()) line += ';';
        else
            line.append(": ").append(value);
        if (!append(line)) return false;
    }
    if (!hasExpect && !append("Expect:")) return false;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    return true;
}

bool NetworkSession::Transfer::refusesRedirect() {
    if (!sameOriginOnly) return false;
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    auto target =
        urlescaping::resolvedReference(effective ? effective : url, block.headers().value("Location").value_or(""));
    auto targetOrigin = target ? urlescaping::originOf(*target) : std::nullopt;
    return !targetOrigin || *targetOrigin != origin;
}

bool NetworkSession::Transfer::downgradesRedirect() {
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string from = effective ? effective : url;
    auto target = urlescaping::resolvedReference(from, block.headers().value("Location").value_or(""));
    return target && !transportpolicy::allowsRedirect(from, *target);
}

void NetworkSession::Transfer::announce() {
    if (announced) return;
    announced = true;
    response.setStatusCode(block.status());
    response.headers() = block.headers();
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    response.setURL(effective ? effective : url);
    if (callbacks.response) callbacks.response(response);
}

namespace {
// Whether libcurl reads whether to decode a body as it hands each piece of it over (so that turning its decoding off
// as the headers end takes effect for the whole body); later versions settle it with the headers.
bool decodingSettledPerPiece() {
    static const bool perPiece = curl_version_info(CURLVERSION_NOW)->version_num < 0x080000;
    return perPiece;
}
}  // namespace

// A reply of the interface is a few hundred bytes of gzip: libcurl would set up a stream and zero a 32 KB window for
// each, where the lane's inflaters keep theirs. Only the one encoding "gzip" is taken over (libcurl goes on with any
// other, or a list of them); what is asked for and sent stays libcurl's, and so do the inflated bytes.
void NetworkSession::Transfer::inflatesGzip() {
    if (!inflaters || !decodingSettledPerPiece()) return;
    const std::string* encoding = block.headers().find("Content-Encoding");
    if (!encoding || !(text::equalsIgnoringCase(*encoding, "gzip") || text::equalsIgnoringCase(*encoding, "x-gzip")))
        return;
    inflater = inflaters->take();
    if (!inflater) return;
    if (curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK) inflatesHere = true;
    else
        inflaters->give(std::move(inflater));
}

size_t NetworkSession::Transfer::onHeader(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    transfer->touch();
    switch (transfer->block.take(std::string_view(buffer, length), !transfer->announced)) {
        case ReplyHeaderReader::Line::TooLarge:
            transfer->tooLarge = true;
            transfer->tooLargeWhat = ReplyHeaderReader::tooLargeWhat();
            return 0;
        case ReplyHeaderReader::Line::Taken: return length;
        case ReplyHeaderReader::Line::BlockEnded: break;
    }
    if (transfer->announced) return length;
    const int status = transfer->block.status();
    if (transfer->block.isFinal()) {
        transfer->inflatesGzip();
        transfer->announce();
    } else if (status / 100 == 3 && transfer->downgradesRedirect()) {
        transfer->downgradeRefused = true;
        return 0;
    } else if (status / 100 == 3 && transfer->refusesRedirect()) {
        // Stopped before libcurl sends anything to the other origin; the redirect is the reply.
        transfer->redirectRefused = true;
        transfer->announce();
        return 0;
    }
    return length;
}

size_t NetworkSession::Transfer::onBody(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    transfer->touch();
    if (!transfer->announced) return length;  // the body of a reply that is followed elsewhere
    if (!transfer->inflatesHere) return transfer->takeBody(buffer, length) ? length : 0;
    if (!transfer->inflater) {
        // As libcurl's decoder: bytes after the stream's end end the transfer with a write error.
        transfer->inflateError = CURLE_WRITE_ERROR;
        return 0;
    }
    auto outcome =
        transfer->inflater->inflate(std::string_view(buffer, length), [transfer](const char* bytes, size_t inflated) {
            return transfer->takeBody(bytes, inflated);
        });
    switch (outcome) {
        case ReplyInflater::Outcome::Taken:
            // Free for the lane's next reply as soon as this one's stream has ended.
            if (transfer->inflater->ended()) transfer->inflaters->give(std::move(transfer->inflater));
            return length;
        case ReplyInflater::Outcome::Refused:
            if (!transfer->tooLarge) transfer->inflateError = CURLE_WRITE_ERROR;
            return 0;
        case ReplyInflater::Outcome::BadStream:
            transfer->inflateError = CURLE_BAD_CONTENT_ENCODING;
            transfer->inflateErrorText = transfer->inflater->error();
            return 0;
    }
    return 0;
}

bool NetworkSession::Transfer::takeBody(const char* bytes, size_t length) {
    // Counted after decompression: a compressed bomb stops here, one inflated piece past the limit.
    if (maximumBody != 0 && length > maximumBody - std::min(received, maximumBody)) {
        tooLarge = true;
        return false;
    }
    received += length;
    if (discardBody) {
        if (callbacks.discarded) callbacks.discarded(length);
        return true;
    }
    if (callbacks.data) callbacks.data(std::string(bytes, length));
    else
        response.body().append(bytes, length);
    return true;
}

int NetworkSession::Transfer::onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal,
                                         curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(user);
    if (downloaded != transfer->lastDownloaded || uploaded != transfer->lastUploaded) transfer->touch();
    transfer->lastDownloaded = downloaded;
    if (uploaded > transfer->lastUploaded) {
        transfer->lastUploaded = uploaded;
        if (transfer->callbacks.uploadProgress) transfer->callbacks.uploadProgress(uploaded, uploadTotal);
    }
    return 0;
}

}  // namespace platform
