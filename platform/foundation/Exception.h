#pragma once
#include <stdexcept>
#include <string>

namespace platform {

// A programming error with a fixed name and message (the platform's raised exception).
// Raised, never caught by the application.
class Exception : public std::runtime_error {
public:
    Exception(std::string name, std::string reason)
        : std::runtime_error(reason), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

[[noreturn]] inline void raise(const std::string& name, const std::string& reason) { throw Exception(name, reason); }

}  // namespace platform
