// The README's commands hold: every program and script it names exists in the tree or the build, and every
// option it gives is one that the program, the script or the named tool takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "platform/foundation/Paths.h"
#include "tests/support/ProgramTest.h"

namespace fs = std::filesystem;

namespace {

class ReadmeTest : public testsupport::ProgramTest {
protected:
    // What a program prints for `--help`.
    std::string helpOf(const fs::path& program) {
        const fs::path out = home() / "help.txt";
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn({program.string(), "--help"}, fd, fd);
        close(fd);
        if (pid <= 0) return "";
        int status = 0;
        waitpid(pid, &status, 0);
        reaped(pid);
        return platform::readFile(out).value_or("");
    }

    static std::string readme() { return platform::readFile(sourceDir() / "README.md").value_or(""); }
};

TEST_F(ReadmeTest, EveryProgramAndScriptItNamesExists) {
    const std::string text = readme();
    ASSERT_FALSE(text.empty());
    const std::regex named(R"((\./|scripts/|bench/|tools/|build/(release|test)/)[A-Za-z0-9_./-]*[A-Za-z0-9_])");
    std::set<std::string> checked;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it) {
        const std::string path = it->str();
        if (!checked.insert(path).second) continue;
        std::smatch build;
        if (std::regex_match(path, build, std::regex(R"(build/(release|test)/(.+))"))) {
            // The release build's programs are the test build's, built from the same targets.
            EXPECT_TRUE(fs::exists(buildDir() / build[2].str())) << path;
        } else {
            const fs::path script = sourceDir() / path;
            EXPECT_TRUE(fs::is_regular_file(script) && access(script.c_str(), X_OK) == 0) << path;
        }
    }
    EXPECT_TRUE(checked.count("build/release/app/selfservice"));
    EXPECT_TRUE(checked.count("build/release/sandbox/selfservice-sandbox"));
}

TEST_F(ReadmeTest, EveryOptionItGivesIsTaken) {
    const std::string text = readme();
    // Who takes options: the two programs (their usage), the scripts and the project's own tools the README names
    // (their text), and the tools the README calls by name (cmake, the test programs' GoogleTest).
    std::string takers = helpOf(buildDir() / "app/selfservice") + helpOf(buildDir() / "sandbox/selfservice-sandbox");
    for (const char* script : {"run", "test", "bench/run", "scripts/fuzz"})
        takers += platform::readFile(sourceDir() / script).value_or("");
    const std::regex tool(R"(tools/[A-Za-z0-9_]+\.py)");
    for (std::sregex_iterator it(text.begin(), text.end(), tool), end; it != end; ++it)
        takers += platform::readFile(sourceDir() / it->str()).value_or("");
    const std::set<std::string> toolOptions = {"--preset", "--build", "--target", "--gtest_filter"};

    const std::regex option(R"(--[a-z][a-z_-]*)");
    std::set<std::string> options;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) options.insert(it->str());
    ASSERT_TRUE(options.count("--tour"));
    for (const auto& name : options) {
        if (toolOptions.count(name)) continue;
        const std::regex whole(name + R"((?![a-z_-]))");
        EXPECT_TRUE(std::regex_search(takers, whole)) << name << " is in the README but no program or script takes it";
    }
}

}  // namespace
