// R1: a person's log-in, through the real program. For each size of account (an owner of 5, 20, 50 and 100
// numbers) the sandbox back end runs as its own process with a fixed delay before every answer
// (`selfservice-sandbox --delay-ms D --owner-numbers N`), and every run is a fresh `selfservice` process that logs
// in through its log-in screen (`--demo-login`, timed by `--login-timing`): from the tap on "log in" to the
// overview filled for every number, the first log-in of the process. The baseline is the network's critical path,
// computed from the delay: the log-in, the list of subscriptions and each number's four steps, one after the
// other (6 x D). Before the counted runs, one log-in warms the sandbox (a back end that has long been running).
//
//   bench_login_bench [--runs N] [--delay-ms MS] [--numbers 5,20,50,100]
//
// Prints for each size: the medians and their ratio (goals 1.15x at 5 and 20 numbers, 1.3x at 50 and 100); the main
// thread's processor time per reply from the tap to the overview filled (goal below 0.3 ms at 20 numbers, and at
// 100 within 1.5x of that at 5); the requests in flight over the log-in as the program counts them and as the
// sandbox serves them (so that a cap on either side shows); and, for the largest account, the program's peak
// memory (goal 60 MB).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "platform/foundation/Value.h"

namespace fs = std::filesystem;
using platform::Value;

