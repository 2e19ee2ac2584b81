#include "sandbox/server/SandboxServer.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <sys/socket.h>
#include <zlib.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {

// What stop() of each running server makes readable, by the port it listens on: a connection kept alive waits on
// it too, so that stopping does not wait for every idle connection's keep-alive time to run out.
std::mutex stopEventsMutex;
std::map<int, int> stopEventByPort;
// The stop event of the server whose thread this is (-1: not a server thread): found without a lookup per request.
thread_local int serverStopEvent = -1;
// On a server thread, the connection whose requests it reads (past its TLS handshake, if any), and that
// connection again while the request the keep-alive wait found come is not yet read (-1: none); see select_read.
thread_local int servingSocket = -1;
thread_local int readableSocket = -1;

// The library's wait for a socket to become readable or writable (`events`): 1, 0 when the time ran out, -1.
ssize_t pollFor(int sock, short events, time_t sec, time_t usec) {
    pollfd wait{sock, events, 0};
    const auto timeout = static_cast<int>(sec * 1000 + usec / 1000);
    for (;;) {
        const int ready = ::poll(&wait, 1, timeout);
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

int stopEventFor(int sock) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) != 0) return -1;
    int port = 0;
    if (local.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    else if (local.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    std::lock_guard lock(stopEventsMutex);
    auto found = stopEventByPort.find(port);
    return found == stopEventByPort.end() ? -1 : found->second;
}

}  // namespace

// The library waits on an idle kept-alive connection by polling it every 10 ms and sleeping 1 ms between polls:
// a client that keeps a few hundred connections open (an account of hundreds of numbers) then has the server's
// threads waking tens of thousands of times a second, which takes the processors the client itself runs on. The
// sandbox waits with one poll until the request comes, the keep-alive time is over or the server stops, which is
// what the library's wait answers. (The library calls this through its symbol table, so the program's definition
// takes its place.)
namespace httplib::detail {
bool keep_alive(int sock, time_t keep_alive_timeout_sec) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::seconds(keep_alive_timeout_sec);
    const int stopEvent = serverStopEvent >= 0 ? serverStopEvent : stopEventFor(sock);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0) return false;
        pollfd waits[2] = {{sock, POLLIN, 0}, {stopEvent, POLLIN, 0}};
        const int ready = ::poll(waits, stopEvent >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready > 0) {
            const bool come = (waits[0].revents != 0) && waits[1].revents == 0;
            if (come && serverStopEvent >= 0) servingSocket = readableSocket = sock;
            return come;
        }
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The library polls a socket before each read and write with the time-out it may take. Two of those polls the
// sandbox's threads leave out once a connection's requests are read (the wait above has come back for one):
// before reading the request that wait has just found come, and, before each write (a reply's head, then its
// body), the one for room to write: the socket blocks then and has the library's send time-out, so the write
// waits for room itself and fails as the poll would when none comes in time. (The check that the client is
// still there, a poll without time, is kept: a write to a client that has gone would end the process.) That is
// three calls into the system fewer per request. Everywhere else, the connection's TLS handshake among them,
// the polls are made as the library makes them.
ssize_t select_read(socket_t sock, time_t sec, time_t usec) {
    if (sock == readableSocket && (sec > 0 || usec > 0)) {
        readableSocket = -1;
        return 1;
    }
    return pollFor(sock, POLLIN, sec, usec);
}

ssize_t select_write(socket_t sock, time_t sec, time_t usec) {
    if (sock == servingSocket) return 1;
    return pollFor(sock, POLLOUT, sec, usec);
}
}  // namespace httplib::detail

