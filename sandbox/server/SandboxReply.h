#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace sandbox {

// What the sandbox answers: status, headers, body and its content type, after an optional delay (real seconds).
// A scripted reply marked `once` answers one request; otherwise it answers every request to its route.
struct SandboxReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // a "Content-Type" here wins over contentType
    std::string body;
    std::string contentType = "text/plain";
    double delay = 0;
    bool once = false;

    static SandboxReply text(std::string body, int status = 200);
    static SandboxReply json(const platform::Value& value, int status = 200);
    static SandboxReply ofStatus(int status);  // an empty body

    SandboxReply& withHeader(std::string name, std::string value);
    SandboxReply& withDelay(double seconds);
    SandboxReply& onlyOnce();

    // Reads a reply from a routes-file entry: {"status", "headers": {..}, "body" (text or JSON value),
    // "bodyFile" (relative to `folder`), "contentType", "delay", "once"}.
    static SandboxReply fromValue(const platform::Value& entry, const std::string& folder);
};

}  // namespace sandbox
