#include "sandbox/server/SandboxReply.h"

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
    if (auto file = values::string(entry, "bodyFile")) {
        // Only files inside the routes folder can be named.
        std::filesystem::path base = std::filesystem::weakly_canonical(folder);
        std::filesystem::path path = std::filesystem::weakly_canonical(base / *file);
        auto relative = path.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != "..")
            if (auto bytes = platform::readFile(path)) reply.body = *bytes;
    }
    if (auto type = values::string(entry, "contentType")) reply.contentType = *type;
    reply.delay = values::number(entry, "delay").value_or(0);
    reply.once = values::boolean(entry, "once").value_or(false);
    return reply;
}

}  // namespace sandbox