namespace sandbox {

namespace fs = std::filesystem;
namespace values = platform::values;

namespace {

// Every connection holds a server thread for as long as it stays open (kept alive between requests), and a
// delayed answer holds its thread for the delay: the threads grow with the connections, so that a client sending
// a hundred requests at once has a hundred answered at once. A few are made at start; the most there may be is
// far above what a client of the sandbox opens.
constexpr size_t kFirstServerThreads = 8;
constexpr size_t kMostServerThreads = 4096;
constexpr size_t kKeptAliveRequests = 1000;

// The server's task queue: a thread per task that finds none idle, up to kMostServerThreads; threads stay until
// the server stops. A task goes to the thread that became idle last, as a busy server's pool does: the threads in
// use stay the few that have served before, whose memory is already the process's, rather than each in turn of
// all those a burst once made.
class GrowingThreadPool : public httplib::TaskQueue {
public:
    // `stopEvent`: the server's (see keep_alive above), or -1.
    GrowingThreadPool(size_t first, int stopEvent) : stopEvent_(stopEvent) {
        std::lock_guard lock(mutex_);
        while (workers_.size() < first) addWorker(nullptr);
    }
    ~GrowingThreadPool() override = default;

    // The thread given the task is woken once the lock is let go: woken under it, it would wait for the lock at
    // once, and the accepting thread would have to wake it a second time.
    void enqueue(std::function<void()> task) override {
        Worker* woken = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_ && !idle_.empty()) {
                woken = idle_.back();
                idle_.pop_back();
                woken->task = std::move(task);
            } else if (!stopping_ && workers_.size() < kMostServerThreads) {
                addWorker(std::move(task));
            } else {
                jobs_.push_back(std::move(task));  // taken by the next thread that is done
            }
        }
        if (woken) woken->wake.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (auto* worker : idle_) worker->wake.notify_one();
        }
        // No thread is added once stopping: the list is read without the lock.
        for (auto& worker : workers_) worker->thread.join();
    }

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> task;  // given while idle, under the lock
        std::thread thread;
    };

    // With the lock held.
    void addWorker(std::function<void()> first) {
        auto worker = std::make_unique<Worker>();
        worker->task = std::move(first);
        Worker* added = worker.get();
        workers_.push_back(std::move(worker));
        added->thread = std::thread([this, added] { work(*added); });
    }

    void work(Worker& self) {
        serverStopEvent = stopEvent_;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!self.task && !jobs_.empty()) {
                self.task = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!self.task) {
                if (stopping_) return;
                idle_.push_back(&self);
                self.wake.wait(lock, [&] { return self.task || stopping_; });
                if (!self.task) continue;  // stopping: what is queued is still run, then the thread ends
            }
            auto task = std::exchange(self.task, nullptr);
            lock.unlock();
            task();
            servingSocket = readableSocket = -1;  // the connection is closed: its number may come again
            lock.lock();
        }
    }

    const int stopEvent_;
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;  // the last to become idle at the back
    bool stopping_ = false;
};

struct Script {
    std::deque<SandboxReply> once;
    std::optional<SandboxReply> always;
};

struct Route {
    std::string method;
    std::regex pattern;
    std::string prefix;  // what every path the pattern matches begins with
    SandboxServer::Handler handler;
};

// The literal text a pattern's every match begins with ("" when none is sure): a path without it is refused
// before the expression runs.
std::string literalPrefix(const std::string& pattern) {
    // An alternative outside parentheses ("a|b") may begin otherwise.
    int depth = 0;
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') ++i;
        else if (inClass)
            inClass = c != ']';
        else if (c == '[')
            inClass = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '|' && depth == 0)
            return "";
    }
    static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}";
    size_t length = 0;
    while (length < pattern.size() && kSpecial.find(pattern[length]) == std::string_view::npos) ++length;
    // A character that may be absent ("ab?", "ab*", "ab{0,1}") is not part of it.
    if (length > 0 && length < pattern.size() &&
        std::string_view("?*{").find(pattern[length]) != std::string_view::npos)
        --length;
    return pattern.substr(0, length);
}

