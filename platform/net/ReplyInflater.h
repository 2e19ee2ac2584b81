#pragma once
#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Inflates a reply body sent with "Content-Encoding: gzip" (or a zlib stream under that name), piece by piece as
// the transfer reads it, as libcurl's own decoder does: the same inflated pieces (at most kPieceSize each, cut where
// a block of the stream ends), the same refusals (bytes after the stream's end; a broken stream, with zlib's word
// for it). Its stream, window and output buffer are kept from one reply to the next (see InflaterPool): a reply of
// a few hundred bytes otherwise costs setting up and zeroing some 40 KB.
class ReplyInflater {
public:
    static constexpr std::size_t kPieceSize = 16 * 1024;

    enum class Outcome {
        Taken,      // inflated as far as the bytes go (the stream may have ended)
        Refused,    // the taker refused a piece, or bytes came after the stream's end
        BadStream,  // not a stream zlib can read: see error()
    };

    ReplyInflater();
    ~ReplyInflater();
    ReplyInflater(const ReplyInflater&) = delete;
    ReplyInflater& operator=(const ReplyInflater&) = delete;

    bool ready() const { return ready_; }
    // Whether the stream has ended: nothing more may follow.
    bool ended() const { return ended_; }
    // Readies it for the next reply.
    bool reset();

    // Inflates `input`, handing each inflated piece to `take` (false: refused).
    template <typename Take>
    Outcome inflate(std::string_view input, Take&& take);

    // Why the stream was refused, as libcurl words it.
    const std::string& error() const { return error_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    bool failed_ = false;
    std::string error_;
    std::unique_ptr<unsigned char[]> piece_;
};

// The inflaters of one network thread not in use, for the next reply; only a few are kept.
class InflaterPool {
public:
    explicit InflaterPool(std::size_t mostKept = 4) : mostKept_(mostKept) {}
    // One ready for a reply; null when none can be made.
    std::unique_ptr<ReplyInflater> take();
    void give(std::unique_ptr<ReplyInflater> inflater);

private:
    std::vector<std::unique_ptr<ReplyInflater>> idle_;
    std::size_t mostKept_;
};

template <typename Take>
ReplyInflater::Outcome ReplyInflater::inflate(std::string_view input, Take&& take) {
    // After the stream's end (or a refusal) nothing more is taken.
    if (ended_ || failed_) return Outcome::Refused;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    for (;;) {
        stream_.next_out = piece_.get();
        stream_.avail_out = static_cast<uInt>(kPieceSize);
        const int status = ::inflate(&stream_, Z_BLOCK);
        const std::size_t made = kPieceSize - stream_.avail_out;
        if (made != 0 && (status == Z_OK || status == Z_STREAM_END) &&
            !take(reinterpret_cast<const char*>(piece_.get()), made)) {
            failed_ = true;
            return Outcome::Refused;
        }
        switch (status) {
            case Z_OK: continue;  // zlib may hold more output
            case Z_BUF_ERROR: return Outcome::Taken;
            case Z_STREAM_END:
                ended_ = true;
                if (stream_.avail_in != 0) {
                    failed_ = true;
                    return Outcome::Refused;
                }
                return Outcome::Taken;
            default:
                failed_ = true;
                error_ = std::string("Error while processing content unencoding: ") +
                         (stream_.msg ? stream_.msg : "Unknown failure within decompression software.");
                return Outcome::BadStream;
        }
    }
}

}  // namespace platform
