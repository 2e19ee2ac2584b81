#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace sandbox {

// What the sandbox answers: status, headers, body and its content type, after an optional delay (real seconds).
// A scripted reply marked `once` answers one request; otherwise it answers every request to its route.
// For hostile-server tests a reply may also come compressed (the body already gzip data, sent with
// "Content-Encoding: gzip" whatever the client asked) or trickle in one byte every `trickle` seconds.
struct SandboxReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // a "Content-Type" here wins over contentType
    std::string body;
    std::string contentType = "text/plain";
    double delay = 0;
    bool once = false;
    bool gzip = false;   // `body` is gzip data
    double trickle = 0;  // seconds between two bytes of the body; 0: all at once

    static SandboxReply text(std::string body, int status = 200);
    static SandboxReply json(const platform::Value& value, int status = 200);
    static SandboxReply ofStatus(int status);  // an empty body

    SandboxReply& withHeader(std::string name, std::string value);
    SandboxReply& withDelay(double seconds);
    SandboxReply& onlyOnce();
    // The body replaced by the gzip data of the current body repeated `repeat` times (compressed piece by
    // piece: a bomb of gigabytes costs its compressed size only).
    SandboxReply& gzipped(std::size_t repeat = 1);
    SandboxReply& trickling(double secondsPerByte);

    // Reads a reply from a routes-file entry: {"status", "headers": {..}, "body" (text or JSON value),
    // "bodyFile" (relative to `folder`), "contentType", "delay", "once", "repeat" (the body repeated that many
    // times), "gzip" (true: sent gzip-compressed, after "repeat"), "trickle" (seconds between bytes)}.
    static SandboxReply fromValue(const platform::Value& entry, const std::string& folder);

    // The largest "repeat" a routes file may ask for without "gzip" (the body is then held whole).
    static constexpr std::size_t kMaximumPlainBytes = 256u * 1024u * 1024u;
};

}  // namespace sandbox