std::string httpDate(fs::file_time_type time) {
    auto system = std::chrono::time_point_cast<std::chrono::seconds>(time - fs::file_time_type::clock::now() +
                                                                     std::chrono::system_clock::now());
    std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

// The gzip form of `body`, made with a deflate stream this thread keeps: setting one up and tearing it down for
// every reply (as the library does) costs more than compressing a few kilobytes.
std::optional<std::string> gzipOf(const std::string& body) {
    struct Stream {
        z_stream z{};
        bool ready = false;
        Stream() {
            ready = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        }
        ~Stream() {
            if (ready) deflateEnd(&z);
        }
    };
    thread_local Stream stream;
    if (!stream.ready || deflateReset(&stream.z) != Z_OK) return std::nullopt;
    std::string out(deflateBound(&stream.z, static_cast<uLong>(body.size())), '\0');
    stream.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.z.avail_in = static_cast<uInt>(body.size());
    stream.z.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END) return std::nullopt;
    out.resize(out.size() - stream.z.avail_out);
    return out;
}

// The gzip forms of the bodies served so far, by their content: a back end's replies repeat (the records of the
// numbers of a large account are copies of a few), and compressing each again would cost more than the rest of
// its answer. Bodies are hashed outside the lock and compared outside it too.
class GzipCache {
public:
    std::shared_ptr<const std::string> packed(const std::string& body) {
        if (body.size() > kLargestBody) return pack(body);
        const size_t hash = std::hash<std::string>{}(body);
        std::vector<std::shared_ptr<const Entry>> candidates;
        {
            std::lock_guard lock(mutex_);
            auto [first, last] = entries_.equal_range(hash);
            for (auto it = first; it != last; ++it) candidates.push_back(it->second);
        }
        for (auto& entry : candidates)
            if (entry->body == body) return entry->packed;
        auto made = pack(body);
        if (!made) return nullptr;
        auto entry = std::make_shared<const Entry>(Entry{body, made});
        std::lock_guard lock(mutex_);
        if (bytes_ + body.size() + made->size() > kMostBytes) {
            entries_.clear();
            bytes_ = 0;
        }
        bytes_ += body.size() + made->size();
        entries_.emplace(hash, std::move(entry));
        return made;
    }

private:
    static constexpr size_t kLargestBody = 1024 * 1024;
    static constexpr size_t kMostBytes = 64 * 1024 * 1024;
    struct Entry {
        std::string body;
        std::shared_ptr<const std::string> packed;
    };

    static std::shared_ptr<const std::string> pack(const std::string& body) {
        auto made = gzipOf(body);
        return made ? std::make_shared<const std::string>(std::move(*made)) : nullptr;
    }

    std::mutex mutex_;
    std::unordered_multimap<size_t, std::shared_ptr<const Entry>> entries_;
    size_t bytes_ = 0;
};

// Waits until the stop event `event` is readable (answers 1) or `wait` is over (0); no time: answers at once.
int stopWaits(int event, const timespec* wait) {
    pollfd stop{event, POLLIN, 0};
    const timespec now{0, 0};
    return ::ppoll(&stop, 1, wait ? wait : &now, nullptr);
}

// A file that lines are appended to, each with a write of its own (whole: appends are not mixed), closed when the
// last writer lets go of it.
class LogFile {
public:
    explicit LogFile(int descriptor) : descriptor_(descriptor) {}
    ~LogFile() { ::close(descriptor_); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void append(std::string_view line) const {
        while (!line.empty()) {
            const ssize_t written = ::write(descriptor_, line.data(), line.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            line.remove_prefix(static_cast<size_t>(written));
        }
    }

private:
    const int descriptor_;
};

// The content types the library itself would compress.
bool isCompressible(const std::string& contentType) {
    auto type = contentType.substr(0, contentType.find(';'));
    return (type.rfind("text/", 0) == 0 && type != "text/event-stream") || type == "image/svg+xml" ||
           type == "application/javascript" || type == "application/json" || type == "application/xml" ||
           type == "application/xhtml+xml";
}

}  // namespace

struct SandboxServer::State {
    std::unique_ptr<httplib::Server> server;  // an httplib::SSLServer once given a certificate
    bool secure = false;
    std::string publicBase;  // the address clients reach this server at, when not its own (a proxy in front)
    std::thread thread;
    int port = 0;
    std::string host;
    int listenSocket = -1;

