// scripts/format-check holds files to the tree's format (.clang-format) wherever they lie: it names a file
// written out of format and exits 1, and passes a formatted one; scripts/format rewrites a file into the format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"
#include "tests/support/ProgramTest.h"

namespace fs = std::filesystem;

namespace {

class FormatCheckTest : public testsupport::ProgramTest {
protected:
    struct Outcome {
        int status = -1;
        std::string output;
    };

    // Runs the script `name` of the tree on `files`; its exit status and what it printed.
    Outcome runScript(const std::string& name, const std::vector<fs::path>& files) {
        std::vector<std::string> arguments{(sourceDir() / "scripts" / name).string()};
        for (auto& file : files) arguments.push_back(file.string());
        const fs::path out = home() / (name + ".txt");
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn(arguments, fd, fd);
        close(fd);
        if (pid <= 0) return {};
        int status = 0;
        waitpid(pid, &status, 0);
        reaped(pid);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, platform::readFile(out).value_or("")};
    }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path file = home() / "sources" / name;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(platform::writeFileAtomically(file, text, 0644));
        return file;
    }

    // Written as the tree writes its code.
    static constexpr const char* kFormatted =
        "#include \"Thing.h\"\n"
        "\n"
        "namespace platform {\n"
        "\n"
        "class Thing {\n"
        "public:\n"
        "    int size() const { return size_; }\n"
        "\n"
        "private:\n"
        "    int size_ = 0;  // in points\n"
        "};\n"
        "\n"
        "}  // namespace platform\n";
    // The same, out of format: two spaces, the access label indented, the function over three lines.
    static constexpr const char* kOutOfFormat =
        "#include \"Thing.h\"\n"
        "\n"
        "namespace platform {\n"
        "\n"
        "class Thing {\n"
        "  public:\n"
        "    int size() const {\n"
        "      return size_;\n"
        "    }\n"
        "\n"
        "  private:\n"
        "    int size_ = 0;  // in points\n"
        "};\n"
        "\n"
        "}  // namespace platform\n";
};

TEST_F(FormatCheckTest, AFileOutOfFormatIsNamedAndFailsTheCheckAFormattedOnePasses) {
    const fs::path formatted = write("Formatted.h", kFormatted);
    const fs::path outOfFormat = write("OutOfFormat.h", kOutOfFormat);

    Outcome passed = runScript("format-check", {formatted});
    EXPECT_EQ(passed.status, 0) << passed.output;
    EXPECT_EQ(passed.output, "");

    Outcome failed = runScript("format-check", {formatted, outOfFormat});
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find(outOfFormat.string() + " is out of format"), std::string::npos) << failed.output;
    EXPECT_EQ(failed.output.find(formatted.string() + " is out of format"), std::string::npos) << failed.output;

    // A file that cannot be read is no pass either.
    EXPECT_EQ(runScript("format-check", {home() / "sources" / "Missing.h"}).status, 2);
}

TEST_F(FormatCheckTest, TheFormatterWritesAFileIntoTheFormatTheCheckHolds) {
    const fs::path file = write("Thing.h", kOutOfFormat);
    Outcome formatted = runScript("format", {file});
    EXPECT_EQ(formatted.status, 0) << formatted.output;
    EXPECT_EQ(platform::readFile(file).value_or(""), kFormatted);
    EXPECT_EQ(runScript("format-check", {file}).status, 0);
}

}  // namespace
