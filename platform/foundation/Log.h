#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The system log's place: one line per message on stderr. Tests can capture the lines.
// Texts known to be secret (everything the SecretStore has handed out or kept) are masked before printing,
// as a last line of defence; callers still never pass passwords, tickets, cookies or bodies.
class Log {
public:
    enum class Level { Debug, Info, Error };

    static void write(Level level, std::string_view message);
    static void info(std::string_view message) { write(Level::Info, message); }
    static void error(std::string_view message) { write(Level::Error, message); }
    static void debug(std::string_view message) { write(Level::Debug, message); }

    // Captured lines go to `sink` instead of stderr; an empty function restores stderr.
    static void setCapture(std::function<void(const std::string&)> sink);

    static void addSecret(const std::string& secret);
    static void resetSecrets();
};

}  // namespace platform
