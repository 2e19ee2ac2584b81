#pragma once
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

// What every fuzz target shares: the input as text, and a process set up once the way a test sets it up: a manual
// clock, a fresh data home in the temporary folder (removed at exit) and a quiet log.
namespace fuzzsupport {

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

inline void setUpProcess() {
    static bool done = false;
    if (done) return;
    done = true;
    platform::Clock::setCurrent(std::make_shared<platform::ManualClock>());
    std::string pattern = (std::filesystem::temp_directory_path() / "selfservice-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        static std::filesystem::path home = pattern;
        platform::Paths::setHome(home);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        });
    }
    platform::Log::setCapture([](const std::string&) {});
}

}  // namespace fuzzsupport
