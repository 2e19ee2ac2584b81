// The URL parser with its parts, the escaping helpers and the derived addresses; a parsed address parses back
// to the same parts.
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/URL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text = fuzzsupport::text(data, size);
    (void)platform::URL::unescape(text);
    std::string escaped = platform::URL::escape(text);
    if (platform::URL::unescape(escaped) != std::string(text)) __builtin_trap();
    auto url = platform::URL::parse(text);
    if (!url) return 0;
    (void)url->path();
    (void)url->queryItems();
    (void)url->pathComponents();
    (void)url->lastPathComponent();
    auto again = platform::URL::parse(url->absoluteString());
    if (!again || again->host() != url->host() || again->port() != url->port() ||
        again->percentEncodedPath() != url->percentEncodedPath())
        __builtin_trap();
    (void)url->appendingPathComponent(text);
    (void)url->appendingQueryItem(text, text);
    return 0;
}
