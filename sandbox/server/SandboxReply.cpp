/*
 * Builds the replies the sandbox sends, either in code or from an entry of a routes file. The
 * static makers return a fresh reply, and the modifiers change it in place and return it, so calls
 * can be chained. Order matters for compression: it replaces the body with gzip data, so the text
 * has to be complete before that step. Reading an entry follows the same order, settling body and
 * type first and then repeating or compressing.
 */
#include "sandbox/server/SandboxReply.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Paths.h"

namespace sandbox {

namespace values = platform::values;

SandboxReply SandboxReply::text(std::string body, int status) {
    SandboxReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

SandboxReply SandboxReply::json(const platform::Value& value, int status) {
    SandboxReply reply;
    reply.status = status;
    reply.body = value.dump();
    reply.contentType = "application/json";
    return reply;
}

SandboxReply SandboxReply::ofStatus(int status) {
    SandboxReply reply;
    reply.status = status;
    return reply;
}

SandboxReply& SandboxReply::withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

SandboxReply& SandboxReply::withDelay(double seconds) {
    delay = seconds;
    return *this;
}

SandboxReply& SandboxReply::onlyOnce() {
    once = true;
    return *this;
}

SandboxReply& SandboxReply::gzipped(std::size_t repeat) {
    // When zlib cannot start, the reply stays as it was: plain, unrepeated and with the gzip flag
    // unset.
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper rather than a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return *this;
    std::string out;
    char buffer[64 * 1024];
    // A completely filled buffer means deflate may hold more output, so it is called again until
    // it leaves room.
    auto pump = [&](int flush) {
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    // The same body is fed to one stream again and again, so memory holds one plain copy and the
    // compressed output, however large the repeat.
    for (std::size_t i = 0; i < repeat && !body.empty(); ++i) {
        stream.next_in = reinterpret_cast<Bytef*>(body.data());
        stream.avail_in = static_cast<uInt>(body.size());
        pump(Z_NO_FLUSH);
    }
    stream.next_in = nullptr;
    stream.avail_in = 0;
    // Finishing writes out what deflate still holds and the gzip trailer. Without it the data
    // would be cut short.
    pump(Z_FINISH);
    deflateEnd(&stream);
    body = std::move(out);
    gzip = true;
    return *this;
}

SandboxReply& SandboxReply::trickling(double secondsPerByte) {
    trickle = secondsPerByte;
    return *this;
}

SandboxReply SandboxReply::fromValue(const platform::Value& entry, const std::string& folder) {
    SandboxReply reply;
    reply.status = static_cast<int>(values::integer(entry, "status").value_or(200));
    if (auto* headers = values::dictionary(entry, "headers"))
        for (auto& [name, value] : headers->items())
            if (auto text = values::textOf(value)) reply.headers.emplace_back(name, *text);
    if (auto* body = values::find(entry, "body")) {
        if (body->is_string()) {
            reply.body = body->get<std::string>();
        } else {
            reply.body = body->dump();
            reply.contentType = "application/json";
        }
    }
    // A file that is read replaces "body". One that lies outside the folder or cannot be read
    // leaves the body as it was.
    if (auto file = values::string(entry, "bodyFile")) {
        // Only files inside the routes folder can be named.
        std::filesystem::path base = std::filesystem::weakly_canonical(folder);
        std::filesystem::path path = std::filesystem::weakly_canonical(base / *file);
        // Both paths are resolved first, so "a/../../x" shows up here as "../x" and is refused by
        // its first component.
        auto relative = path.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != "..")
            if (auto bytes = platform::readFile(path)) reply.body = *bytes;
    }
    // Read after the body, so a named type replaces the JSON one set above.
    if (auto type = values::string(entry, "contentType")) reply.contentType = *type;
    reply.delay = values::number(entry, "delay").value_or(0);
    reply.once = values::boolean(entry, "once").value_or(false);
    // The lower bound is applied while the number is still signed: -3 becomes 1, where a direct
    // cast would give a huge count.
    const auto repeat = static_cast<std::size_t>(std::max<long long>(1, values::integer(entry, "repeat").value_or(1)));
    if (values::boolean(entry, "gzip").value_or(false)) {
        reply.gzipped(repeat);
    } else if (repeat > 1 && !reply.body.empty()) {
        // Whole copies only: a body of 100 MiB with a repeat of 5 is sent twice, as 256 / 100
        // rounds down to 2.
        const std::size_t count = std::min(repeat, kMaximumPlainBytes / reply.body.size());
        std::string piece = std::move(reply.body);
        reply.body.reserve(piece.size() * count);
        for (std::size_t i = 0; i < count; ++i) reply.body += piece;
    }
    reply.trickle = std::max(0.0, values::number(entry, "trickle").value_or(0));
    return reply;
}

}  // namespace sandbox