    mutable std::mutex mutex;
    // Answers held back wait on their own lock, so that a hundred of them waking together do not queue for the
    // one above (nor for the log's).
    mutable std::mutex stopMutex;
    std::condition_variable stopWake;
    bool stopping = false;
    std::set<std::string> heldPaths;  // under stopMutex, as what follows
    size_t held = 0;
    std::mutex logMutex;
    std::map<std::pair<std::string, std::string>, Script> scripts;
    // Replaced whole when a route is added: a request matches its path against the list it took, outside the lock.
    std::shared_ptr<const std::vector<Route>> routes = std::make_shared<const std::vector<Route>>();
    std::optional<fs::path> fileFolder;
    std::function<void(const std::string&, SandboxReply&)> fileFilter;
    std::vector<SandboxRequest> recorded;
    bool recording = true;
    double requestDelay = 0;
    size_t threadsAtStart = kFirstServerThreads;
    time_t keepAliveSeconds = 1;
    int stopEvent = -1;                         // readable once stop() is called (see keep_alive above); while running
    std::shared_ptr<const LogFile> requestLog;  // under logMutex
    GzipCache gzipCache;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    std::string address() const {
        std::lock_guard lock(mutex);
        if (!publicBase.empty()) return publicBase;
        return std::string(secure ? "https://" : "http://") +
               (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    }

    // Sets up `replacement` (a plain or a secure server) with the sandbox's threads, options and routes.
    void install(std::unique_ptr<httplib::Server> replacement);

    double secondsSinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    // The line goes to the file in one write of its own, outside the lock: hundreds of answers leave together, and
    // each waiting for the others' writes would hold them back.
    void logAnswer(const SandboxRequest& request, int status) {
        std::shared_ptr<const LogFile> log;
        {
            std::lock_guard lock(logMutex);
            log = requestLog;
        }
        if (!log) return;
        char times[64];
        const int timesLength =
            std::snprintf(times, sizeof times, "%.3f\t%.3f\t", request.receivedAt * 1000, secondsSinceStart() * 1000);
        std::string line(times, static_cast<size_t>(std::clamp(timesLength, 0, static_cast<int>(sizeof times) - 1)));
        line.reserve(line.size() + request.method.size() + request.target.size() + 16);
        // As the format's "%s" writes them: up to a first zero byte.
        line.append(request.method.c_str()).append("\t").append(request.target.c_str()).append("\t");
        line.append(std::to_string(status)).append("\n");
        log->append(line);
    }

    std::optional<SandboxReply> scriptedReply(const SandboxRequest& request) {
        std::lock_guard lock(mutex);
        for (auto key :
             {std::make_pair(request.method, request.path), std::make_pair(std::string("*"), request.path)}) {
            auto found = scripts.find(key);
            if (found == scripts.end()) continue;
            Script& script = found->second;
            if (!script.once.empty()) {
                SandboxReply reply = std::move(script.once.front());
                script.once.pop_front();
                return reply;
            }
            if (script.always) return script.always;
        }
        return std::nullopt;
    }

    std::optional<SandboxReply> routedReply(SandboxRequest& request) {
        std::shared_ptr<const std::vector<Route>> list;
        {
            std::lock_guard lock(mutex);
            list = routes;
        }
        for (auto& route : *list) {
            if (route.method != "*" && route.method != request.method) continue;
            if (request.path.compare(0, route.prefix.size(), route.prefix) != 0) continue;
            std::smatch match;
            if (!std::regex_match(request.path, match, route.pattern)) continue;
            request.pathMatches.assign(match.begin(), match.end());
            return route.handler(request);
        }
        return std::nullopt;
    }

    static constexpr const char* kDefaultBase = "http://127.0.0.1:8642";

    std::optional<SandboxReply> fileReply(const SandboxRequest& request) {
        if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
        std::optional<fs::path> folder;
        std::function<void(const std::string&, SandboxReply&)> filter;
        {
            std::lock_guard lock(mutex);
            folder = fileFolder;
            filter = fileFilter;
        }
        if (!folder) return std::nullopt;
        fs::path relative = fs::path(request.path).relative_path().lexically_normal();
        if (relative.empty() || *relative.begin() == "..") return std::nullopt;
        for (auto& part : relative)
            if (part == "..") return std::nullopt;
        std::error_code error;
        fs::path base = fs::canonical(*folder, error);
        if (error) return std::nullopt;
        fs::path file = fs::weakly_canonical(base / relative, error);
        if (error || !fs::is_regular_file(file, error)) return std::nullopt;
        auto inside = file.lexically_relative(base);
        if (inside.empty() || *inside.begin() == "..") return std::nullopt;  // a link pointing outside
        auto bytes = platform::readFile(file);
        if (!bytes) return std::nullopt;
        const std::string type = contentTypeForFile(file);
        // The demo files name the sandbox at its default address; on another port they name this server.
        if (type.rfind("text/", 0) == 0 || type.find("xml") != std::string::npos || type == "application/json") {
            const std::string self = address();
            if (self != kDefaultBase)
                for (size_t at = bytes->find(kDefaultBase); at != std::string::npos;
                     at = bytes->find(kDefaultBase, at + self.size()))
                    bytes->replace(at, std::char_traits<char>::length(kDefaultBase), self);
        }
        SandboxReply reply = SandboxReply::text(std::move(*bytes));
        reply.contentType = type;
        reply.headers.emplace_back("Last-Modified", httpDate(fs::last_write_time(file, error)));
        if (filter) filter(request.path, reply);
        return reply;
    }

    // Waits while answers to `path` are held. Answers whether the server still runs.
    bool waitWhileHeld(const std::string& path) {
        std::unique_lock lock(stopMutex);
        if (!heldPaths.count(path)) return !stopping;
        ++held;
        stopWake.wait(lock, [&] { return stopping || !heldPaths.count(path); });
        --held;
        return !stopping;
    }

    // Waits `seconds` of real time, or less when the server stops. Answers whether the server still runs.
    bool pause(double seconds) { return pauseUntil(std::chrono::steady_clock::now() + steadyDuration(seconds)); }
    static std::chrono::steady_clock::duration steadyDuration(double seconds) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    bool pauseUntil(std::chrono::steady_clock::time_point until) {
        // Hundreds of answers wait at once: each on the stop event by itself, rather than all on one condition
        // whose lock each would take again as its time comes.
        // A wait that runs out has seen no stop: the answer goes without a further look.
        if (stopEvent >= 0) {
            for (bool waited = false;;) {
                const auto left = until - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero())
                    return waited || stopWaits(stopEvent, nullptr) == 0;
                const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), nanoseconds % 1000000000};
                const int ready = stopWaits(stopEvent, &wait);
                if (ready > 0) return false;
                if (ready < 0 && errno != EINTR) break;
                waited = ready == 0;
            }
        }
        std::unique_lock lock(stopMutex);
        stopWake.wait_until(lock, until, [this] { return stopping; });
        return !stopping;
    }

    // The library answers a client that accepts brotli with brotli at its highest quality, which costs a reply
    // of a few kilobytes more time than a network's round trip; production servers answer with gzip, and so does
    // the sandbox. The request (the library's own object, recorded above as it came) is told so before the
    // library picks the reply's encoding.
    static void offerGzipOnly(httplib::Request& in) {
        for (auto& [name, value] : in.headers) {
            if (!platform::text::equalsIgnoringCase(name, "Accept-Encoding")) continue;
            std::string kept;
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = std::min(value.find(',', start), value.size());
                auto coding = platform::text::trimmed(std::string_view(value).substr(start, comma - start));
                bool brotli = platform::text::equalsIgnoringCase(coding.substr(0, coding.find(';')), "br");
                if (!coding.empty() && !brotli) kept += (kept.empty() ? "" : ", ") + coding;
                start = comma + 1;
            }
            value = kept;
        }
    }

    void handle(const httplib::Request& in, httplib::Response& out, std::string body,
                std::vector<SandboxRequest::Part> parts = {}) {
        SandboxRequest request;
        request.method = in.method;
        request.path = in.path;
        request.target = in.target;
        if (auto mark = in.target.find('?'); mark != std::string::npos) request.query = in.target.substr(mark + 1);
        for (auto& [name, value] : in.headers)
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                request.headers.emplace_back(name, value);
        request.body = std::move(body);
        request.parts = std::move(parts);
        const auto received = std::chrono::steady_clock::now();
        request.receivedAt = std::chrono::duration<double>(received - started).count();
        offerGzipOnly(const_cast<httplib::Request&>(in));
        double delay = 0;
        {
            std::lock_guard lock(mutex);
            if (recording) recorded.push_back(request);
            delay = requestDelay;
        }

        std::optional<SandboxReply> reply = scriptedReply(request);
        if (!reply) reply = routedReply(request);
        if (!reply) reply = fileReply(request);
        if (!reply) reply = SandboxReply::text("not found", 404);

        std::string contentType = reply->contentType;
        for (auto& [name, value] : reply->headers)
            if (platform::text::equalsIgnoringCase(name, "Content-Type")) contentType = value;
        std::shared_ptr<const std::string> packed;  // the body compressed, when it goes out so
        if (!reply->gzip && reply->trickle <= 0 && !reply->body.empty() && in.method != "HEAD" &&
            !in.has_header("Range") && in.get_header_value("Accept-Encoding").find("gzip") != std::string::npos &&
            isCompressible(contentType)) {
            packed = gzipCache.packed(reply->body);
            if (packed) reply->gzip = true;
        }
        if (!waitWhileHeld(request.path)) {
            out.status = 503;
            logAnswer(request, out.status);
            return;
        }
        // The delay is a network's round trip: counted from the request's arrival, the time spent making the reply
        // (compressed above) inside it.
        delay += reply->delay;
        if (delay > 0 && !pauseUntil(received + steadyDuration(delay))) {
            out.status = 503;
            logAnswer(request, out.status);
            return;
        }
        out.status = reply->status;
        logAnswer(request, out.status);
        for (auto& [name, value] : reply->headers)
            if (!platform::text::equalsIgnoringCase(name, "Content-Type")) out.headers.emplace(name, value);
        if (!reply->gzip && reply->trickle <= 0) {
            out.set_content(std::move(reply->body), contentType.c_str());
            return;
        }
        // Served through a provider: the library then neither compresses the body again nor sends it at once.
        if (reply->gzip) out.set_header("Content-Encoding", "gzip");
        auto content = packed ? std::move(packed) : std::make_shared<const std::string>(std::move(reply->body));
        const double trickle = reply->trickle;
        out.set_content_provider(content->size(), contentType,
                                 [this, content, trickle](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (trickle <= 0) return sink.write(content->data() + offset, length);
                                     if (!sink.write(content->data() + offset, 1)) return false;
                                     return pause(trickle);
                                 });
    }
};