namespace {

constexpr const char* kOwner = "4529000000";  // the sandbox's --owner-numbers owner
constexpr const char* kPassword = "bench-owner";
constexpr int kCriticalRoundTrips = 6;
constexpr double kMemoryGoalMB = 60;

fs::path newFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

// The sandbox as a child process, listening on a port of its choosing.
class Sandbox {
public:
    Sandbox(int numbers, double delay, const fs::path& requestLog) : log_(requestLog) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string count = std::to_string(numbers), ms = std::to_string(delay);
            execl(SANDBOX_PROGRAM, SANDBOX_PROGRAM, "--port", "0", "--delay-ms", ms.c_str(), "--owner-numbers",
                  count.c_str(), "--request-log", requestLog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string seen;
        char buffer[256];
        ssize_t n;
        while (seen.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        const std::string prefix = "listening on ";
        if (auto at = seen.find(prefix); at != std::string::npos)
            base_ = seen.substr(at + prefix.size(), seen.find('\n', at) - at - prefix.size());
    }
    ~Sandbox() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& base() const { return base_; }
    // Empties the request log (the sandbox appends to it).
    void clearLog() const { std::ofstream(log_, std::ios::trunc); }

    struct Request {
        double received = 0, answered = 0;  // ms since the sandbox started
        std::string target;
    };
    std::vector<Request> requests() const {
        std::vector<Request> list;
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Request r;
            std::string method;
            if (fields >> r.received >> r.answered >> method >> r.target) list.push_back(r);
        }
        return list;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
    std::string base_;
};

struct Run {
    bool complete = false;
    double wall = 0;        // ms from the tap to the overview filled
    double mainThread = 0;  // ms of the main thread's processor time meanwhile
    int replies = 0;        // the back end's answers within the log-in
    int numbersFilled = 0;
    long peakKilobytes = 0;
    std::vector<std::pair<double, int>> clientInFlight;  // ms since the tap, requests under way
    std::vector<std::pair<double, int>> serverInFlight;  // ms since the log-in request came, requests being answered
    std::string errors;
};

Run logIn(const Sandbox& sandbox, int numbers) {
    Run run;
    const fs::path home = newFolder("login-bench-home");
    const fs::path timing = home / "timing.json";
    sandbox.clearLog();
    const std::string app = SELFSERVICE_APP_PROGRAM;
    const std::string homeText = home.string(), shots = (home / "shots").string(), timingText = timing.string();
    const std::string base = sandbox.base();
    const fs::path errorsFile = home / "stderr.txt";
    pid_t child = fork();
    if (child == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        setenv("SELFSERVICE_DEMO_PASSWORD", kPassword, 1);
        execl(app.c_str(), app.c_str(), "--home", homeText.c_str(), "--server", base.c_str(),
              "--demo-login", kOwner, "--snapshot", shots.c_str(), "--login-timing", timingText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    rusage usage{};
    int status = 0;
    wait4(child, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;

    std::ifstream in(timing);
    Value report = Value::parse(in, nullptr, false);
    if (!report.is_object() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream errors(errorsFile);
        std::stringstream text;
        text << errors.rdbuf();
        run.errors = text.str().substr(text.str().size() > 1500 ? text.str().size() - 1500 : 0);
        fs::remove_all(home);
        return run;
    }
    run.wall = report.value("filled", 0.0) - report.value("tapped", 0.0);
    run.mainThread = report.value("mainThreadMs", 0.0);
    run.numbersFilled = report.value("numbersFilled", 0);
    run.complete = run.numbersFilled == numbers && report.value("numbers", 0) == numbers;
    for (auto& sample : report["inFlight"])
        run.clientInFlight.emplace_back(sample[0].get<double>(), sample[1].get<int>());

    // The log-in's answers: from the log-in request on, those answered within the log-in's time.
    auto requests = sandbox.requests();
    double from = -1;
    for (auto& r : requests)
        if (r.target.rfind("/sts/", 0) == 0 && (from < 0 || r.received < from)) from = r.received;
    if (from >= 0) {
        std::vector<std::pair<double, int>> events;
        for (auto& r : requests) {
            if (r.received < from || r.answered > from + run.wall) continue;
            ++run.replies;
            events.emplace_back(r.received - from, +1);
            events.emplace_back(r.answered - from, -1);
        }
        std::sort(events.begin(), events.end());
        int count = 0;
        for (auto& [at, change] : events) {
            count += change;
            run.serverInFlight.emplace_back(at, count);
        }
    }
    fs::remove_all(home);
    return run;
}

int peakOf(const std::vector<std::pair<double, int>>& timeline) {
    int peak = 0;
    for (auto& [at, count] : timeline) peak = std::max(peak, count);
    return peak;
}

// The timeline as the most in flight in each `step` ms (what was in flight at a step's start counts): "0:1 20:1 40:20 ...".
std::string timelineText(const std::vector<std::pair<double, int>>& timeline, double step) {
    if (timeline.empty()) return "";
    const int last = static_cast<int>(timeline.back().first / step);
    std::vector<int> most(static_cast<size_t>(last) + 1, 0);
    int current = 0;
    size_t next = 0;
    for (int bucket = 0; bucket <= last; ++bucket) {
        int peak = current;
        for (; next < timeline.size() && timeline[next].first < (bucket + 1) * step; ++next) {
            current = timeline[next].second;
            peak = std::max(peak, current);
        }
        most[static_cast<size_t>(bucket)] = peak;
    }
    std::string text;
    for (int bucket = 0; bucket <= last; ++bucket)
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(bucket * step)) + ":" +
                std::to_string(most[static_cast<size_t>(bucket)]);
    return text;
}

std::vector<int> parseSizes(const std::string& text) {
    std::vector<int> sizes;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (int n = std::atoi(item.c_str()); n > 0) sizes.push_back(n);
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    double delay = 20;
    std::vector<int> sizes = {5, 20, 50, 100};
    for (int i = 1; i + 1 < argc; ++i) {
        std::string option = argv[i];
        if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--delay-ms") delay = std::max(1.0, std::atof(argv[i + 1]));
        if (option == "--numbers") sizes = parseSizes(argv[i + 1]);
    }
    const double criticalPath = kCriticalRoundTrips * delay;
    bool met = true, complete = true;
    std::map<int, double> perReply;
    const fs::path logs = newFolder("login-bench-logs");

    for (int numbers : sizes) {
        Sandbox sandbox(numbers, delay, logs / ("requests-" + std::to_string(numbers) + ".log"));
        if (sandbox.base().empty()) {
            std::printf("R1  the sandbox did not start\n");
            return 1;
        }
        std::vector<double> walls, baseline, work;
        std::vector<int> replies, clientPeaks, serverPeaks;
        Run middle;
        long peakKilobytes = 0;
        // The sandbox stands for the operator's back end, which has long been running when a person logs in: a
        // first log-in against it, not counted, has its server threads serve their first requests. The program
        // itself is a fresh process in every run.
        const Run warmUp = logIn(sandbox, numbers);
        for (int run = 0; run < runs; ++run) {
            Run result = logIn(sandbox, numbers);
            if (!result.complete) {
                complete = false;
                std::printf("R1  a %d-number log-in did not complete (%d numbers filled)\n%s\n", numbers,
                            result.numbersFilled, result.errors.c_str());
                continue;
            }
            walls.push_back(result.wall);
            baseline.push_back(criticalPath);
            work.push_back(result.mainThread / std::max(1, result.replies));
            replies.push_back(result.replies);
            clientPeaks.push_back(peakOf(result.clientInFlight));
            serverPeaks.push_back(peakOf(result.serverInFlight));
            peakKilobytes = std::max(peakKilobytes, result.peakKilobytes);
            if (run == runs / 2) middle = result;
        }
        if (walls.empty()) continue;
        const double goal = numbers <= 20 ? 1.15 : 1.3;
        const std::string size = std::to_string(numbers) + " numbers";
        met = benchtiming::reportRatio("R1", "log-in through the log-in screen, " + size + ", " +
                                                 std::to_string(static_cast<int>(delay)) + " ms/request",
                                       walls, baseline, goal) && met;
        if (warmUp.complete) std::printf("    the sandbox's warm-up log-in (not counted): %.1f ms\n", warmUp.wall);
        perReply[numbers] = benchtiming::median(work);
        std::sort(replies.begin(), replies.end());
        char what[160];
        std::snprintf(what, sizeof what, "main-thread work per reply, %s (%d replies)", size.c_str(),
                      replies[replies.size() / 2]);
        if (numbers == 20)
            met = benchtiming::reportLimit("R1", what, perReply[numbers], 0.3, "ms") && met;
        else
            std::printf("R1  %-44s %8.3f ms\n", what, perReply[numbers]);
        std::sort(clientPeaks.begin(), clientPeaks.end());
        std::sort(serverPeaks.begin(), serverPeaks.end());
        std::printf("    in flight, peak (median): program %d, sandbox %d; a run's timeline, most in flight per %d ms:\n"
                    "      program [%s]\n      sandbox [%s]\n",
                    clientPeaks[clientPeaks.size() / 2], serverPeaks[serverPeaks.size() / 2], static_cast<int>(delay),
                    timelineText(middle.clientInFlight, delay).c_str(),
                    timelineText(middle.serverInFlight, delay).c_str());
        if (numbers == sizes.back())
            met = benchtiming::reportLimit("R1", "peak memory after a " + size + " log-in",
                                           static_cast<double>(peakKilobytes) / 1024.0, kMemoryGoalMB, "MB") && met;
        std::fflush(stdout);
    }
    if (perReply.count(5) && perReply.count(100))
        met = benchtiming::reportLimit("R1", "work per reply at 100 numbers over that at 5",
                                       perReply[5] > 0 ? perReply[100] / perReply[5] : 0, 1.5, "x") && met;
    fs::remove_all(logs);
    if (!complete) std::printf("R1  some log-ins did not complete\n");
    return met && complete ? 0 : 1;
}
