// R3: start of the application to its first screen, idle (`selfservice --exit-when-idle` in a new data home,
// against the sandbox), against a bare program that loads the same shared libraries and says "idle" at once:
// both timed from fork to the "idle" line, interleaved. Then the peak memory (RSS) of the application after a
// log-in of an owner with 20 numbers through the log-in screen (`--demo-login`), against its goal.
//
//   bench_startup_bench [--runs N]
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchDemo.h"
#include "bench/BenchTiming.h"

namespace fs = std::filesystem;
using benchtiming::nowMilliseconds;

namespace {

struct Outcome {
    double idleMilliseconds = -1;  // from fork to the "idle" line; -1 when it never came
    long peakKilobytes = 0;
    int status = -1;
    std::string errors;  // the end of what the program wrote to its standard error
};

Outcome runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    int out[2];
    if (pipe(out) != 0) return {};
    char errorPath[] = "/tmp/startup-bench-stderr-XXXXXX";
    int errorFile = mkstemp(errorPath);
    if (errorFile >= 0) unlink(errorPath);
    double start = nowMilliseconds();
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (errorFile >= 0) dup2(errorFile, STDERR_FILENO);
        for (auto& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Outcome outcome;
    std::string seen;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<size_t>(n));
        if (outcome.idleMilliseconds < 0 && seen.find("idle\n") != std::string::npos)
            outcome.idleMilliseconds = nowMilliseconds() - start;
    }
    close(out[0]);
    rusage usage{};
    int status = 0;
    wait4(child, &status, 0, &usage);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (errorFile >= 0) {
        off_t size = lseek(errorFile, 0, SEEK_END);
        off_t from = std::max<off_t>(0, size - 2000);
        outcome.errors.resize(static_cast<size_t>(size - from));
        if (pread(errorFile, outcome.errors.data(), outcome.errors.size(), from) < 0) outcome.errors.clear();
        close(errorFile);
    }
    return outcome;
}

// A run that failed is told with its exit status and the end of its error output.
bool reportFailure(const Outcome& outcome, bool saysIdle) {
    if (outcome.status == 0 && (!saysIdle || outcome.idleMilliseconds >= 0)) return true;
    std::printf("R3  a run of the application exited with status %d%s\n%s\n", outcome.status,
                outcome.idleMilliseconds < 0 ? " (never idle)" : "", outcome.errors.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    const std::string app = SELFSERVICE_APP_PROGRAM, bare = BARE_START_PROGRAM;
    benchdemo::Server server(20);
    const std::string base = server.server.baseURL();

    auto startApp = [&] {
        auto home = benchdemo::newFolder("startup-bench-home");
        auto outcome = runProgram({app, "--home", home.string(), "--server", base, "--exit-when-idle"});
        fs::remove_all(home);
        return outcome;
    };
    startApp();  // the first start fills the page cache
    runProgram({bare});
    std::vector<double> subject, baseline;
    bool complete = true;
    for (int run = 0; run < runs; ++run) {
        if (run % 2) baseline.push_back(runProgram({bare}).idleMilliseconds);
        auto outcome = startApp();
        complete = reportFailure(outcome, true) && complete;
        subject.push_back(outcome.idleMilliseconds);
        if (run % 2 == 0) baseline.push_back(runProgram({bare}).idleMilliseconds);
    }
    bool met = benchtiming::reportRatio("R3", "start to the idle first screen", subject, baseline, 1.5);

    std::vector<double> peaks;
    for (int run = 0; run < 3; ++run) {
        auto home = benchdemo::newFolder("startup-bench-home");
        auto shots = home / "shots";
        auto outcome = runProgram({app, "--home", home.string(), "--server", base, "--demo-login", benchdemo::kOwner,
                                   "--snapshot", shots.string()},
                                  {std::string("SELFSERVICE_DEMO_PASSWORD=") + benchdemo::kPassword});
        complete = reportFailure(outcome, false) && complete;
        peaks.push_back(static_cast<double>(outcome.peakKilobytes) / 1024.0);
        fs::remove_all(home);
    }
    met = benchtiming::reportLimit("R3", "peak RSS after a 20-number log-in", benchtiming::median(peaks), 45, "MB") &&
          met;
    if (!complete) std::printf("R3  some runs of the application failed\n");
    return met && complete ? 0 : 1;
}
