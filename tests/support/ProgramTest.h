#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PlatformTest.h"

namespace testsupport {

// PlatformTest for tests that run the built executables as child processes: the sandbox back end on a free
// port, and the programs against it. Every child still running is killed in TearDown.
class ProgramTest : public PlatformTest {
protected:
    void TearDown() override;

    // The build folder (the test program lives in <build>/tests).
    static std::filesystem::path buildDir();
    // Starts `arguments` (argv[0] a path) with its standard output and error on the given descriptors, in this
    // process's environment with `environment`'s "NAME=VALUE" entries added; answers the child's id, or -1. The
    // child is killed in TearDown unless reaped.
    pid_t spawn(const std::vector<std::string>& arguments, int outputFd, int errorFd,
                const std::vector<std::string>& environment = {});
    // Forgets a child that was reaped.
    void reaped(pid_t pid);
    // Starts the sandbox on a free port; answers its base address with a trailing slash ("" on failure).
    std::string startSandbox();

private:
    std::vector<pid_t> children_;
    int sandboxOutput_ = -1;
};

}  // namespace testsupport
