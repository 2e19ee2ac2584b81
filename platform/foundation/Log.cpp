/*
 * Masks the registered secrets in each message, then hands it to the capture sink if one is set,
 * else to stderr. One mutex guards the sink, the secrets and the output, so writes from several
 * threads go out one after another.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace platform {

namespace {
std::mutex logMutex;
std::function<void(const std::string&)>& capture() {
    static std::function<void(const std::string&)> sink;
    return sink;
}
std::set<std::string>& secrets() {
    static std::set<std::string> list;
    return list;
}

constexpr size_t kShortestMaskedSecret = 4;  // shorter texts would mask ordinary words

std::string masked(std::string line) {
    for (auto& secret : secrets()) {
        // Five is the mask's length: the search resumes behind it, since a secret like "****"
        // would otherwise be found in its own mask again and again.
        for (size_t pos = line.find(secret); pos != std::string::npos; pos = line.find(secret, pos + 5))
            line.replace(pos, secret.size(), "*****");
    }
    return line;
}

const char* levelName(Log::Level level) {
    switch (level) {
        case Log::Level::Debug: return "debug";
        case Log::Level::Info: return "info";
        case Log::Level::Error: return "error";
    }
    return "info";
}
}  // namespace

void Log::write(Level level, std::string_view message) {
    std::lock_guard lock(logMutex);
    std::string line = masked(std::string(message));
    if (capture()) {
        // Runs with logMutex held, so a sink must not call back into Log.
        capture()(line);
        return;
    }
    std::fprintf(stderr, "selfservice[%s] %s\n", levelName(level), line.c_str());
}

void Log::setCapture(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(logMutex);
    capture() = std::move(sink);
}

void Log::addSecret(const std::string& secret) {
    if (secret.size() < kShortestMaskedSecret) return;
    std::lock_guard lock(logMutex);
    secrets().insert(secret);
}

void Log::resetSecrets() {
    std::lock_guard lock(logMutex);
    secrets().clear();
}

}  // namespace platform
