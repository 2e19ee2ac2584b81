#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/LocationManager.h"

// The `selfservice` executable:
//
//   selfservice [--brand NAME] [--home DIR] [--snapshot DIR] [--server BASE] [--location LAT,LON]
//               [--demo-login USER] [--tour DIR] [--window [--scale N] [--window-report FILE]] [--exit-when-idle]
//
// runs the application headless on the main run loop until SIGTERM or SIGINT, then terminates it (the
// delegate stores its session time and saves the store) and exits with 0. --window shows the application in
// a desktop window for a person (platform::DesktopWindow, the display module loaded only then) until the
// window is closed or a stop signal comes; --scale sets its pixels per point (default: 2 on high-density
// displays, else 1); without a desktop display it exits with 1 and says why. --window-report FILE (for tests
// of the window) writes, whenever the loop is idle and the window has changed, FILE.png, the renderer's
// picture of the key window at the window's scale, then FILE, a JSON object with the top screen's class
// ("screen"), the frames shown so far ("frames"), the scale, whether an animation runs ("animating": then only
// FILE is written, the picture stays the last still one), the titles of the alerts up, and the frames in window
// points of the visible views that have an accessibility identifier ("views"). --brand picks the brand's list
// resources/brands/<folder>/brand.plist (the brand row, "Varko DK", or its folder, "Varko_DK"; default
// "Varko") as the bundle's "brand" resource. --home chooses the data home (else $SELFSERVICE_HOME); one
// instance runs per data home (DataHomeLock): a start on a home in use says so and exits with 1.
// --snapshot writes the key window as PNG (snapshot-0001.png, ...) whenever the loop falls idle after the
// picture changed. --server BASE moves the brand's and the framework's addresses from the sandbox's default
// base (kDefaultServerBase) to BASE for this run. --location LAT,LON gives the device that position for the
// run instead of asking the desktop's location service; without it the service is asked, and the environment
// variable SELFSERVICE_LOCATION (LAT,LON) is the position when the service has none (platform::LocationSource).
// For tests of a start killed part way, the environment variable SELFSERVICE_KILL_AT names the point at which the
// process ends by SIGKILL (platform::KillPoint).
// --demo-login USER logs in as USER through the log-in screen
// (the password comes from the environment variable SELFSERVICE_DEMO_PASSWORD, never from the command line),
// writes intro.png / login.png / overview.png into the --snapshot folder and exits: 0 when the log-in went
// through, 1 otherwise. --tour DIR logs in the same way (as --demo-login's USER, by default the demo owner
// kDemoOwner) and then walks every screen a person can reach (ScreenTour), writing one PNG per step and the
// contact sheet tour.png into DIR; it exits 0 when every step was reached, 1 naming the step otherwise.
// A start first removes the files that unfinished atomic writes left in the data home; a documents folder that
// cannot be written or has no room for the stores is said so (standard error and log) and the program exits
// with 1 without starting.
// --exit-when-idle prints "idle" on standard output as soon as the first screen is up and the loop has nothing
// more to do, and exits 0 (start-up measurements: bench/startup_bench.cpp).
class SelfServiceMain {
public:
    static constexpr const char* kDefaultBrand = "Varko";
    static constexpr const char* kDefaultServerBase = "http://127.0.0.1:8642";
    static constexpr const char* kDemoPasswordVariable = "SELFSERVICE_DEMO_PASSWORD";
    static constexpr const char* kDemoOwner = "4520000001";  // the sandbox's demo owner (README)
    static constexpr double kMaximumScale = 4;
    // The room a start needs in the documents folder (two new stores with their logs, and their first saves).
    static constexpr std::uintmax_t kStartRoomBytes = 2u << 20;

    struct Options {
        std::string brand = kDefaultBrand;
        std::optional<std::string> home;
        std::optional<std::filesystem::path> snapshotFolder;
        std::optional<std::string> server;
        std::optional<std::filesystem::path> trustedCertificates;  // PEM: https verified against these instead
        std::optional<platform::Coordinate> location;
        std::optional<std::string> demoUser;
        std::optional<std::filesystem::path> tourFolder;
        bool window = false;
        double scale = 0;  // 0: the display's suggestion
        std::optional<std::filesystem::path> windowReport;
        bool exitWhenIdle = false;
        bool help = false;
        std::optional<std::filesystem::path> loginTiming;  // with demoUser: the log-in's timing (DemoLogin)
    };

    // Options from the arguments; none (with `error` set) for an unknown option or a missing value.
    static std::optional<Options> parse(const std::vector<std::string>& arguments, std::string* error = nullptr);
    static std::string usage(const std::string& program);
    // The brand's list in `resources`; none for an unknown brand or a name that is not a plain folder name.
    static std::optional<std::filesystem::path> brandPropertyList(const std::filesystem::path& resources,
                                                                  const std::string& brand);

    static int run(int argc, char** argv);
};
