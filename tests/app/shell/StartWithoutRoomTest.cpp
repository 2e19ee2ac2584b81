// A start whose documents folder cannot take the stores, or whose stores cannot be opened, says so in a sentence and
// exits with 1, without starting; files left by unfinished atomic writes are removed first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "tests/support/ProgramTest.h"

namespace fs = std::filesystem;

namespace {

class StartWithoutRoomTest : public testsupport::ProgramTest {
protected:
    // Runs the program to its end; answers its exit status (-1 when it did not exit) and fills `output`.
    int runToEnd(const std::vector<std::string>& arguments, std::string& output) {
        const fs::path log = home() / "run.log";
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = spawn(arguments, fd, fd);
        close(fd);
        if (pid <= 0) return -1;
        int status = 0;
        const bool ended = runUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120);
        if (ended) reaped(pid);
        output = platform::readFile(log).value_or("");
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string program() const { return (buildDir() / "app/selfservice").string(); }
};

TEST_F(StartWithoutRoomTest, ADocumentsFolderThatCannotBeWrittenIsSaidAndTheProgramEnds) {
    const fs::path data = home() / "data";
    fs::create_directories(data);
    // A file where the folder should be: nothing can be made inside it, whoever runs the program.
    ASSERT_TRUE(platform::writeFileAtomically(data / "Documents", "in the way"));
    fs::create_directories(data / "Preferences");
    const fs::path leftover = data / "Preferences" / "defaults.plist.tmpK3x9Qa";
    ASSERT_TRUE(platform::writeFileAtomically(leftover, "half a file"));

    std::string output;
    EXPECT_EQ(runToEnd({program(), "--home", data.string(), "--server", "http://127.0.0.1:9"}, output), 1) << output;
    EXPECT_NE(output.find(platform::localizedString("STORE_NOT_WRITABLE")), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(leftover)) << "removed at start";
    EXPECT_EQ(platform::readFile(data / "Documents"), "in the way");
}

// A store that cannot be opened at all (a folder where its file should be, which is no damaged store to replace): the
// program says so and ends with status 1, leaving the folder as it is.
TEST_F(StartWithoutRoomTest, AStoreThatCannotBeOpenedIsSaidAndTheProgramEnds) {
    const fs::path data = home() / "data";
    for (const char* store : {"AppDB.sqlite", "QuarvoDB.sqlite"}) {
        SCOPED_TRACE(store);
        fs::remove_all(data);
        fs::create_directories(data / "Documents" / store / "not-a-file");
        std::string output;
        EXPECT_EQ(runToEnd({program(), "--home", data.string(), "--server", "http://127.0.0.1:9"}, output), 1)
            << output;
        EXPECT_NE(output.find(platform::localizedString("STORE_CANNOT_OPEN")), std::string::npos) << output;
        EXPECT_TRUE(fs::is_directory(data / "Documents" / store / "not-a-file"));
    }
}

// A file system of 16 KB as the data home, mounted in a namespace of the program's own (where the system allows
// one to an ordinary user).
TEST_F(StartWithoutRoomTest, NoRoomAtStartIsSaidAndTheProgramEnds) {
    if (access("/usr/bin/unshare", X_OK) != 0 || std::system("unshare -Urm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespaces here";
    const fs::path data = home() / "small";
    fs::create_directories(data);
    std::string output;
    const int status =
        runToEnd({"/usr/bin/unshare", "-Urm", "sh", "-c", "mount -t tmpfs -o size=16k tmpfs \"$0\" && exec \"$@\"",
                  data.string(), program(), "--home", data.string(), "--server", "http://127.0.0.1:9"},
                 output);
    if (output.find("mount:") != std::string::npos) GTEST_SKIP() << output;
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(platform::localizedString("STORE_NO_SPACE")), std::string::npos) << output;
}

}  // namespace
