// selfservice-sandbox: the local back end the application and its tests talk to.
//
//   selfservice-sandbox [--host ADDRESS] [--port N] [--demo FOLDER] [--root FOLDER] [--delay-ms N] [--request-log FILE]
//                       [--owner-numbers N] [--certificate FILE --key FILE] [--public-base URL]
//                       [--keep-alive-s N]
//
// It serves the operator's self-service REST interface over the demo accounts of the --demo folder (default: the
// source tree's sandbox/demo; see README "Sandbox back end"). The --root FOLDER may add "routes.json" with scripted
// replies
//   {"routes": [{"method": "GET", "path": "/config.xml", "status": 200, "contentType": "application/xml",
//                "headers": {"Last-Modified": "..."}, "body": "..." | {...} , "bodyFile": "config.xml",
//                "delay": 0.5, "once": false, "repeat": 1, "gzip": false, "trickle": 0}]}
// and a folder "files" whose contents are served by path. For hostile-server runs a route may repeat its body
// ("repeat": N), send it gzip-compressed whatever the client asked ("gzip": true, compressed after "repeat": a
// small file that inflates to gigabytes), or trickle it one byte every "trickle" seconds. The server runs
// until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "sandbox/operator/FeedbackBackEnd.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "sandbox/server/SpeedTestRoutes.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void onSignal(int) { interrupted = 1; }

struct Options {
    bool help = false;
    std::string host = "127.0.0.1";
    int port = 8642;  // the port the brands' default addresses name
    std::string root;
    std::string demo;
    double delayMilliseconds = 0;
    std::string requestLog;
    int ownerNumbers = 0;
    std::string certificate, key;  // PEM files: https instead of http
    std::string publicBase;
    int keepAliveSeconds = 1;
};

// The owner that --owner-numbers adds (its numbers are 4529100001 and on).
constexpr const char* kLargeOwner = "4529000000";
constexpr const char* kLargeOwnerPassword = "bench-owner";
constexpr const char* kLargeOwnerAccount = "B-1";
constexpr long long kLargeOwnerFirstNumber = 4529100001;
constexpr int kMostOwnerNumbers = 99999;

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* value = nullptr;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--host" && (value = next())) {
            options.host = value;
        } else if (argument == "--port" && (value = next())) {
            char* end = nullptr;
            long port = std::strtol(value, &end, 10);
            if (*end || port < 0 || port > 65535) return false;
            options.port = static_cast<int>(port);
        } else if (argument == "--root" && (value = next())) {
            options.root = value;
        } else if (argument == "--demo" && (value = next())) {
            options.demo = value;
        } else if (argument == "--delay-ms" && (value = next())) {
            char* end = nullptr;
            double delay = std::strtod(value, &end);
            if (*end || !(delay >= 0) || delay > 60000) return false;
            options.delayMilliseconds = delay;
        } else if (argument == "--request-log" && (value = next())) {
            options.requestLog = value;
        } else if (argument == "--owner-numbers" && (value = next())) {
            char* end = nullptr;
            long count = std::strtol(value, &end, 10);
            if (*end || count < 1 || count > kMostOwnerNumbers) return false;
            options.ownerNumbers = static_cast<int>(count);
        } else if (argument == "--certificate" && (value = next())) {
            options.certificate = value;
        } else if (argument == "--key" && (value = next())) {
            options.key = value;
        } else if (argument == "--keep-alive-s" && (value = next())) {
            char* end = nullptr;
            long seconds = std::strtol(value, &end, 10);
            if (*end || seconds < 1 || seconds > 3600) return false;
            options.keepAliveSeconds = static_cast<int>(seconds);
        } else if (argument == "--public-base" && (value = next())) {
            options.publicBase = value;
            if (options.publicBase.rfind("http://", 0) != 0 && options.publicBase.rfind("https://", 0) != 0)
                return false;
        } else {
            return false;
        }
    }
    return options.certificate.empty() == options.key.empty();
}

}  // namespace

