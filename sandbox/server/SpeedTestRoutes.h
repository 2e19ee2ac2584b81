#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "sandbox/server/SandboxServer.h"

namespace sandbox {

// The speed-test server: test files named by their nominal size ("256k.txt", "1M.txt" ...) under
// `downloadPrefix`, and a multipart receiver at `uploadPath` that answers 200 with a short text.
struct SpeedTestRoutes {
    std::string downloadPrefix = "/quarvo/speedtest";
    std::string uploadPath = "/quarvo/speedtest/upload";
    // The byte count served for a file name; by default its nominal size (k = 1024 bytes, M = 1024 k).
    // Tests give small sizes. None answers 404.
    std::function<std::optional<size_t>(const std::string& name)> sizeForFile = nominalSize;
    // Changes the answer to a request for `path` (none when empty): the sandbox's faults per path, which hold a
    // measurement under way or make a transfer fail.
    std::function<void(const std::string& path, SandboxReply& reply)> faultFor;

    // "256k.txt" is 262144; a name that is not a number followed by "k" or "M" and ".txt" has none.
    static std::optional<size_t> nominalSize(const std::string& name);
    // The test file's bytes: printable filler of that length.
    static std::string fileContent(size_t size);

    void installOn(SandboxServer& server) const;
};

}  // namespace sandbox
