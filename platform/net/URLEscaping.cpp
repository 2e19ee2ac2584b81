#include "platform/net/URLEscaping.h"

#include <curl/curl.h>

#include <memory>

#include "platform/foundation/Value.h"

namespace platform::urlescaping {

namespace {
std::string escapeAll(std::string_view text) {
    if (text.empty()) return "";
    // libcurl ignores the handle argument of curl_easy_escape; it escapes all but the unreserved bytes.
    std::unique_ptr<char, decltype(&curl_free)> escaped(curl_easy_escape(nullptr, text.data(),
                                                                         static_cast<int>(text.size())),
                                                        &curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

using URLHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> urlPart(CURLU* handle, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value = text;
    curl_free(text);
    return value;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string escapePathSegment(std::string_view segment) { return escapeAll(segment); }

std::string escapeQueryValue(std::string_view value) { return escapeAll(value); }

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string escapeNonASCII(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> normalizedHTTPURL(std::string_view url) {
    std::string escaped = escapeNonASCII(url);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) return std::nullopt;

    char* part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return std::nullopt;
    std::string scheme = text::lowercased(part);
    curl_free(part);
    if (scheme != "http" && scheme != "https") return std::nullopt;

    part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return std::nullopt;
    bool hasHost = part && *part;
    curl_free(part);
    if (!hasHost) return std::nullopt;

    part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &part, 0) != CURLUE_OK) return std::nullopt;
    std::string normal = part;
    curl_free(part);
    return normal;
}

std::optional<std::string> originOf(std::string_view url) {
    std::string escaped = escapeNonASCII(url);
    URLHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    auto host = urlPart(handle.get(), CURLUPART_HOST);
    auto port = urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || host->empty()) return std::nullopt;
    return text::lowercased(*scheme) + "://" + text::lowercased(*host) + ":" + port.value_or("");
}

std::optional<std::string> resolvedReference(std::string_view base, std::string_view reference) {
    std::string escapedBase = escapeNonASCII(base);
    std::string escapedReference = escapeNonASCII(reference);
    URLHandle handle(curl_url(), &curl_url_cleanup);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, escapedBase.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    // With an address already set, a relative reference is resolved against it.
    if (curl_url_set(handle.get(), CURLUPART_URL, escapedReference.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return urlPart(handle.get(), CURLUPART_URL);
}

}  // namespace platform::urlescaping
