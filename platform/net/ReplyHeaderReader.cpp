/*
 * Gathers a reply's header one block at a time. A status line clears what the block before it
 * left, later lines add to the counts and fields, and an empty line ends the block. isFinal()
 * judges by what has been gathered so far, so ask it only after BlockEnded: Location may be the
 * last field.
 */
#include "platform/net/ReplyHeaderReader.h"

#include "platform/foundation/Value.h"
#include "platform/net/ReplyLimits.h"

namespace platform {

namespace {
bool isFollowedRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
}  // namespace

ReplyHeaderReader::Line ReplyHeaderReader::take(std::string_view line, bool keepFields) {
    const std::size_t length = line.size();
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        headers_ = HttpHeaders();
        fields_ = 0;
        bytes_ = 0;
        status_ = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) status_ = text::intValue(line.substr(space + 1));
        return Line::Taken;
    }
    if (line.empty()) return Line::BlockEnded;
    bytes_ += length;
    // Lines count even when their fields are not kept, line ends included: the 256th passes, the
    // 257th is refused.
    if (++fields_ > ReplyLimits::kHeaderFields || bytes_ > ReplyLimits::kHeaderBytes) return Line::TooLarge;
    if (auto colon = line.find(':'); colon != std::string_view::npos && keepFields)
        headers_.add(text::trimmed(line.substr(0, colon)), text::trimmed(line.substr(colon + 1)));
    return Line::Taken;
}

bool ReplyHeaderReader::isFinal() const {
    if (status_ / 100 == 1) return false;
    // A 302 without Location is final, as is a 304.
    return !(isFollowedRedirectStatus(status_) && headers_.contains("Location"));
}

std::string ReplyHeaderReader::tooLargeWhat() {
    return "the reply's header is longer than " + std::to_string(ReplyLimits::kHeaderFields) + " fields or " +
           std::to_string(ReplyLimits::kHeaderBytes) + " bytes";
}

}  // namespace platform
