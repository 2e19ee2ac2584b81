// R1: a person's log-in, through the real program. For each size of account (an owner of 5 to 800 numbers) the sandbox
// back end runs as its own process with a fixed delay before every answer
// (`selfservice-sandbox --delay-ms D --owner-numbers N`), and every run is a fresh `selfservice` process that logs
// in through its log-in screen (`--demo-login`, timed by `--login-timing`): from the tap on "log in" to the
// overview filled for every number, the first log-in of the process. The baseline is the network's critical path,
// computed from the delay: the log-in, the list of subscriptions and each number's four steps, one after the
// other (6 x D). Before the counted runs, one log-in warms the sandbox (a back end that has long been running).
//
// A real network also charges for every new connection: a round trip for TCP and one for TLS. The https rows put
// that cost in: the sandbox serves https with a certificate the bench makes (the program is told to trust it for
// the run, and verifies it), once with its own TLS (HTTP/1.1) and once behind nghttpx (HTTP/2, where the program
// can carry many requests on one connection), and every new connection passes a relay on this machine that holds
// it --connect-ms before its first byte goes on (default twice the request delay). Their baseline is the critical
// path plus one connection's set-up (6 x D + C).
//
//   bench_login_bench [--runs N] [--delay-ms MS] [--connect-ms MS] [--numbers 5,20,...] [--https-numbers 20,100,400]
//
// Prints for each size: the medians and their ratio (goals 1.15x at 5 and 20 numbers, 1.3x from 50 to 400, 2x
// beyond; 1.3x over https with HTTP/2, while the HTTP/1.1 rows, a connection per request under way, are shown for
// comparison); the main thread's processor time per reply from the tap to the overview filled (goal below 0.1 ms at
// every size, and flat from 400 to 800 numbers: at 800 within 1.2x of that at 400);
// the requests in flight over the log-in as the program counts them and as the sandbox serves them (so that a cap
// on either side shows); from the sandbox's request log, how long a number's next request came after the answer to
// the one before it, and when the last number's first request came (where the time beyond the delays goes); and
// from 100 numbers on the program's peak memory (goal 60 MB at 400). The https rows
// print the connections the program opened. Without nghttpx (Debian's nghttp2-proxy) the HTTP/2 rows
// say so and count as missed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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
constexpr double kWorkPerReplyGoalMs = 0.1;  // the main thread's processor time per reply, at every size

fs::path newFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

// The sandbox as a child process, listening on a port of its choosing.
class Sandbox {
public:
    Sandbox(int numbers, double delay, const fs::path& requestLog, const std::vector<std::string>& more = {})
        : log_(requestLog) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            const std::string count = std::to_string(numbers), ms = std::to_string(delay);
            std::vector<std::string> arguments = {
                SANDBOX_PROGRAM, "--port",           "0", "--delay-ms", ms, "--owner-numbers", count,
                "--request-log", requestLog.string()};
            arguments.insert(arguments.end(), more.begin(), more.end());
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(SANDBOX_PROGRAM, argv.data());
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
    int port() const {
        auto colon = base_.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(base_.c_str() + colon + 1);
    }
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

int listeningSocket(int* port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

int connectTo(int port) {
    int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connection >= 0 && connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        int one = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return connection;
    }
    if (connection >= 0) close(connection);
    return -1;
}

// The cost of a new connection on a real network: a relay that holds each connection it accepts `delay` ms
// (TCP's and TLS's round trips) before it connects on to the server and passes bytes both ways unchanged (TLS
// goes end to end). Counts the connections.
class ConnectionCost {
public:
    explicit ConnectionCost(double delay) : delay_(delay) { listener_ = listeningSocket(&port_); }
    ~ConnectionCost() {
        stopping_ = true;
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        if (listener_ >= 0) close(listener_);
        std::vector<std::thread> relays;
        {
            std::lock_guard lock(mutex_);
            relays.swap(relays_);
        }
        for (auto& relay : relays) relay.join();
    }
    int port() const { return port_; }
    void forwardTo(int upstream) {
        upstream_ = upstream;
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    int connections() const { return connections_.load(); }
    void resetCount() { connections_ = 0; }

private:
    void acceptLoop() {
        while (!stopping_) {
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (stopping_) return;
                continue;
            }
            ++connections_;
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client] { relay(client); });
        }
    }
    void relay(int client) {
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay_));
        int server = connectTo(upstream_);
        if (server >= 0) {
            char buffer[65536];
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            bool open = true;
            while (open && !stopping_) {
                if (poll(ends, 2, 100) < 0) break;
                for (int i = 0; i < 2 && open; ++i) {
                    if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    for (ssize_t written = 0; written < n;) {
                        ssize_t w = write(ends[1 - i].fd, buffer + written, static_cast<size_t>(n - written));
                        if (w <= 0) {
                            open = false;
                            break;
                        }
                        written += w;
                    }
                }
            }
            close(server);
        }
        close(client);
    }

    double delay_;
    int listener_ = -1, port_ = 0, upstream_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> relays_;
};

