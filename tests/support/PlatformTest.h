#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace testsupport {

// Base fixture of every test: a clean process state (every shared instance reset, an empty run loop and
// notification centre), a fresh temporary data home, a manual clock, and captured log lines.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::ManualClock& clock() { return *clock_; }
    const std::filesystem::path& home() const { return home_; }
    const std::vector<std::string>& logLines() const { return *logLines_; }

    // Runs the main loop until `condition` holds (real-time bound for network work).
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 10.0);
    void runUntilIdle();
    // Advances the manual clock, firing timers on the way.
    void advance(double seconds);

    // The source tree (resources, the sandbox's demo data).
    static std::filesystem::path sourceDir();

private:
    std::shared_ptr<platform::ManualClock> clock_;
    std::filesystem::path home_;
    std::shared_ptr<std::vector<std::string>> logLines_;
};

// Where tests leave pictures for a person to look at: `artifacts` beside the test program, inside the build folder,
// whatever the current folder (never the source tree).
std::filesystem::path artifactsFolder();

// Registers extra per-test resets (layers above foundation add theirs, e.g. the UI's key window).
void addFixtureReset(std::function<void()> reset);

}  // namespace testsupport
