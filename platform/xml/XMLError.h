#pragma once
#include <string>

namespace platform {

// A parse error: libxml2's error code (xmlParserErrors), its message and where it was found.
struct XMLError {
    int code = 0;
    std::string message;
    int line = 0;
    int column = 0;
};

}  // namespace platform
