#pragma once
#include <functional>

namespace testsupport {

// Runs `work` in a forked child process, which says whether it succeeded and is then killed with SIGKILL, as a
// device's process may be at any moment: true when the child said yes and was killed. What `work` wrote to disk
// is what a killed process leaves behind.
bool killedRightAfter(const std::function<bool()>& work);

}  // namespace testsupport
