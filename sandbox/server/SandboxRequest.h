#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// One request as the sandbox received it.
struct SandboxRequest {
    // One part of a multipart/form-data body.
    struct Part {
        std::string name;
        std::string filename;
        std::string contentType;
        std::string content;
    };

    std::string method;
    std::string path;                                          // decoded, without the query
    std::string query;                                         // raw, as sent after "?" (empty when none)
    std::string target;                                        // raw request target: path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string body;  // as sent; empty for a multipart/form-data body, which is read into `parts`
    std::vector<Part> parts;
    std::vector<std::string> pathMatches;  // the groups of a route's pattern (0: the whole path)
    double receivedAt = 0;                 // seconds since the server started (steady clock)

    // The first value of a header (names without regard to case) and how many fields carry the name.
    std::optional<std::string> header(std::string_view name) const;
    size_t headerCount(std::string_view name) const;
    // The decoded value of the first query parameter `name` ("+" read as a blank).
    std::optional<std::string> queryValue(std::string_view name) const;
    std::vector<std::string> queryValues(std::string_view name) const;
};

}  // namespace sandbox
