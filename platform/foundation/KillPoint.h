#pragma once
#include <string>
#include <string_view>

namespace platform {

// Named points of the sequences that must come through the process being killed at any moment (the replacement of
// a damaged store, its read-out, the log-in again that follows): "<store file> <step>" or "<what> <step>". For tests
// of such a kill: with killAt(name) set, the process ends by SIGKILL as it passes that point, as a kill from outside
// would end it there (no destructor runs, nothing pending is written). The program sets it from the environment
// variable SELFSERVICE_KILL_AT (SelfServiceMain). Off unless set; passing a point then costs one load.
class KillPoint {
public:
    static constexpr const char* kEnvironmentVariable = "SELFSERVICE_KILL_AT";

    // The point to end at; empty: none.
    static void killAt(std::string name);
    // The caller has done what the point `name` stands for.
    static void pass(std::string_view name);
};

}  // namespace platform
