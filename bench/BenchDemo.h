#pragma once
// The sandbox's demo accounts with one more owner, of as many numbers as a benchmark asks for: each number's
// records are those of the demo numbers in turn.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Value.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"

namespace benchdemo {

constexpr const char* kOwner = "4529000000";
constexpr const char* kPassword = "bench-owner";

inline std::filesystem::path newFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

inline std::string numberOf(int i) {
    auto digits = std::to_string(i);
    return "45291" + std::string(5 - digits.size(), '0') + digits;
}

// A demo folder (accounts and numbers) with the owner kOwner of `count` numbers.
inline std::filesystem::path ownerDemo(int count) {
    namespace fs = std::filesystem;
    using platform::Value;
    auto demo = sandbox::OperatorBackEnd::defaultDemoFolder();
    auto folder = newFolder("bench-demo");
    std::ifstream in(demo / "accounts.json");
    Value accounts = Value::parse(in, nullptr, false);
    Value phones = Value::array();
    fs::create_directories(folder / "numbers");
    for (int i = 1; i <= count; ++i) {
        phones.push_back(numberOf(i));
        fs::copy_file(demo / "numbers" / ("452000000" + std::to_string(1 + (i - 1) % 5) + ".json"),
                      folder / "numbers" / (numberOf(i) + ".json"));
    }
    accounts["logins"].push_back({{"userName", kOwner},
                                  {"password", kPassword},
                                  {"accounts", Value::array({{{"AccountId", "B-1"}, {"Role", "OWNER"}}})}});
    accounts["accounts"]["B-1"] = {{"Role", "OWNER"},
                                   {"Phone", phones},
                                   {"record", {{"accountId", "B-1"}, {"Name", "Bench household"}}}};
    std::ofstream(folder / "accounts.json") << accounts.dump(2);
    std::error_code ec;
    fs::create_directory_symlink(demo / "files", folder / "files", ec);
    return folder;
}

// The sandbox over such a folder, on a free port of 127.0.0.1, serving the demo files too.
struct Server {
    std::filesystem::path demo;
    sandbox::SandboxServer server;
    std::shared_ptr<sandbox::OperatorBackEnd> backEnd;
    explicit Server(int numbers) : demo(ownerDemo(numbers)) {
        backEnd = sandbox::OperatorBackEnd::create(demo);
        backEnd->installOn(server);
        server.serveFiles(demo / "files");
        server.start();
    }
    ~Server() {
        server.stop();
        std::filesystem::remove_all(demo);
    }
};

}  // namespace benchdemo
