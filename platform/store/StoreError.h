#pragma once
#include <string>

namespace platform {

// Why a store operation failed: the domain ("SQLite" for the database engine, "Store" for the object
// store's own checks), the engine's result code where there is one, and a message for the log.
// Messages never carry record values.
struct StoreError {
    std::string domain;
    int code = 0;
    std::string message;

    std::string description() const { return domain + " error " + std::to_string(code) + ": " + message; }
};

}  // namespace platform
