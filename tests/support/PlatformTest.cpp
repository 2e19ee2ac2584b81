#include "tests/support/PlatformTest.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/store/StoreOpener.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {
std::vector<std::function<void()>>& extraResets() {
    static std::vector<std::function<void()>> list;
    return list;
}

constexpr const char* kProcessFolderVariable = "SELFSERVICE_TEST_PROCESS_FOLDER";

// The folder this process's test homes are made in, removed when the process ends. A death test's child (a process
// of its own that runs the test again up to the statement that ends it, and so never removes its home) finds it in
// its environment and makes its home there too, so that its home goes with the parent's folder rather than stay
// behind. Made at the first test, before any test has started a thread that could read the environment.
const fs::path& processFolder() {
    static std::string made;
    static const fs::path folder = [] {
        if (const char* inherited = std::getenv(kProcessFolderVariable); inherited && *inherited)
            return fs::path(inherited);
        std::string pattern = (fs::temp_directory_path() / "selfservice-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return fs::temp_directory_path();
        made = pattern;
        ::setenv(kProcessFolderVariable, made.c_str(), 1);
        static const pid_t owner = ::getpid();
        std::atexit([] {
            if (::getpid() != owner) return;  // a forked child ending: the folder is its parent's
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return fs::path(made);
    }();
    return folder;
}

void resetProcessState() {
    platform::RunLoop::main().reset();
    for (auto& reset : extraResets()) reset();
    platform::SharedInstances::resetAll();
    platform::NotificationCenter::defaultCenter().reset();
    platform::RunLoop::main().reset();
    platform::Log::resetSecrets();
}
}  // namespace

void addFixtureReset(std::function<void()> reset) { extraResets().push_back(std::move(reset)); }

void PlatformTest::SetUp() {
    resetProcessState();
    // Tests use the stores without the program's launch: a store is opened, the launch's way, when first asked for.
    platform::StoreOpener::setOpensOnFirstUse(true);
    clock_ = std::make_shared<platform::ManualClock>();
    platform::Clock::setCurrent(clock_);

    std::string pattern = (processFolder() / "home-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    home_ = made;
    platform::Paths::setHome(home_);

    logLines_ = std::make_shared<std::vector<std::string>>();
    auto lines = logLines_;
    platform::Log::setCapture([lines](const std::string& line) { lines->push_back(line); });
}

void PlatformTest::TearDown() {
    resetProcessState();
    platform::Log::setCapture({});
    platform::Clock::setCurrent(nullptr);
    std::error_code ec;
    if (!home_.empty()) fs::remove_all(home_, ec);
}

bool PlatformTest::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    return platform::RunLoop::main().runUntil(condition, timeoutSeconds);
}

void PlatformTest::runUntilIdle() { platform::RunLoop::main().runUntilIdle(); }

void PlatformTest::advance(double seconds) { platform::RunLoop::main().advance(seconds); }

namespace {
// A folder is a source tree of this project when it holds this very file.
bool isSourceTree(const fs::path& dir) {
    std::error_code ec;
    return fs::is_regular_file(dir / "tests" / "support" / "PlatformTest.h", ec);
}
}  // namespace

// The environment's SELFSERVICE_SOURCE_DIR (ctest sets it), else the tree the tests were built from, else the
// nearest source tree above the test program: a test program run by hand from any folder finds its resources
// and the sandbox's demo data.
fs::path PlatformTest::sourceDir() {
    if (const char* dir = std::getenv("SELFSERVICE_SOURCE_DIR"); dir && *dir) return dir;
#ifdef SELFSERVICE_TEST_SOURCE_DIR
    if (isSourceTree(SELFSERVICE_TEST_SOURCE_DIR)) return SELFSERVICE_TEST_SOURCE_DIR;
#endif
    std::error_code ec;
    for (fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path(); !ec && !dir.empty();
         dir = dir.parent_path()) {
        if (isSourceTree(dir)) return dir;
        if (dir == dir.root_path()) break;
    }
    return fs::current_path();
}

fs::path artifactsFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::temp_directory_path() : program.parent_path()) / "artifacts";
}

}  // namespace testsupport
