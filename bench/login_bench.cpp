// R1: log-in of an owner with many numbers against the sandbox, every request delayed by a round trip, from the
// authenticate request to the end of the last number's chain, against the network's critical path measured in
// the same run: six requests made one after the other through the same HTTP stack to the same delayed server
// (authenticate, all subscriptions, then each number's four steps).
//
//   bench_login_bench [--runs N] [--delay-ms MS] [--request-log FILE]
//
// Prints, for 20 and 50 numbers, the medians and their ratio (goals 1.15x and 1.3x), and the main thread's CPU
// time per reply of a 20-number log-in without delay (goal below 0.5 ms). Runs are interleaved.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchDemo.h"
#include "bench/BenchTiming.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSession.h"
#include "platform/store/ManagedObjectContext.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"

namespace fs = std::filesystem;
using benchtiming::nowMilliseconds;
using platform::Value;

namespace {

using benchdemo::kOwner;
using benchdemo::kPassword;
using benchdemo::newFolder;
using benchdemo::Server;
constexpr int kCriticalRoundTrips = 6;

// Six requests one after the other, each sent when the previous answer is in.
double criticalPath(Server& s) {
    auto client = platform::HttpClient::shared();
    double start = nowMilliseconds();
    int done = 0;
    std::function<void()> next = [&] {
        client->send(platform::HttpRequest(s.server.url("/bench/round-trip")),
                     [&](const platform::HttpResponse&, const std::optional<platform::HttpError>&) {
                         if (++done < kCriticalRoundTrips) next();
                     });
    };
    next();
    platform::RunLoop::main().runUntil([&] { return done == kCriticalRoundTrips; }, 30);
    return nowMilliseconds() - start;
}

struct LogIn {
    double wallMilliseconds = 0;
    double mainThreadMilliseconds = 0;
    std::size_t replies = 0;
    bool complete = false;
};

// A first log-in in a new data home, as a new user of the application makes it.
LogIn logIn(Server& s, int numbers) {
    auto home = newFolder("login-bench-home");
    platform::SharedInstances::resetAll();
    platform::RunLoop::main().reset();
    platform::Paths::setHome(home);
    platform::UserDefaults::standard()->registerDefaults(
        Value{{"MAIN_URL", s.server.baseURL() + "/"}, {"COUNTRY_CODE", "dk"}});
    DataLayerHost::setCurrent(std::make_shared<DataLayerHost>());
    auto storage = DataStorage::sharedInstance();
    auto configuration = std::dynamic_pointer_cast<Configuration>(
        storage->managedObjectContext()->insertNewObject(Configuration::kEntityName));
    configuration->setConfigurations(Value{{"allowLogon_iOS", true}});
    storage->cachedData()->setConfiguration(configuration);
    storage->saveContext();
    int ended = 0;
    auto receiver = std::make_shared<int>(0);
    storage->setReciver(receiver, [&](const Value&, DataStorage::ReceiverCall why) {
        if (why == DataStorage::ReceiverCall::ChainEnded) ++ended;
    });
    s.server.clearRequests();

    LogIn result;
    double start = nowMilliseconds(), cpu = benchtiming::threadCPUMilliseconds();
    storage->authenticateUser(kOwner, kPassword, true, false);
    result.complete = platform::RunLoop::main().runUntil([&] { return ended >= numbers; }, 60);
    result.wallMilliseconds = nowMilliseconds() - start;
    result.mainThreadMilliseconds = benchtiming::threadCPUMilliseconds() - cpu;
    result.replies = s.server.requestCount();
    platform::RunLoop::main().runUntil(
        [] { return platform::NetworkSession::shared()->activeTransferCount() == 0; }, 10);
    platform::SharedInstances::resetAll();
    platform::RunLoop::main().reset();
    fs::remove_all(home);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    double delay = 20;
    std::string requestLog;  // the sandbox's request log, for a look at where the time goes
    for (int i = 1; i + 1 < argc; ++i) {
        std::string option = argv[i];
        if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--delay-ms") delay = std::atof(argv[i + 1]);
        if (option == "--request-log") requestLog = argv[i + 1];
    }
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    bool met = true;
    bool complete = true;

    for (auto [numbers, goal] : {std::pair{20, 1.15}, std::pair{50, 1.3}}) {
        Server server(numbers);
        server.server.setRequestDelay(delay / 1000.0);
        if (!requestLog.empty()) server.server.setRequestLog(requestLog + "." + std::to_string(numbers));
        logIn(server, numbers);  // the first run warms the process (libraries, allocator, connections)
        std::vector<double> subject, baseline;
        for (int run = 0; run < runs; ++run) {
            if (run % 2) baseline.push_back(criticalPath(server));
            auto result = logIn(server, numbers);
            complete = complete && result.complete;
            subject.push_back(result.wallMilliseconds);
            if (run % 2 == 0) baseline.push_back(criticalPath(server));
        }
        met = benchtiming::reportRatio("R1", "log-in, " + std::to_string(numbers) + " numbers, " +
                                                 std::to_string(static_cast<int>(delay)) + " ms per request",
                                       subject, baseline, goal) && met;
    }

    Server server(20);
    std::vector<double> perReply;
    logIn(server, 20);
    for (int run = 0; run < runs; ++run) {
        auto result = logIn(server, 20);
        complete = complete && result.complete;
        perReply.push_back(result.mainThreadMilliseconds / static_cast<double>(std::max<std::size_t>(1, result.replies)));
    }
    met = benchtiming::reportLimit("R1", "main-thread CPU per reply, 20 numbers, 0 ms", benchtiming::median(perReply),
                                   0.5, "ms") && met;
    if (!complete) std::printf("R1  some log-ins did not complete\n");
    return met && complete ? 0 : 1;
}
