#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/server/SandboxReply.h"
#include "sandbox/server/SandboxRequest.h"

namespace sandbox {

// The local stand-in for the operator's back end: an HTTP server on a background thread.
//
// A request is answered by the first of these that applies:
//   1. a scripted reply for its method and path (replies marked once first, in the order given; then the
//      route's standing reply),
//   2. a route handler whose method matches and whose pattern (ECMAScript, whole path) matches the path,
//   3. a file under the static folder (GET and HEAD),
//   4. 404.
// Every request is recorded, with the time it came. Delays are real time; stop() cuts them short. Replies go
// out without waiting to fill a packet (TCP_NODELAY), as a production server's do.
class SandboxServer {
public:
    using Handler = std::function<SandboxReply(const SandboxRequest&)>;

    SandboxServer();
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Listens on `host` (127.0.0.1 unless told) and `port` (0: any free port). Answers whether it listens.
    bool start(int port = 0, const std::string& host = "127.0.0.1");
    void stop();
    bool isRunning() const;
    int port() const;
    // "http://127.0.0.1:PORT" ("https://..." with a certificate; the public base when set) and that base followed
    // by `path`.
    std::string baseURL() const;
    std::string url(std::string_view path) const;

    // Serves https with the certificate (chain) and private key of these PEM files instead of plain http (before
    // start()). Answers whether both were read and match.
    bool useCertificate(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile);
    // The address clients reach this server at, when another server in front of it forwards to it: what baseURL()
    // answers and what the served files name.
    void setPublicBase(const std::string& base);

    // Scripted replies; method "*" stands for any method.
    void script(const std::string& method, const std::string& path, SandboxReply reply);
    void clearScripts();

    // Route handlers (the place of the operator's REST interface). Handlers run on server threads.
    void addRoute(const std::string& method, const std::string& pathPattern, Handler handler);

    // Files under `folder` are served by their path; names never leave the folder.
    void serveFiles(const std::filesystem::path& folder);
    // Changes a served file's answer before it leaves (a fault set for the file's path); runs on server threads.
    void setFileReplyFilter(std::function<void(const std::string& path, SandboxReply& reply)> filter);

    // Loads scripted replies from a routes file: {"routes": [{"method", "path", ...reply fields}]}, see
    // SandboxReply::fromValue. Answers whether the file was read; `error` says why not.
    bool loadRoutes(const std::filesystem::path& routesFile, std::string* error = nullptr);

    // The server threads made at start (before start(); a few unless set): more are made as connections need them,
    // and a client known to open many at once is served without waiting for them to be made.
    void setThreadsAtStart(size_t count);

    // How long a connection is kept open for the client's next request (1 s unless set; 1 s to an hour): a back
    // end behind a proxy keeps the proxy's connections longer. Stopping the server closes them at once.
    void setKeepAliveTime(int seconds);

    // A delay before every answer, whatever its path (added to a scripted reply's own delay): a network's
    // round trip for measurements. It counts from the request's arrival; a reply that takes longer to make is
    // sent once made.
    void setRequestDelay(double seconds);
    // Appends one line per answered request to `file` (none: no log): the milliseconds since the server started
    // at which it came and was answered, the method, the target and the status, separated by tabs.
    bool setRequestLog(const std::filesystem::path& file);

    // Answers to requests for `path` (any method), once made, wait until the path is released (or the server
    // stops): a test holds them to arrange what happens before they come. The requests are recorded as they arrive.
    void holdReplies(const std::string& path);
    void releaseReplies(const std::string& path);
    // The requests whose answers wait now.
    size_t heldCount() const;

    // Whether requests are kept for what follows (they are unless told otherwise): a server that runs for long
    // and is never asked keeps none.
    void setRecordingRequests(bool record);
    std::vector<SandboxRequest> requests() const;
    std::vector<SandboxRequest> requestsTo(const std::string& method, const std::string& path) const;
    size_t requestCount() const;
    void clearRequests();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A content type for a file name, by its extension ("application/octet-stream" when unknown).
std::string contentTypeForFile(const std::filesystem::path& path);

}  // namespace sandbox
