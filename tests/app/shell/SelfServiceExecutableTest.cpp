#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/shell/SelfServiceMain.h"
#include "platform/foundation/DataHomeLock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "tests/support/ProgramTest.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the built executables as child processes: the sandbox back end on a free port, and the application
// against it with a data home whose user defaults point the brand's addresses at that port.
class SelfServiceExecutableTest : public testsupport::ProgramTest {
protected:
    pid_t app = -1;
};

TEST_F(SelfServiceExecutableTest, RunsAgainstTheSandboxWritesSnapshotsAndExitsCleanlyOnSigterm) {
    ASSERT_TRUE(fs::exists(buildDir() / "app/selfservice")) << buildDir();
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";

    // The application's data home: the brand's addresses moved to the sandbox's port.
    auto defaults = platform::UserDefaults::standard();
    defaults->setString("MAIN_URL", base);
    defaults->setString("CONFIG_URL", base + "brands/Varko/configuration.xml");
    defaults->setString("CONTENT_URL", base + "brands/Varko/content.xml");
    ASSERT_TRUE(defaults->synchronize());

    const fs::path snapshots = home() / "snapshots";
    int log = open((home() / "app.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A system bus that is not there: the desktop's location service, once asked, says so in the log.
    app = spawn({(buildDir() / "app/selfservice").string(), "--brand", "Varko", "--home", home().string(), "--snapshot",
                 snapshots.string()},
                log, log, {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (home() / "no-bus").string()});
    close(log);
    ASSERT_GT(app, 0);

    const fs::path first = snapshots / "snapshot-0001.png";
    int status = 0;
    bool exitedEarly = false;
    ASSERT_TRUE(runUntil(
        [&] {
            if (waitpid(app, &status, WNOHANG) == app) exitedEarly = true;
            return exitedEarly || fs::exists(first);
        },
        120))
        << platform::readFile(home() / "app.log").value_or("");
    ASSERT_FALSE(exitedEarly) << platform::readFile(home() / "app.log").value_or("");
    // The file is renamed into place: once it is there it is whole.
    auto image = platform::Image::fromFile(first);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 1136);
    // The location service is asked once the first screen is up.
    EXPECT_TRUE(runUntil(
        [&] {
            return platform::readFile(home() / "app.log").value_or("").find("location: no connection to the bus") !=
                   std::string::npos;
        },
        60))
        << platform::readFile(home() / "app.log").value_or("");

    ASSERT_EQ(kill(app, SIGTERM), 0);
    bool exited = false;
    ASSERT_TRUE(runUntil([&] { return exited = waitpid(app, &status, WNOHANG) == app; }, 60));
    reaped(app);
    app = -1;
    EXPECT_TRUE(WIFEXITED(status)) << platform::readFile(home() / "app.log").value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << platform::readFile(home() / "app.log").value_or("");
    // Terminated as the application: its session time was stored.
    auto reread = platform::UserDefaults::create(defaults->file());
    EXPECT_TRUE(reread->objectForKey("lastSessionTime"));
    EXPECT_EQ(reread->stringArrayForKey("AppleLanguages"), (std::vector<std::string>{"en"}));
}

// Stopped at its first idle moment, the program still holds timers of its screens; they go before the shared
// objects their screens use, so the program ends cleanly.
TEST_F(SelfServiceExecutableTest, ExitWhenIdleSaysIdleAndEndsCleanly) {
    std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    base.pop_back();  // the trailing slash
    const fs::path output = home() / "app.out", errors = home() / "app.log";
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int log = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    app = spawn({(buildDir() / "app/selfservice").string(), "--home", (home() / "app-home").string(), "--server", base,
                 "--exit-when-idle"},
                out, log);
    close(out);
    close(log);
    ASSERT_GT(app, 0);
    int status = 0;
    ASSERT_TRUE(runUntil([&] { return waitpid(app, &status, WNOHANG) == app; }, 120));
    reaped(app);
    app = -1;
    EXPECT_EQ(platform::readFile(output).value_or(""), "idle\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << platform::readFile(errors).value_or("");
}

TEST_F(SelfServiceExecutableTest, ASecondStartOnAHomeInUseSaysSoAndExitsLeavingTheFirstRunning) {
    const fs::path data = home() / "shared-home";
    const fs::path lockFile = data / platform::DataHomeLock::kFileName;
    int log = open((home() / "first.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Nothing listens on the discard port: the first instance runs without a back end.
    app = spawn({(buildDir() / "app/selfservice").string(), "--home", data.string(), "--server", "http://127.0.0.1:9"},
                log, log);
    close(log);
    ASSERT_GT(app, 0);
    const std::string holder = std::to_string(app) + "\n";
    ASSERT_TRUE(runUntil([&] { return platform::readFile(lockFile) == holder; }, 60))
        << platform::readFile(home() / "first.log").value_or("");

    log = open((home() / "second.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t second = spawn({(buildDir() / "app/selfservice").string(), "--home", data.string()}, log, log);
    close(log);
    ASSERT_GT(second, 0);
    int status = 0;
    ASSERT_TRUE(runUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, 60));
    reaped(second);
    const std::string output = platform::readFile(home() / "second.log").value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
    EXPECT_NE(output.find("is in use by another instance"), std::string::npos) << output;
    EXPECT_EQ(platform::readFile(lockFile), holder) << "the first instance still holds its home";
    EXPECT_EQ(waitpid(app, &status, WNOHANG), 0) << "the first instance still runs";

    ASSERT_EQ(kill(app, SIGTERM), 0);
    ASSERT_TRUE(runUntil([&] { return waitpid(app, &status, WNOHANG) == app; }, 60));
    reaped(app);
    app = -1;
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << platform::readFile(home() / "first.log").value_or("");
}

TEST_F(SelfServiceExecutableTest, HelpAndBadOptions) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {{"--help"}, 0, "--snapshot DIR"},
        {{"--colour", "red"}, 2, "unknown option --colour"},
        {{"--brand"}, 2, "--brand needs a name"},
        {{"--location", "55,6795"}, 2, "--location needs LAT,LON in decimal degrees: longitude 6795 is not within"},
        {{"--brand", "../../etc", "--home", home().string()}, 2, "unknown brand"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {(buildDir() / "app/selfservice").string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        int log = open((home() / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn(arguments, log, log);
        close(log);
        ASSERT_GT(pid, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        reaped(pid);
        auto output = platform::readFile(home() / "out.log").value_or("");
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << output;
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
}

// The TLS library that the transfer library links for its LDAP and RTMP parts asks the program, as it loads,
// whether to set itself up then: the program's exported answer is the one it finds (the loader's record of how
// it bound the hook), not its own default.
TEST_F(SelfServiceExecutableTest, TheLinkedTlsLibraryFindsTheProgramsAnswerToItsSetUpHook) {
    const fs::path program = buildDir() / "app/selfservice";
    int log = open((home() / "bindings.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    setenv("LD_DEBUG", "bindings", 1);
    pid_t pid = spawn({program.string(), "--help"}, log, log);
    unsetenv("LD_DEBUG");
    close(log);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped(pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    const std::string output = platform::readFile(home() / "bindings.log").value_or("");
    const auto hook = output.find("`_gnutls_global_init_skip'");
    ASSERT_NE(hook, std::string::npos) << "the TLS library no longer asks";
    const auto lineStart = output.rfind('\n', hook);
    const std::string binding = output.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                              hook - (lineStart == std::string::npos ? 0 : lineStart + 1));
    EXPECT_NE(binding.find("libgnutls"), std::string::npos) << binding;
    EXPECT_NE(binding.find(" to " + program.string() + " "), std::string::npos) << binding;
}

// The demo log-in of a brand that shows its intro guide after the first log-in: the log-in screen, then the guide,
// closed, then the overview, each in its picture.
TEST_F(SelfServiceExecutableTest, DemoLoginTakesTheIntroGuideShownAfterTheLogIn) {
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    setenv(SelfServiceMain::kDemoPasswordVariable, "demo-owner-1", 1);
    const fs::path folder = home() / "shots", logFile = home() / "demo.log";
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    app = spawn({(buildDir() / "app/selfservice").string(), "--brand", "Dalmor", "--home", (home() / "data").string(),
                 "--server", base, "--demo-login", "4520000001", "--snapshot", folder.string()},
                log, log);
    close(log);
    ASSERT_GT(app, 0);
    int status = 0;
    ASSERT_TRUE(runUntil([&] { return waitpid(app, &status, WNOHANG) == app; }, 200))
        << platform::readFile(logFile).value_or("");
    reaped(app);
    app = -1;
    unsetenv(SelfServiceMain::kDemoPasswordVariable);
    const std::string output = platform::readFile(logFile).value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
    const size_t login = output.find("login.png"), intro = output.find("intro.png"),
                 overview = output.find("overview.png");
    ASSERT_NE(intro, std::string::npos) << output;
    ASSERT_NE(overview, std::string::npos) << output;
    EXPECT_LT(login, intro) << output;
    EXPECT_LT(intro, overview) << output;
    // The guide was closed before the overview's picture: the two differ.
    EXPECT_NE(platform::readFile(folder / "intro.png"), platform::readFile(folder / "overview.png"));
}

TEST_F(SelfServiceExecutableTest, SandboxHelpPrintsItsUsage) {
    int log = open((home() / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = spawn({(buildDir() / "sandbox/selfservice-sandbox").string(), "--help"}, log, log);
    close(log);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped(pid);
    auto output = platform::readFile(home() / "out.log").value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
    EXPECT_NE(output.find("--demo FOLDER"), std::string::npos) << output;
}

}  // namespace
