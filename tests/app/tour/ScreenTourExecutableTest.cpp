#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/shell/ScreenTour.h"
#include "app/shell/SelfServiceMain.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "tests/support/ProgramTest.h"

namespace fs = std::filesystem;

namespace {

// The screen tour against the sandbox, for every brand and demo user: every step of the brand and user is
// reached (its picture, named by the class that was on top, is written), the drawn-screen check finds nothing on
// any picture, and the contact sheet holds them all. One test per brand and user, so that each stays well inside
// the per-test time limit and the shards run tours side by side.
struct Tour {
    const char* brand;
    ScreenTour::DemoUser user;
    // Started on a damaged store file, which the start replaces and tells of.
    bool damagedStore = false;
};

void PrintTo(const Tour& tour, std::ostream* out) {
    *out << tour.brand << " as " << tour.user.user << (tour.damagedStore ? " on a damaged store" : "");
}

// Runs the built application against the sandbox, as SelfServiceExecutableTest does.
class ScreenTourExecutableTest : public testsupport::ProgramTest, public ::testing::WithParamInterface<Tour> {
protected:
    pid_t app = -1;
};

TEST_P(ScreenTourExecutableTest, TheTourReachesEveryStepAndWritesItsPictures) {
    const std::string brand = GetParam().brand;
    const ScreenTour::DemoUser user = GetParam().user;
    ASSERT_TRUE(fs::exists(buildDir() / "app/selfservice")) << buildDir();
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    setenv(SelfServiceMain::kDemoPasswordVariable, user.password, 1);
    // The tour is about reaching screens; what every screen leaves behind at exit is the unit tests' matter.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const bool hadSanitizerOptions = sanitizerOptions != nullptr;
    const std::string savedSanitizerOptions = sanitizerOptions ? sanitizerOptions : "";
    setenv("ASAN_OPTIONS",
           (savedSanitizerOptions + (savedSanitizerOptions.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);

    const fs::path folder = home() / ("tour-" + brand);
    const fs::path data = home() / ("home-" + brand);
    const fs::path logFile = home() / ("tour-" + brand + ".log");
    if (GetParam().damagedStore) {
        // What is left of a store file whose pages were overwritten: no longer a store at all.
        fs::create_directories(data / "Documents");
        std::ofstream(data / "Documents" / "AppDB.sqlite", std::ios::binary) << std::string(8192, '\x5a');
    }
    int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto started = std::chrono::steady_clock::now();
    app = spawn({(buildDir() / "app/selfservice").string(), "--brand", brand, "--home", data.string(), "--server", base,
                 "--demo-login", user.user, "--tour", folder.string()},
                log, log);
    close(log);
    ASSERT_GT(app, 0);
    int status = 0;
    ASSERT_TRUE(runUntil([&] { return waitpid(app, &status, WNOHANG) == app; }, 280))
        << platform::readFile(logFile).value_or("");
    reaped(app);
    app = -1;
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    unsetenv(SelfServiceMain::kDemoPasswordVariable);
    if (hadSanitizerOptions) setenv("ASAN_OPTIONS", savedSanitizerOptions.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    const std::string output = platform::readFile(logFile).value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;

    // The brand's steps, in order, each with the picture of the class it reached.
    // The brand's name as the tour's steps know it (a folder of resources/brands or the name in its list).
    const std::string brandName = brand == "Varko_DK" ? "Varko DK" : brand;
    size_t number = 0;
    for (auto& step : ScreenTour::stepsOf({brandName, user.user, GetParam().damagedStore}, user.password)) {
        ++number;
        bool written = false;
        std::string names = step.screenClass + "|";
        for (size_t start = 0, bar; (bar = names.find('|', start)) != std::string::npos; start = bar + 1)
            written = written ||
                      fs::is_regular_file(folder / ScreenTour::pictureName(number, names.substr(start, bar - start)));
        EXPECT_TRUE(written) << "step " << number << " (" << step.name << "): no picture of " << step.screenClass;
    }
    // What the drawn-screen check found on any picture (every screenful of every step).
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().string().ends_with(".check.txt"))
            ADD_FAILURE() << platform::readFile(entry.path()).value_or("");
    EXPECT_GT(number, 3u);
    auto sheet = platform::Image::fromFile(folder / ScreenTour::kContactSheet);
    ASSERT_TRUE(sheet) << "no contact sheet";
    EXPECT_GT(sheet->pixelHeight(), (number > 6 ? 1 : 0) * 284) << "every step's thumbnail";
    RecordProperty("steps", static_cast<int>(number));
    RecordProperty("seconds", static_cast<int>(took.count()));
    std::printf("tour of %s as %s: %zu steps in %lld s\n", brand.c_str(), user.user, number,
                static_cast<long long>(took.count()));
}

std::vector<Tour> tours() {
    std::vector<Tour> all;
    for (const char* brand : {"Varko", "Varko_DK", "Quellin", "Dalmor", "Ruvesa", "PLX", "ZINTARO"})
        for (auto user : {ScreenTour::kOwner, ScreenTour::kSharingUser, ScreenTour::kRefusedUser})
            all.push_back({brand, user});
    // The alert of a start on a damaged store, over the intro guide and (Dalmor) over the log-in screen.
    for (const char* brand : {"Varko", "Dalmor"}) all.push_back({brand, ScreenTour::kRefusedUser, true});
    // The numbers that stress the layout (the longest names and plan names, six-figure amounts, every quota
    // category), in a brand of euros and one of kroner.
    for (const char* brand : {"Dalmor", "Varko_DK"}) all.push_back({brand, ScreenTour::kStressOwner});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Brands, ScreenTourExecutableTest, ::testing::ValuesIn(tours()),
                         [](const ::testing::TestParamInfo<Tour>& info) {
                             return std::string(info.param.brand) + "_" + info.param.user.user +
                                    (info.param.damagedStore ? "_damagedStore" : "");
                         });

}  // namespace
