// selfservice-operator: the operator's self-service REST interface over the demo accounts, for running the
// application against.
//
//   selfservice-operator [--host ADDRESS] [--port N] [--demo FOLDER]
//
// FOLDER (default: the source tree's sandbox/demo) holds accounts.json, numbers/<number>.json and faults.json.
// The server runs until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"

namespace {

// The handler only sets this flag. The loop in main reads it, so the server is stopped from
// ordinary code and not from inside a signal handler, where few calls are allowed.
volatile std::sig_atomic_t interrupted = 0;
void onSignal(int) { interrupted = 1; }

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string demo;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Every option takes a value, so a name standing last fails the parse even when it is a
        // known one.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (argument == "--host") {
            options.host = value;
        } else if (argument == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            // A character left after the digits, as in "80x", fails here. A number too large for
            // long comes back from strtol as the largest long and fails the range test.
            if (*end || port < 0 || port > 65535) return false;
            options.port = static_cast<int>(port);
        } else if (argument == "--demo") {
            options.demo = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--host ADDRESS] [--port N] [--demo FOLDER]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        options.demo.empty() ? sandbox::OperatorBackEnd::defaultDemoFolder() : std::filesystem::path(options.demo);
    auto backEnd = sandbox::OperatorBackEnd::create(folder);
    if (!backEnd) {
        std::fprintf(stderr, "cannot read the demo accounts in %s\n", folder.c_str());
        return 1;
    }
    sandbox::SandboxServer server;
    // Installed before start, so the interface is already in place when the first request arrives.
    backEnd->installOn(server);
    if (!server.start(options.port, options.host)) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    std::printf("operator back end for \"%s\" listening on %s/\n", backEnd->countryCode().c_str(),
                server.baseURL().c_str());
    // Into a pipe or a file stdout is block-buffered, and the process now waits, so without the
    // flush a script waiting for this line would not see it.
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!interrupted) pause();
    server.stop();
    return 0;
}
