/*
 * Runs built programs as child processes of a test. spawn() records each child it starts in
 * children_, reaped() drops one that the test has already waited for, and TearDown() kills and
 * collects the rest. startSandbox() builds on spawn() and holds the read end of the sandbox's
 * output pipe until TearDown().
 */
#include "tests/support/ProgramTest.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace fs = std::filesystem;

namespace testsupport {

void ProgramTest::TearDown() {
    for (pid_t pid : children_) {
        kill(-pid, SIGKILL);  // the child's process group: whatever it started goes too
        kill(pid, SIGKILL);
        // Collects the killed child so that it does not stay behind as a zombie.
        waitpid(pid, nullptr, 0);
    }
    children_.clear();
    if (sandboxOutput_ >= 0) close(sandboxOutput_);
    sandboxOutput_ = -1;
    PlatformTest::TearDown();
}

// The link names the running test program, so the current folder does not matter:
// <build>/tests/program gives <build>.
fs::path ProgramTest::buildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

pid_t ProgramTest::spawn(const std::vector<std::string>& arguments, int outputFd, int errorFd,
                         const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
    for (auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not carry close-on-exec, so the child keeps its output even
    // when the caller's descriptors are O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    // Its own process group, so that TearDown's kill reaches what it starts in turn.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own id its group id, which is what kill(-pid) relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) children_.push_back(pid);
    return pid;
}

// Call this once waitpid has collected the child: the system may reuse the id, and TearDown would
// then kill an unrelated process.
void ProgramTest::reaped(pid_t pid) {
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
}

std::string ProgramTest::startSandbox() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    int log = open((home() / "sandbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    spawn({(buildDir() / "sandbox/selfservice-sandbox").string(), "--port", "0"}, fds[1], log);
    close(fds[1]);
    close(log);
    sandboxOutput_ = fds[0];
    // With an empty pipe, read must return at once, or the condition below would block and the
    // 30-second limit could not take effect.
    fcntl(sandboxOutput_, F_SETFL, O_NONBLOCK);
    std::string output;
    runUntil(
        [&] {
            char buffer[256];
            ssize_t n;
            while ((n = read(sandboxOutput_, buffer, sizeof(buffer))) > 0)
                output.append(buffer, static_cast<size_t>(n));
            return output.find('\n') != std::string::npos;
        },
        30);
    const std::string prefix = "listening on ";
    auto at = output.find(prefix);
    if (at == std::string::npos) return "";
    auto base = output.substr(at + prefix.size());
    base = base.substr(0, base.find('\n'));
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

}  // namespace testsupport