static void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--host ADDRESS] [--port N] [--demo FOLDER] [--root FOLDER] [--delay-ms N]\n"
                 "          [--request-log FILE] [--owner-numbers N] [--certificate FILE --key FILE]\n"
                 "          [--public-base URL] [--keep-alive-s N]\n"
                 "\n"
                 "The operator's self-service back end for demonstrations and tests, with the demo accounts.\n"
                 "  --host ADDRESS  address to listen on; default 127.0.0.1\n"
                 "  --port N        port to listen on (0: a free one); default 8642, the brands' address\n"
                 "  --demo FOLDER   demo accounts and files; default the source tree's sandbox/demo\n"
                 "  --root FOLDER   scripted replies (routes.json) and further files (files/) to serve\n"
                 "  --delay-ms N    wait N milliseconds before every answer (a network's round trip)\n"
                 "  --request-log FILE  append a line per request: ms received, ms answered, method, target, status\n"
                 "  --owner-numbers N   add the owner %s (password %s) of N numbers, %lld and on, each\n"
                 "                  with the records of the demo numbers in turn (1 to %d)\n"
                 "  --certificate FILE --key FILE\n"
                 "                  serve https with this certificate (PEM, the chain after it) and private key\n"
                 "  --public-base URL   the address clients reach the sandbox at when a proxy in front of it\n"
                 "                  forwards to it: what the served files name instead of the sandbox's own\n"
                 "  --keep-alive-s N    keep an idle connection open N seconds (1 to 3600) for its next request;\n"
                 "                  default 1 (a proxy in front keeps its connections longer)\n"
                 "  --help          this text\n"
                 "It prints \"listening on http://HOST:PORT\" once it listens and runs until interrupted.\n",
                 program, kLargeOwner, kLargeOwnerPassword, kLargeOwnerFirstNumber, kMostOwnerNumbers);
}

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        printUsage(stderr, argv[0]);
        return 2;
    }
    if (options.help) {
        printUsage(stdout, argv[0]);
        return 0;
    }

    sandbox::SandboxServer server;
    if (!options.certificate.empty() && !server.useCertificate(options.certificate, options.key)) {
        std::fprintf(stderr, "cannot use the certificate %s with the key %s\n", options.certificate.c_str(),
                     options.key.c_str());
        return 1;
    }
    if (!options.publicBase.empty()) server.setPublicBase(options.publicBase);
    const std::filesystem::path demo =
        options.demo.empty() ? sandbox::OperatorBackEnd::defaultDemoFolder() : std::filesystem::path(options.demo);
    auto backEnd = sandbox::OperatorBackEnd::create(demo);
    if (!backEnd) {
        std::fprintf(stderr, "cannot read the demo accounts in %s\n", demo.c_str());
        return 1;
    }
    if (options.ownerNumbers > 0 && !backEnd->addOwner(kLargeOwner, kLargeOwnerPassword, kLargeOwnerAccount,
                                                       kLargeOwnerFirstNumber, options.ownerNumbers)) {
        std::fprintf(stderr, "the demo folder %s has no numbers to give the owner\n", demo.c_str());
        return 1;
    }
    // The framework's module routes: issue reports, geocoding, the speed-test files and upload receiver. A fault
    // set for one of their paths changes its answer (a delay for a speed-test file or the upload holds a
    // measurement under way).
    auto fault = [backEnd](const std::string& path, sandbox::SandboxReply& reply) { backEnd->applyFault(path, reply); };
    sandbox::FeedbackBackEnd::installOn(server, fault);
    sandbox::SpeedTestRoutes speedTest;
    speedTest.faultFor = fault;
    speedTest.installOn(server);
    backEnd->installOn(server);
    // The brands' configuration and content files live beside the demo accounts; a fault set for a file's path
    // (a news feed) changes its answer too.
    if (std::filesystem::is_directory(demo / "files")) server.serveFiles(demo / "files");
    server.setFileReplyFilter(fault);

    std::filesystem::path root(options.root.empty() ? "." : options.root);
    if (!options.root.empty() && std::filesystem::exists(root / "routes.json")) {
        std::string error;
        if (!server.loadRoutes(root / "routes.json", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    if (!options.root.empty() && std::filesystem::is_directory(root / "files")) server.serveFiles(root / "files");

    // Every number of a large owner may have a request under way at once, each on a connection of its own.
    if (options.ownerNumbers > 0) server.setThreadsAtStart(16 + 2 * static_cast<size_t>(options.ownerNumbers));
    // Nothing here asks for the requests: only the request log keeps them.
    server.setRecordingRequests(false);
    server.setKeepAliveTime(options.keepAliveSeconds);
    server.setRequestDelay(options.delayMilliseconds / 1000.0);
    if (!options.requestLog.empty() && !server.setRequestLog(options.requestLog)) {
        std::fprintf(stderr, "cannot write the request log %s\n", options.requestLog.c_str());
        return 1;
    }
    if (!server.start(options.port, options.host)) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    // Its own address, where a proxy in front of it forwards to.
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::printf("listening on %s://%s:%d\n", options.certificate.empty() ? "http" : "https", host.c_str(),
                server.port());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!interrupted) pause();
    server.stop();
    return 0;
}
