#include <gtest/gtest.h>

#include <csignal>

#include "platform/foundation/Paths.h"
#include "platform/services/CrashReporter.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class CrashReporterTest : public testsupport::PlatformTest {};

void crashWithReporter() {
    auto reporter = CrashReporter::shared();
    reporter->configureWithIdentifier("test-identifier");
    reporter->setVersion("4.2.0 (420)");
    reporter->start();
    std::raise(SIGSEGV);  // (a null store would be caught by the sanitizer first)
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
    EXPECT_FALSE(report->frames.empty());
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
