#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/HttpHeaders.h"

namespace platform {

// Reads a reply's header blocks line by line as the transfer hands them over (a status line "HTTP/...", fields,
// an empty line), within ReplyLimits' header limits: a redirect or a 1xx reply is followed by another block, which
// starts afresh. Outside input: any bytes, any lengths.
class ReplyHeaderReader {
public:
    enum class Line {
        Taken,       // a status line or a field, or a line that is neither (left out)
        BlockEnded,  // the empty line after a block's fields
        TooLarge,    // the block has more fields or bytes than the limits: the reply is refused (see tooLargeWhat)
    };

    // One line with its line end; a field is kept unless `keepFields` is false (the reply was already handed on).
    Line take(std::string_view line, bool keepFields = true);

    // The block being read: its status (0 when its status line gave none) and its fields.
    int status() const { return status_; }
    const HttpHeaders& headers() const { return headers_; }
    // Whether the block is the reply itself: neither a 1xx reply nor a redirect with somewhere to go.
    bool isFinal() const;
    static std::string tooLargeWhat();

private:
    int status_ = 0;
    HttpHeaders headers_;
    std::size_t fields_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace platform
