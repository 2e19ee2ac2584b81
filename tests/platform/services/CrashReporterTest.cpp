#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "platform/foundation/Paths.h"
#include "platform/services/CrashReporter.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class CrashReporterTest : public testsupport::PlatformTest {};

constexpr int kCrashDepth = 6;
volatile int crashSink = 0;

// Crashes kCrashDepth calls deep: every level below the first returns to the same place in this function, each
// from a frame of its own.
__attribute__((noinline)) int crashAtDepth(int depth) {
    if (depth == 0) {
        std::raise(SIGSEGV);  // (a null store would be caught by the sanitizer first)
        return 0;
    }
    const int below = crashAtDepth(depth - 1);
    crashSink = below;  // not a tail call: the frame stays
    return below + 1;
}

void crashWithReporter() {
    auto reporter = CrashReporter::shared();
    reporter->configureWithIdentifier("test-identifier");
    reporter->setVersion("4.2.0 (420)");
    reporter->start();
    crashAtDepth(kCrashDepth);
}

TEST_F(CrashReporterTest, AFatalSignalInAChildWritesAReportThatDecodes) {
    // The default death-test style forks: the child shares the test's data home.
    EXPECT_EXIT(crashWithReporter(), ::testing::KilledBySignal(SIGSEGV), "");

    auto reports = CrashReporter::pendingReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].parent_path(), Paths::home() / "CrashReports");
    auto bytes = readFile(reports[0]);
    ASSERT_TRUE(bytes);
    auto report = CrashReporter::decode(*bytes);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signal, SIGSEGV);
    EXPECT_EQ(report->signalName, "SIGSEGV");
    EXPECT_EQ(report->identifier, "test-identifier");
    EXPECT_EQ(report->version, "4.2.0 (420)");
    EXPECT_GT(report->pid, 0);
    EXPECT_NE(report->pid, getpid());
    EXPECT_GT(report->time, 1'000'000'000);
    // The walk goes through the recursion (the same return address from frames of their own) and on out of it.
    int longestRepeat = 1, repeat = 1;
    for (size_t i = 1; i < report->frames.size(); ++i) {
        repeat = report->frames[i] == report->frames[i - 1] ? repeat + 1 : 1;
        longestRepeat = std::max(longestRepeat, repeat);
    }
    EXPECT_EQ(longestRepeat, kCrashDepth);
    EXPECT_GT(report->frames.size(), static_cast<size_t>(kCrashDepth + 2)) << "the handler's callers and beyond";
    for (auto frame : report->frames) EXPECT_NE(frame, 0u);
}

TEST_F(CrashReporterTest, StartsOnceAndGivesTheSignalsBackWhenReset) {
    auto reporter = CrashReporter::shared();
    EXPECT_TRUE(reporter->start());
    EXPECT_TRUE(reporter->start());
    struct sigaction current {};
    sigaction(SIGSEGV, nullptr, &current);
    EXPECT_TRUE(current.sa_flags & SA_SIGINFO);
    EXPECT_TRUE(CrashReporter::pendingReports().empty());
    EXPECT_FALSE(CrashReporter::decode("\xff\xff\xff"));
}

}  // namespace