SandboxServer::SandboxServer() : state_(std::make_shared<State>()) {
    state_->install(std::make_unique<httplib::Server>());
}

void SandboxServer::State::install(std::unique_ptr<httplib::Server> replacement) {
    server = std::move(replacement);
    auto* state = this;
    state->server->new_task_queue = [state] { return new GrowingThreadPool(state->threadsAtStart, state->stopEvent); };
    state->server->set_keep_alive_timeout(state->keepAliveSeconds);
    // The library closes a kept-alive connection after its fifth request; a back end's web server keeps serving
    // it (hundreds of requests), so a client's sixth request does not pay for a new connection.
    state->server->set_keep_alive_max_count(kKeptAliveRequests);
    // Without it a reply on a kept-alive connection waits for the client's delayed acknowledgement (~40 ms).
    state->server->set_tcp_nodelay(true);
    // Reusing the address lets a restarted sandbox listen at once; the library's default also sets SO_REUSEPORT,
    // which would let a second sandbox listen on the same port and take half of the first one's connections.
    state->server->set_socket_options([state](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        state->listenSocket = socket;
    });
    auto plain = [state](const httplib::Request& in, httplib::Response& out) { state->handle(in, out, in.body); };
    // Bodies are read raw (multipart uploads included) so that the recorder keeps them as sent.
    auto withBody = [state](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& reader) {
        std::string body;
        if (in.is_multipart_form_data()) {
            std::vector<SandboxRequest::Part> parts;
            reader(
                [&](const httplib::MultipartFormData& header) {
                    parts.push_back({header.name, header.filename, header.content_type, ""});
                    return true;
                },
                [&](const char* data, size_t length) {
                    parts.back().content.append(data, length);
                    return true;
                });
            state->handle(in, out, "", std::move(parts));
            return;
        }
        reader([&](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        state->handle(in, out, std::move(body));
    };
    state->server->Get(".*", plain);
    state->server->Delete(".*", plain);
    state->server->Options(".*", plain);
    state->server->Post(".*", withBody);
    state->server->Put(".*", withBody);
    state->server->Patch(".*", withBody);
}

bool SandboxServer::useCertificate(const fs::path& certificateFile, const fs::path& keyFile) {
    if (isRunning()) return false;
    auto secure = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
    if (!secure->is_valid()) return false;
    state_->install(std::move(secure));
    std::lock_guard lock(state_->mutex);
    state_->secure = true;
    return true;
}

void SandboxServer::setPublicBase(const std::string& base) {
    std::lock_guard lock(state_->mutex);
    state_->publicBase = base;
    while (!state_->publicBase.empty() && state_->publicBase.back() == '/') state_->publicBase.pop_back();
}

SandboxServer::~SandboxServer() { stop(); }

void SandboxServer::setThreadsAtStart(size_t count) {
    std::lock_guard lock(state_->mutex);
    state_->threadsAtStart = std::clamp<size_t>(count, 1, kMostServerThreads);
}

void SandboxServer::setKeepAliveTime(int seconds) {
    std::lock_guard lock(state_->mutex);
    state_->keepAliveSeconds = std::clamp(seconds, 1, 3600);
    state_->server->set_keep_alive_timeout(state_->keepAliveSeconds);
}

void SandboxServer::setRecordingRequests(bool record) {
    std::lock_guard lock(state_->mutex);
    state_->recording = record;
    if (!record) state_->recorded.clear();
}

void SandboxServer::setRequestDelay(double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->requestDelay = std::max(0.0, seconds);
}

bool SandboxServer::setRequestLog(const fs::path& file) {
    std::shared_ptr<const LogFile> opened;
    if (!file.empty()) {
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (descriptor >= 0) opened = std::make_shared<const LogFile>(descriptor);
    }
    std::lock_guard lock(state_->logMutex);
    state_->requestLog = opened;
    return file.empty() || opened;
}

bool SandboxServer::start(int port, const std::string& host) {
    if (isRunning()) return true;
    {
        std::lock_guard lock(state_->stopMutex);
        state_->stopping = false;
    }
    int bound =
        port == 0 ? state_->server->bind_to_any_port(host) : (state_->server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return false;
    // The library listens with a backlog of 5; a burst of parallel connections needs more (Linux lets a
    // listening socket change its backlog by calling listen again).
    if (state_->listenSocket >= 0) ::listen(state_->listenSocket, SOMAXCONN);
    {
        std::lock_guard lock(state_->mutex);
        state_->port = bound;
        state_->host = host;
    }
    state_->stopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state_->stopEvent >= 0) {
        std::lock_guard lock(stopEventsMutex);
        stopEventByPort[bound] = state_->stopEvent;
    }
    auto* state = state_.get();
    state_->thread = std::thread([state] { state->server->listen_after_bind(); });
    // The socket already listens; wait until the accept loop runs so that stop() cannot race it.
    for (int wait = 0; wait < 5000 && !state_->server->is_running(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void SandboxServer::holdReplies(const std::string& path) {
    std::lock_guard lock(state_->stopMutex);
    state_->heldPaths.insert(path);
}

void SandboxServer::releaseReplies(const std::string& path) {
    {
        std::lock_guard lock(state_->stopMutex);
        state_->heldPaths.erase(path);
    }
    state_->stopWake.notify_all();
}

size_t SandboxServer::heldCount() const {
    std::lock_guard lock(state_->stopMutex);
    return state_->held;
}

void SandboxServer::stop() {
    if (!state_->thread.joinable()) return;
    {
        std::lock_guard lock(state_->stopMutex);
        state_->stopping = true;
    }
    state_->stopWake.notify_all();
    if (state_->stopEvent >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(state_->stopEvent, &one, sizeof one);
    }
    state_->server->stop();
    state_->thread.join();
    if (state_->stopEvent >= 0) {
        {
            std::lock_guard lock(stopEventsMutex);
            if (auto found = stopEventByPort.find(state_->port);
                found != stopEventByPort.end() && found->second == state_->stopEvent)
                stopEventByPort.erase(found);
        }
        ::close(std::exchange(state_->stopEvent, -1));
    }
}

bool SandboxServer::isRunning() const { return state_->thread.joinable() && state_->server->is_running(); }

int SandboxServer::port() const { return state_->port; }

std::string SandboxServer::baseURL() const { return state_->address(); }

std::string SandboxServer::url(std::string_view path) const { return baseURL() + std::string(path); }

void SandboxServer::script(const std::string& method, const std::string& path, SandboxReply reply) {
    std::lock_guard lock(state_->mutex);
    Script& script = state_->scripts[{method, path}];
    if (reply.once) script.once.push_back(std::move(reply));
    else
        script.always = std::move(reply);
}

void SandboxServer::clearScripts() {
    std::lock_guard lock(state_->mutex);
    state_->scripts.clear();
}

void SandboxServer::addRoute(const std::string& method, const std::string& pathPattern, Handler handler) {
    Route route{method, std::regex(pathPattern, std::regex::ECMAScript), literalPrefix(pathPattern),
                std::move(handler)};
    std::lock_guard lock(state_->mutex);
    auto list = std::make_shared<std::vector<Route>>(*state_->routes);
    list->push_back(std::move(route));
    state_->routes = std::move(list);
}

void SandboxServer::serveFiles(const fs::path& folder) {
    std::lock_guard lock(state_->mutex);
    state_->fileFolder = folder;
}

void SandboxServer::setFileReplyFilter(std::function<void(const std::string& path, SandboxReply& reply)> filter) {
    std::lock_guard lock(state_->mutex);
    state_->fileFilter = std::move(filter);
}

bool SandboxServer::loadRoutes(const fs::path& routesFile, std::string* error) {
    auto bytes = platform::readFile(routesFile);
    if (!bytes) {
        if (error) *error = "cannot read " + routesFile.string();
        return false;
    }
    platform::Value document = platform::Value::parse(*bytes, nullptr, false);
    const platform::Value* routes = values::array(document, "routes");
    if (!routes) {
        if (error) *error = routesFile.string() + " holds no \"routes\" list";
        return false;
    }
    std::string folder = routesFile.parent_path().string();
    for (auto& entry : *routes) {
        auto path = values::string(entry, "path");
        if (!path) continue;
        script(values::string(entry, "method").value_or("GET"), *path, SandboxReply::fromValue(entry, folder));
    }
    return true;
}

std::vector<SandboxRequest> SandboxServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->recorded;
}

std::vector<SandboxRequest> SandboxServer::requestsTo(const std::string& method, const std::string& path) const {
    std::vector<SandboxRequest> found;
    std::lock_guard lock(state_->mutex);
    for (auto& request : state_->recorded)
        if (request.method == method && request.path == path) found.push_back(request);
    return found;
}

size_t SandboxServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->recorded.size();
}

void SandboxServer::clearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->recorded.clear();
}

std::string contentTypeForFile(const fs::path& path) {
    static const std::map<std::string, std::string> kTypes = {
        {".json", "application/json"}, {".xml", "application/xml"}, {".txt", "text/plain"},
        {".html", "text/html"},        {".htm", "text/html"},       {".css", "text/css"},
        {".js", "text/javascript"},    {".png", "image/png"},       {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},       {".plist", "application/x-plist"},
        {".pdf", "application/pdf"},   {".svg", "image/svg+xml"},   {".rss", "application/rss+xml"},
    };
    auto found = kTypes.find(platform::text::lowercased(path.extension().string()));
    return found == kTypes.end() ? "application/octet-stream" : found->second;
}

}  // namespace sandbox
