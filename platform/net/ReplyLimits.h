#pragma once
#include <cstddef>

namespace platform {

// The largest reply bodies the application accepts, by kind of request (HttpRequest::setMaximumBodyLength).
// A body is counted as it arrives, after any transfer compression has been undone, so a small compressed
// reply that inflates past its limit is stopped while it inflates. A reply that grows past its limit ends its
// transfer with HttpError::Kind::ReplyTooLarge; nothing of it reaches the caller.
struct ReplyLimits {
    static constexpr std::size_t kMiB = 1024 * 1024;

    // A reply of the self-service REST interface or of another JSON service.
    static constexpr std::size_t kJSON = 2 * kMiB;
    // A downloaded XML file: the configuration and content files and the framework's XML replies.
    static constexpr std::size_t kXMLFile = 4 * kMiB;
    // A downloaded picture (banners, icons, news pictures): encoded bytes, before decoding.
    static constexpr std::size_t kImage = 4 * kMiB;
    // A news feed document.
    static constexpr std::size_t kFeed = 2 * kMiB;
    // Any other request that does not name its kind (web pages, analytics answers).
    static constexpr std::size_t kDefault = 8 * kMiB;
    // For transfers that count what arrives and keep none of it (the data speed test's files).
    static constexpr std::size_t kUnlimited = 0;

    // The most header fields, and bytes of header lines, one reply block (a redirect, a final reply) may carry;
    // a block past either ends the transfer with HttpError::Kind::ReplyTooLarge. Far above what servers send.
    static constexpr std::size_t kHeaderFields = 256;
    static constexpr std::size_t kHeaderBytes = 256 * 1024;
};

}  // namespace platform