// A child process (nghttpx) stopped with SIGTERM when this goes.
class Child {
public:
    explicit Child(std::vector<std::string> arguments) {
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

bool waitForPort(int port) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (int connection = connectTo(port); connection >= 0) {
            close(connection);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// A certificate authority made for the run and a server certificate it signed for 127.0.0.1 (EC keys), by the
// openssl command. Empty paths when that failed.
struct Certificates {
    fs::path authority, certificate, key;
    explicit Certificates(const fs::path& folder) {
        const std::string f = folder.string();
        const std::string quiet = " >/dev/null 2>&1";
        std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                                                "basicConstraints=CA:FALSE\n";
        const std::string commands[] = {
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=bench-ca"
            " -keyout '" +
                f + "/ca.key' -out '" + f + "/ca.pem'" + quiet,
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout '" + f +
                "/server.key' -out '" + f + "/server.csr'" + quiet,
            "openssl x509 -req -days 2 -in '" + f + "/server.csr' -CA '" + f + "/ca.pem' -CAkey '" + f +
                "/ca.key' -CAcreateserial -extfile '" + f + "/server.ext' -out '" + f + "/server.pem'" + quiet};
        for (auto& command : commands)
            if (std::system(command.c_str()) != 0) return;
        authority = folder / "ca.pem";
        certificate = folder / "server.pem";
        key = folder / "server.key";
    }
    bool ready() const { return !authority.empty(); }
};

// Where the program logs in: the sandbox, plain or over https, with the relay that charges for connections and,
// for HTTP/2, nghttpx in front of the sandbox.
struct Network {
    std::unique_ptr<ConnectionCost> cost;
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<Child> proxy;
    std::string base;     // what the program is told
    fs::path trusted;     // the certificates it is told to trust
    std::string problem;  // why it could not be set up
};

enum class Transport { Plain, Https1, Https2 };

std::unique_ptr<Network> setUp(Transport transport, int numbers, double delay, double connectCost, const fs::path& log,
                               const Certificates* certificates) {
    auto network = std::make_unique<Network>();
    if (transport == Transport::Plain) {
        network->sandbox = std::make_unique<Sandbox>(numbers, delay, log);
        network->base = network->sandbox->base();
        if (network->base.empty()) network->problem = "the sandbox did not start";
        return network;
    }
    if (!certificates || !certificates->ready()) {
        network->problem = "the certificates could not be made (openssl)";
        return network;
    }
    network->cost = std::make_unique<ConnectionCost>(connectCost);
    const std::string base = "https://127.0.0.1:" + std::to_string(network->cost->port());
    network->base = base;
    network->trusted = certificates->authority;
    if (transport == Transport::Https1) {
        network->sandbox =
            std::make_unique<Sandbox>(numbers, delay, log,
                                      std::vector<std::string>{"--certificate", certificates->certificate.string(),
                                                               "--key", certificates->key.string(), "--public-base",
                                                               base});
        if (network->sandbox->base().empty()) {
            network->problem = "the sandbox did not start";
            return network;
        }
        network->cost->forwardTo(network->sandbox->port());
        return network;
    }
    if (!onPath("nghttpx")) {
        network->problem = "nghttpx is not installed (Debian's nghttp2-proxy; scripts/bootstrap installs it)";
        return network;
    }
    // A back end behind a proxy that has long been running: the proxy's connections to it are open from the
    // warm-up log-in on (the sandbox's and nghttpx's keep-alive times outlast the program's start).
    network->sandbox =
        std::make_unique<Sandbox>(numbers, delay, log,
                                  std::vector<std::string>{"--public-base", base, "--keep-alive-s", "120"});
    if (network->sandbox->base().empty()) {
        network->problem = "the sandbox did not start";
        return network;
    }
    int proxyPort = 0;
    int probe = listeningSocket(&proxyPort);
    if (probe >= 0) close(probe);
    const std::string connections = std::to_string(std::max(64, 2 * numbers + 16));
    network->proxy = std::make_unique<Child>(
        std::vector<std::string>{"nghttpx", "--frontend=127.0.0.1," + std::to_string(proxyPort),
                                 "--backend=127.0.0.1," + std::to_string(network->sandbox->port()), "--workers=1",
                                 "--no-ocsp", "--backend-connections-per-host=" + connections,
                                 "--backend-keep-alive-timeout=120s", "--errorlog-file=/dev/null",
                                 certificates->key.string(), certificates->certificate.string()});
    if (!waitForPort(proxyPort)) {
        network->problem = "nghttpx did not start";
        return network;
    }
    network->cost->forwardTo(proxyPort);
    return network;
}

struct Run {
    bool complete = false;
    double wall = 0;        // ms from the tap to the overview filled
    double mainThread = 0;  // ms of the main thread's processor time meanwhile
    int replies = 0;        // the back end's answers within the log-in
    int numbersFilled = 0;
    long peakKilobytes = 0;
    int connections = 0;                                 // opened to the server (https rows)
    std::vector<std::pair<double, int>> clientInFlight;  // ms since the tap, requests under way
    std::vector<std::pair<double, int>> serverInFlight;  // ms since the log-in request came, requests being answered
    // A number's chain as the sandbox saw it: the ms from its answer to one of the number's requests to the arrival of
    // the number's next one (what the program and the way between add to each step), and when the number's first
    // request came (ms since the log-in request).
    std::vector<double> turnArounds;
    std::vector<double> firstArrivals;
    std::string errors;
};

// The program timed: the one built beside the bench, or another build of it named by SELFSERVICE_BENCH_PROGRAM
// (to measure a build before a change in the same session).
std::string programPath() {
    const char* other = std::getenv("SELFSERVICE_BENCH_PROGRAM");
    return other && *other ? other : SELFSERVICE_APP_PROGRAM;
}

Run logIn(const Network& network, int numbers) {
    Run run;
    const Sandbox& sandbox = *network.sandbox;
    const fs::path home = newFolder("login-bench-home");
    const fs::path timing = home / "timing.json";
    sandbox.clearLog();
    if (network.cost) network.cost->resetCount();
    const std::string app = programPath();
    const std::string homeText = home.string(), shots = (home / "shots").string(), timingText = timing.string();
    const std::string base = network.base, trusted = network.trusted.string();
    const fs::path errorsFile = home / "stderr.txt";
    pid_t child = fork();
    if (child == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors >= 0) dup2(errors, STDERR_FILENO);
        setenv("SELFSERVICE_DEMO_PASSWORD", kPassword, 1);
        if (trusted.empty())
            execl(app.c_str(), app.c_str(), "--home", homeText.c_str(), "--server", base.c_str(), "--demo-login",
                  kOwner, "--snapshot", shots.c_str(), "--login-timing", timingText.c_str(),
                  static_cast<char*>(nullptr));
        else
            execl(app.c_str(), app.c_str(), "--home", homeText.c_str(), "--server", base.c_str(),
                  "--trust-certificates", trusted.c_str(), "--demo-login", kOwner, "--snapshot", shots.c_str(),
                  "--login-timing", timingText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    rusage usage{};
    int status = 0;
    wait4(child, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    if (network.cost) run.connections = network.cost->connections();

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
        std::map<std::string, std::vector<const Sandbox::Request*>> chains;  // by number, in the order they came
        for (auto& r : requests) {
            const auto at = r.target.find("msisdn=");
            if (r.received < from || r.answered > from + run.wall || at == std::string::npos) continue;
            const auto start = at + std::strlen("msisdn=");
            chains[r.target.substr(start, r.target.find('&', start) - start)].push_back(&r);
        }
        for (auto& [number, steps] : chains) {
            std::sort(steps.begin(), steps.end(), [](auto* a, auto* b) { return a->received < b->received; });
            run.firstArrivals.push_back(steps.front()->received - from);
            for (size_t i = 1; i < steps.size(); ++i)
                run.turnArounds.push_back(steps[i]->received - steps[i - 1]->answered);
        }
    }
    fs::remove_all(home);
    return run;
}

// The value below which `share` of `values` lie (0 when there are none).
double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

int peakOf(const std::vector<std::pair<double, int>>& timeline) {
    int peak = 0;
    for (auto& [at, count] : timeline) peak = std::max(peak, count);
    return peak;
}

// The timeline as the most in flight in each `step` ms (what was in flight at a step's start counts): "0:1 20:1 40:20
// ...".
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

struct Options {
    int runs = 7;
    double delay = 20, connectCost = 40;
};

struct SizeResult {
    bool met = true, complete = true, measured = false;
    double perReply = 0;
};

const char* transportName(Transport transport) {
    switch (transport) {
        case Transport::Plain: return "";
        case Transport::Https1: return "https HTTP/1.1, ";
        case Transport::Https2: return "https HTTP/2 (nghttpx), ";
    }
    return "";
}

// One size of account on one transport: the runs, their ratio against the critical path and what goes with it.
SizeResult measure(Transport transport, int numbers, const Options& options, const fs::path& logs,
                   const Certificates* certificates) {
    SizeResult result;
    const double delay = options.delay;
    const bool https = transport != Transport::Plain;
    const double criticalPath = kCriticalRoundTrips * delay + (https ? options.connectCost : 0);
    const std::string size = std::to_string(numbers) + " numbers";
    const std::string label = std::string(transportName(transport)) + size;
    auto network = setUp(transport, numbers, delay, options.connectCost,
                         logs / ("requests-" + std::to_string(static_cast<int>(transport)) + "-" +
                                 std::to_string(numbers) + ".log"),
                         certificates);
    if (!network->problem.empty()) {
        std::printf("R1  log-in, %s: not measured: %s  MISS\n", label.c_str(), network->problem.c_str());
        result.met = false;
        return result;
    }
    std::vector<double> walls, baseline, work;
    std::vector<int> replies, clientPeaks, serverPeaks, connections;
    std::vector<double> turnAroundMedians, turnAroundTails, lastFirstArrivals;
    Run middle;
    long peakKilobytes = 0;
    // The sandbox stands for the operator's back end, which has long been running when a person logs in: a
    // first log-in against it, not counted, has its server threads serve their first requests. The program
    // itself is a fresh process in every run.
    const Run warmUp = logIn(*network, numbers);
    for (int run = 0; run < options.runs; ++run) {
        Run one = logIn(*network, numbers);
        if (!one.complete) {
            result.complete = false;
            std::printf("R1  a %s log-in did not complete (%d numbers filled)\n%s\n", label.c_str(), one.numbersFilled,
                        one.errors.c_str());
            continue;
        }
        walls.push_back(one.wall);
        baseline.push_back(criticalPath);
        work.push_back(one.mainThread / std::max(1, one.replies));
        replies.push_back(one.replies);
        clientPeaks.push_back(peakOf(one.clientInFlight));
        serverPeaks.push_back(peakOf(one.serverInFlight));
        connections.push_back(one.connections);
        if (!one.turnArounds.empty()) {
            turnAroundMedians.push_back(percentile(one.turnArounds, 0.5));
            turnAroundTails.push_back(percentile(one.turnArounds, 0.9));
        }
        if (!one.firstArrivals.empty()) lastFirstArrivals.push_back(percentile(one.firstArrivals, 1.0));
        peakKilobytes = std::max(peakKilobytes, one.peakKilobytes);
        if (run == options.runs / 2) middle = one;
    }
    if (walls.empty()) return result;
    result.measured = true;
    std::string what =
        "log-in through the log-in screen, " + label + ", " + std::to_string(static_cast<int>(delay)) + " ms/request";
    if (https) what += " + " + std::to_string(static_cast<int>(options.connectCost)) + " ms/connection";
    if (transport == Transport::Https1) {
        // A connection per request under way is what HTTP/1.1 allows: shown beside the HTTP/2 rows, which carry
        // the goal.
        const double ratio = benchtiming::median(walls) / criticalPath;
        std::printf("R1  %s  %8.2f ms vs baseline %8.2f ms  ratio %5.2fx  (for comparison, no goal)\n", what.c_str(),
                    benchtiming::median(walls), criticalPath, ratio);
    } else {
        const double goal = https ? 1.3 : numbers <= 20 ? 1.15 : numbers <= 400 ? 1.3 : 2.0;
        result.met = benchtiming::reportRatio("R1", what, walls, baseline, goal) && result.met;
    }
    if (warmUp.complete) std::printf("    the sandbox's warm-up log-in (not counted): %.1f ms\n", warmUp.wall);
    result.perReply = benchtiming::median(work);
    std::sort(replies.begin(), replies.end());
    char line[200];
    std::snprintf(line, sizeof line, "main-thread work per reply, %s (%d replies)", label.c_str(),
                  replies[replies.size() / 2]);
    if (!https)
        result.met = benchtiming::reportLimit("R1", line, result.perReply, kWorkPerReplyGoalMs, "ms") && result.met;
    else
        std::printf("R1  %-44s %8.3f ms\n", line, result.perReply);
    if (https) {
        std::sort(connections.begin(), connections.end());
        std::printf("    connections the program opened (median): %d\n", connections[connections.size() / 2]);
    }
    std::sort(clientPeaks.begin(), clientPeaks.end());
    std::sort(serverPeaks.begin(), serverPeaks.end());
    std::printf(
        "    in flight, peak (median): program %d, sandbox %d; a run's timeline, most in flight per %d ms:\n"
        "      program [%s]\n      sandbox [%s]\n",
        clientPeaks[clientPeaks.size() / 2], serverPeaks[serverPeaks.size() / 2], static_cast<int>(delay),
        timelineText(middle.clientInFlight, delay).c_str(), timelineText(middle.serverInFlight, delay).c_str());
    // Where the wall time beyond the delays goes: a number's first request late, or each step late after the one
    // before it (the sandbox's delay itself is not in these).
    if (!turnAroundMedians.empty() && !lastFirstArrivals.empty())
        std::printf(
            "    a number's chain (medians over the runs): from an answer to the number's next request p50 %.1f ms, "
            "p90 %.1f ms; the last number's first request came %.1f ms after the log-in request\n",
            benchtiming::median(turnAroundMedians), benchtiming::median(turnAroundTails),
            benchtiming::median(lastFirstArrivals));
    if (!https && numbers == 400)
        result.met = benchtiming::reportLimit("R1", "peak memory after a " + size + " log-in",
                                              static_cast<double>(peakKilobytes) / 1024.0, kMemoryGoalMB, "MB") &&
                     result.met;
    else if (!https && numbers >= 100)
        std::printf("R1  %-44s %8.1f MB\n", ("peak memory after a " + size + " log-in").c_str(),
                    static_cast<double>(peakKilobytes) / 1024.0);
    std::fflush(stdout);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool connectGiven = false;
    std::vector<int> sizes = {5, 20, 50, 100, 200, 400, 800};
    std::vector<int> httpsSizes = {20, 100, 400};
    for (int i = 1; i + 1 < argc; ++i) {
        std::string option = argv[i];
        if (option == "--runs") options.runs = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--delay-ms") options.delay = std::max(1.0, std::atof(argv[i + 1]));
        if (option == "--connect-ms") {
            options.connectCost = std::max(0.0, std::atof(argv[i + 1]));
            connectGiven = true;
        }
        if (option == "--numbers") sizes = parseSizes(argv[i + 1]);
        if (option == "--https-numbers") httpsSizes = parseSizes(argv[i + 1]);
    }
    if (!connectGiven) options.connectCost = 2 * options.delay;  // TCP's round trip and TLS 1.3's
    bool met = true, complete = true;
    std::map<int, double> perReply;
    const fs::path logs = newFolder("login-bench-logs");

    for (int numbers : sizes) {
        SizeResult result = measure(Transport::Plain, numbers, options, logs, nullptr);
        met = result.met && met;
        complete = result.complete && complete;
        if (result.measured) perReply[numbers] = result.perReply;
    }
    if (perReply.count(400) && perReply.count(800))
        met = benchtiming::reportLimit("R1", "work per reply at 800 numbers over that at 400",
                                       perReply[400] > 0 ? perReply[800] / perReply[400] : 0, 1.2, "x") &&
              met;
    if (!httpsSizes.empty()) {
        const Certificates certificates(logs);
        for (Transport transport : {Transport::Https1, Transport::Https2})
            for (int numbers : httpsSizes) {
                SizeResult result = measure(transport, numbers, options, logs, &certificates);
                met = result.met && met;
                complete = result.complete && complete;
            }
    }
    fs::remove_all(logs);
    if (!complete) std::printf("R1  some log-ins did not complete\n");
    return met && complete ? 0 : 1;
}
