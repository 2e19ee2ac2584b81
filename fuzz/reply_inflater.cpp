// Compressed reply bodies as the network threads inflate them, piece by piece and with an inflater used before:
// a stream read to its end gives what zlib gives for the whole body at once; a taker's refusal stops it.
#include <zlib.h>

#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/net/ReplyInflater.h"

namespace {

constexpr std::size_t kMostInflated = 1 << 20;  // as a reply's size limit would stop it

// The whole body inflated at once; none when zlib does not read it to its end within the limit.
std::optional<std::string> inflatedAtOnce(std::string_view body) {
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS + 32) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    std::string out;
    int status = Z_OK;
    while (status == Z_OK && out.size() <= kMostInflated) {
        char piece[16384];
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, sizeof piece - stream.avail_out);
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    if (size < 1) return 0;
    // The first byte cuts the body into pieces as a transfer might hand them over.
    const std::size_t pieceSize = 1 + data[0] % 64;
    const std::string_view body = fuzzsupport::text(data + 1, size - 1);

    static platform::InflaterPool pool;  // kept from one input to the next, as a lane keeps its inflaters
    auto inflater = pool.take();
    if (!inflater) __builtin_trap();
    std::string out;
    auto take = [&out](const char* bytes, std::size_t length) {
        if (out.size() + length > kMostInflated) return false;
        out.append(bytes, length);
        return true;
    };
    bool refused = false;
    for (std::size_t at = 0; at < body.size() && !refused; at += pieceSize)
        refused = inflater->inflate(body.substr(at, pieceSize), take) != platform::ReplyInflater::Outcome::Taken;
    if (!refused && inflater->ended()) {
        const auto reference = inflatedAtOnce(body);
        if (!reference || *reference != out) __builtin_trap();
    }
    pool.give(std::move(inflater));
    return 0;
}
