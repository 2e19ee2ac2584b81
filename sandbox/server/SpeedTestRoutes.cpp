/*
 * Answers downloads with generated filler text and uploads with the byte count received. Both
 * handlers pass a successful reply through the fault hook before it leaves; the 400 and 404
 * replies skip it.
 */
#include "sandbox/server/SpeedTestRoutes.h"

#include <regex>

namespace sandbox {

std::optional<size_t> SpeedTestRoutes::nominalSize(const std::string& name) {
    static const std::regex pattern("([0-9]{1,4})([kM])\\.txt");
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) return std::nullopt;
    const size_t count = std::stoul(match[1].str());
    return count * (match[2].str() == "k" ? 1024u : 1024u * 1024u);
}

std::string SpeedTestRoutes::fileContent(size_t size) {
    static const std::string line = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    std::string content;
    content.reserve(size);
    while (content.size() + line.size() <= size) content += line;
    // The last, partial line brings the length to exactly `size`: a line is 63 bytes, so 130 bytes
    // are two lines (126) and "0123".
    content.append(line, 0, size - content.size());
    return content;
}

void SpeedTestRoutes::installOn(SandboxServer& server) const {
    // The handlers capture copies, so they outlive this object, and members changed after this
    // call do not reach them.
    auto sizes = sizeForFile;
    auto fault = faultFor;
    server.addRoute("POST", uploadPath, [fault](const SandboxRequest& request) {
        size_t received = 0;
        for (const auto& part : request.parts) received += part.content.size();
        // It is the parts that count here, not their bytes: one empty part is still answered with
        // "received 0".
        if (request.parts.empty()) return SandboxReply::text("no file\n", 400);
        SandboxReply reply = SandboxReply::text("received " + std::to_string(received) + "\n");
        if (fault) fault(request.path, reply);
        return reply;
    });
    server.addRoute("GET", downloadPrefix + "/([^/]+)", [sizes, fault](const SandboxRequest& request) {
        auto size = request.pathMatches.size() > 1 && sizes ? sizes(request.pathMatches[1]) : std::nullopt;
        if (!size) return SandboxReply::ofStatus(404);
        SandboxReply reply = SandboxReply::text(fileContent(*size));
        reply.withHeader("Cache-Control", "no-store");
        if (fault) fault(request.path, reply);
        return reply;
    });
}

}  // namespace sandbox
