#pragma once
// The thread rules, checked. A function or member that only the main thread may touch ("Main thread only" in its
// header) begins with SELFSERVICE_MAIN_THREAD_ONLY("Class::member"); in debug builds (the test build among them) a
// touch from any other thread stops the program at once, naming the member and the place, instead of leaving a
// data race for a sanitizer to maybe catch later. Release builds check nothing.
#include "platform/foundation/RunLoop.h"

namespace platform {

// Writes which rule broke, and where, to standard error and aborts.
[[noreturn]] void mainThreadRuleBroken(const char* what, const char* file, int line);

}  // namespace platform

#ifndef NDEBUG
#define SELFSERVICE_MAIN_THREAD_ONLY(what)                                                           \
    do {                                                                                             \
        if (!::platform::isMainThread()) ::platform::mainThreadRuleBroken(what, __FILE__, __LINE__); \
    } while (0)
#else
#define SELFSERVICE_MAIN_THREAD_ONLY(what) \
    do {                                   \
    } while (0)
#endif
