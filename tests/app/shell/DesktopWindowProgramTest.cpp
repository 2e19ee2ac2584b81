#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/shell/SelfServiceMain.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "tests/support/ProgramTest.h"

#ifdef SELFSERVICE_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>
#endif

namespace fs = std::filesystem;

namespace {

TEST(SelfServiceWindowOptionsTest, WindowScaleAndReportAreReadAndCheckedTogether) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
        double scale;
        const char* error;
    };
    const Case cases[] = {
        {{"--window"}, true, 0, ""},
        {{"--window", "--scale", "2"}, true, 2, ""},
        {{"--window", "--scale=1.5", "--window-report", "/tmp/r.json"}, true, 1.5, ""},
        {{"--window", "--scale", "0"}, false, 0, "--scale needs a number from 1 to 4"},
        {{"--window", "--scale", "9"}, false, 0, "--scale needs a number from 1 to 4"},
        {{"--window", "--scale"}, false, 0, "--scale needs a number"},
        {{"--scale", "2"}, false, 0, "need --window"},
        {{"--window-report", "/tmp/r.json"}, false, 0, "need --window"},
        {{"--window", "--tour", "/tmp/t"}, false, 0, "leave out --tour and --demo-login"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = SelfServiceMain::parse(c.arguments, &error);
        EXPECT_EQ(options.has_value(), c.accepted) << c.arguments.back() << ": " << error;
        if (options) {
            EXPECT_TRUE(options->window);
            EXPECT_EQ(options->scale, c.scale);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

class SelfServiceWindowProgramTest : public testsupport::ProgramTest {};

// Without a desktop the window is refused with a reason and nothing is started; the headless program does not
// even link the desktop's video library (the display module is a library of its own, loaded for --window).
TEST_F(SelfServiceWindowProgramTest, WithoutADisplayTheWindowIsRefusedPlainlyAndHeadlessRunsDoNotLinkTheDisplay) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string savedDisplay = display ? display : "", savedWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    int logFd = open((home() / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = spawn({(buildDir() / "app/selfservice").string(), "--home", (home() / "data").string(), "--window"},
                      logFd, logFd);
    close(logFd);
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
    if (wayland) setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    reaped(pid);
    auto output = platform::readFile(home() / "out.log").value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
    EXPECT_NE(output.find("--window needs a desktop display"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home() / "data" / "Documents")) << "the application did not start";

    logFd = open((home() / "ldd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = spawn({"ldd", (buildDir() / "app/selfservice").string()}, logFd, logFd);
    close(logFd);
    ASSERT_GT(pid, 0);
    waitpid(pid, &status, 0);
    reaped(pid);
    auto libraries = platform::readFile(home() / "ldd.log").value_or("");
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libSDL2"), std::string::npos) << libraries;
}

#ifdef SELFSERVICE_HAVE_XTEST

// The application in a window on a virtual X display (xvfb-run), driven as a person would: pointer moves,
// clicks and key presses made by the X server (XTest), which reach the application through the display
// module's event queue. The application's --window-report says which screen is on top and where its named
// views are, and gives the renderer's picture of the tree to compare the window's pixels with.
class DesktopWindowProgramTest : public testsupport::ProgramTest {
protected:
    static constexpr double kScale = 2;
    static constexpr const char* kAccountAddedNote = "The account was added. Its subscriptions are shown here.";

    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        ProgramTest::TearDown();
    }

    static bool haveProgram(const char* name) {
        const char* path = std::getenv("PATH");
        std::string paths = path ? path : "/usr/bin:/bin";
        for (size_t start = 0; start <= paths.size();) {
            size_t end = paths.find(':', start);
            if (end == std::string::npos) end = paths.size();
            if (access((paths.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
            start = end + 1;
        }
        return false;
    }

    std::optional<platform::Value> report() const {
        auto text = platform::readFile(reportFile());
        if (!text) return std::nullopt;
        auto value = platform::Value::parse(*text, nullptr, false);
        if (value.is_discarded() || !value.is_object()) return std::nullopt;
        return value;
    }
    fs::path reportFile() const { return home() / "window.json"; }
    std::string log() const { return platform::readFile(home() / "app.log").value_or(""); }

    // Waits for a report that satisfies `condition` (the application still running).
    std::optional<platform::Value> waitForReport(const std::function<bool(const platform::Value&)>& condition,
                                                 double seconds = 60) {
        std::optional<platform::Value> found;
        runUntil(
            [&] {
                if (exited()) return true;
                auto r = report();
                if (r && condition(*r)) found = r;
                return found.has_value();
            },
            seconds);
        return found;
    }

    bool exited() {
        int status = 0;
        if (app_ > 0 && waitpid(app_, &status, WNOHANG) == app_) {
            reaped(app_);
            app_ = -1;
        }
        return app_ <= 0;
    }

    // The application's window among the root's children, by its title (the brand).
    bool findWindow() {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return false;
        for (unsigned i = 0; i < count && !window_; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) && name) {
                if (std::string(name).rfind("Varko", 0) == 0) window_ = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        return window_ != 0;
    }

    // Clicks the middle of a view of the report, by its identifier.
    void click(const platform::Value& state, const std::string& identifier) {
        const auto& frame = state["views"][identifier];
        ASSERT_TRUE(frame.is_array()) << identifier << " is not on screen";
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        const double px = (frame[0].get<double>() + frame[2].get<double>() / 2) * kScale;
        const double py = (frame[1].get<double>() + frame[3].get<double>() / 2) * kScale;
        XTestFakeMotionEvent(display_, -1, x + int(px), y + int(py), 0);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }

    void type(const std::string& text) {
        for (char c : text) {
            const char* name = c == '-' ? "minus" : nullptr;
            std::string single(1, c);
            KeySym symbol = XStringToKeysym(name ? name : single.c_str());
            KeyCode code = XKeysymToKeycode(display_, symbol);
            ASSERT_NE(code, 0) << "no key for " << c;
            XTestFakeKeyEvent(display_, code, True, 0);
            XTestFakeKeyEvent(display_, code, False, 0);
        }
        XFlush(display_);
    }

    // The window's pixels as an image of the same layout as the renderer's (ARGB words).
    std::shared_ptr<platform::Image> windowPixels(int width, int height) {
        XImage* image = XGetImage(display_, window_, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return nullptr;
        auto out = platform::Image::create(width, height, kScale);
        cairo_surface_t* surface = out->surface();
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                auto channel = [pixel](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1)) mask >>= 1, ++shift;
                    return uint32_t((pixel >> shift) & mask);
                };
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0xff000000u | channel(image->red_mask) << 16 |
                                                                    channel(image->green_mask) << 8 |
                                                                    channel(image->blue_mask);
            }
        cairo_surface_mark_dirty(surface);
        XDestroyImage(image);
        return out;
    }

    // Starts the application in a window on a display of its own (xvfb-run) over the data home `data`, and
    // connects to that display. The application's own id is kept for the stop signal.
    void launch(const std::string& base, const fs::path& data) {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        window_ = 0;
        const fs::path displayFile = home() / "display";
        fs::remove(displayFile);
        fs::remove(reportFile());
        const std::string reportPath = reportFile().string();
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string savedSanitizer = sanitizer ? sanitizer : "";
        // What the desktop's libraries keep until exit is not this test's matter.
        setenv("ASAN_OPTIONS", (savedSanitizer + (savedSanitizer.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
        int logFd = open((home() / "app.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The virtual display has no session bus. Without an address the desktop library's bus client forks a
        // launcher for one, and a fork while the program's start-up thread allocates can leave the sanitizer's
        // allocator lock held in the child, which then never gets to its exec: the address of a bus that is not
        // there answers at once instead.
        app_ = spawn({"xvfb-run", "--auto-servernum", "--server-args=-screen 0 1024x1280x24", "sh", "-c",
                      "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" $$ > \"$0.part\" && mv \"$0.part\" \"$0\" "
                      "&& DBUS_SESSION_BUS_ADDRESS=\"unix:path=$0.no-bus\" exec \"$@\"",
                      displayFile.string(), (buildDir() / "app/selfservice").string(), "--brand", "Varko", "--home",
                      data.string(), "--server", base, "--window", "--scale", "2", "--window-report", reportPath},
                     logFd, logFd);
        close(logFd);
        if (sanitizer) setenv("ASAN_OPTIONS", savedSanitizer.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        ASSERT_GT(app_, 0);

        ASSERT_TRUE(runUntil([&] { return exited() || fs::exists(displayFile); }, 60)) << log();
        ASSERT_FALSE(exited()) << log();
        std::vector<std::string> lines;
        {
            std::string text = platform::readFile(displayFile).value_or("");
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                lines.push_back(text.substr(start, end - start));
        }
        ASSERT_EQ(lines.size(), 3u);
        const std::string displayName = lines[0];
        const std::string authority = lines[1];
        application_ = pid_t(std::stol(lines[2]));  // the shell's, which became the application
        if (!authority.empty()) setenv("XAUTHORITY", authority.c_str(), 1);
        display_ = XOpenDisplay(displayName.c_str());
        ASSERT_TRUE(display_) << "cannot open " << displayName;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor));
    }

    // Closes the intro guide and logs the demo owner in by clicks and keys; answers the overview's report.
    std::optional<platform::Value> logIn() {
        auto loginScreen = showLogin();
        if (!loginScreen) return std::nullopt;
        click(*loginScreen, "username");
        type("4520000001");
        return finishLogIn(*loginScreen);
    }
    // The password typed and the log-in button clicked, once the user name is in; answers the overview's report.
    std::optional<platform::Value> finishLogIn(const platform::Value& loginScreen) {
        click(loginScreen, "password");
        type("demo-owner-1");
        click(loginScreen, "login");
        auto overview = waitForReport(
            [](const platform::Value& r) {
                return r.value("screen", "") == "OverviewViewController" && r["alerts"].empty() &&
                       !r.value("animating", true);
            },
            90);
        EXPECT_TRUE(overview) << (report() ? report()->dump(2) : std::string("no report")) << "\n" << log();
        return overview;
    }
    // Waits for the log-in screen and closes the intro guide over it; answers the log-in screen's report.
    std::optional<platform::Value> showLogin() {
        auto loginScreen = waitForReport([](const platform::Value& r) {
            return r["views"].contains("closeGuide") || (r["views"].contains("username") && r["alerts"].empty());
        });
        EXPECT_TRUE(loginScreen) << log();
        if (!loginScreen) return std::nullopt;
        EXPECT_TRUE(runUntil([&] { return findWindow(); }, 10)) << "no window titled with the brand";
        // (A click that comes while the window is still being mapped may go nowhere: a person clicks again.)
        for (int attempt = 0; attempt < 3 && loginScreen->at("views").contains("closeGuide"); ++attempt) {
            click(*loginScreen, "closeGuide");
            auto next = waitForReport(
                [](const platform::Value& r) {
                    return !r["views"].contains("closeGuide") && r["views"].contains("username") && r["alerts"].empty();
                },
                20);
            if (next) loginScreen = next;
        }
        EXPECT_FALSE(loginScreen->at("views").contains("closeGuide")) << log();
        EXPECT_EQ(loginScreen->value("screen", ""), "LoginViewController");
        return loginScreen;
    }

    // A stop signal closes the window and ends the application as usual; xvfb-run follows it, and takes its
    // display along (so this side lets go of it first).
    void stop() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        window_ = 0;
        ASSERT_EQ(kill(application_, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                if (waitpid(app_, &status, WNOHANG) != app_) return false;
                reaped(app_);
                app_ = -1;
                return true;
            },
            60))
            << log();
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << log();
    }

    void moveTo(double x, double y) {
        int ox = 0, oy = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &ox, &oy, &child);
        XTestFakeMotionEvent(display_, -1, ox + int(x * kScale), oy + int(y * kScale), 0);
    }
    // Clicks a point of the window (points).
    void clickAt(double x, double y) {
        moveTo(x, y);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    void clickFrame(const platform::Value& frame) {
        clickAt(frame[0].get<double>() + frame[2].get<double>() / 2,
                frame[1].get<double>() + frame[3].get<double>() / 2);
    }
    void pressKey(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        ASSERT_NE(code, 0);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XFlush(display_);
    }
    // The window's columns (in pixels) inside `frame` (points) that change by themselves while nothing is done:
    // what blinks there. Read a few times a second for two seconds; {-1, -1} when nothing changed.
    std::pair<int, int> blinkingColumns(const platform::Value& frame) {
        const int x0 = int(frame[0].get<double>() * kScale), y0 = int(frame[1].get<double>() * kScale);
        const int width = int(frame[2].get<double>() * kScale), height = int(frame[3].get<double>() * kScale);
        std::vector<uint32_t> first;
        int from = -1, to = -1;
        runUntil([] { return false; }, 0.5);  // what was typed is drawn before the first sample
        for (int sample = 0; sample < 16; ++sample) {
            XSync(display_, False);
            XImage* image = XGetImage(display_, window_, x0, y0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
            if (!image) return {-1, -1};
            std::vector<uint32_t> pixels;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)));
            XDestroyImage(image);
            if (first.empty()) first = pixels;
            for (size_t i = 0; i < pixels.size(); ++i)
                if (pixels[i] != first[i]) {
                    const int x = x0 + int(i % size_t(width));
                    from = from < 0 ? x : std::min(from, x);
                    to = std::max(to, x);
                }
            runUntil([] { return false; }, 0.13);
        }
        return {from, to};
    }
    // Presses at one point, moves in steps to another and lets go there.
    void dragFromTo(double x, double y, double toX, double toY) {
        moveTo(x, y);
        XTestFakeButtonEvent(display_, 1, True, 0);
        XFlush(display_);
        for (int step = 1; step <= 10; ++step) {
            runUntil([] { return false; }, 0.03);
            moveTo(x + (toX - x) * step / 10, y + (toY - y) * step / 10);
            XFlush(display_);
        }
        XTestFakeButtonEvent(display_, 1, False, 0);
        XFlush(display_);
    }
    // Turns the wheel over a point: positive notches towards the person (the content moves up).
    void wheel(double x, double y, int notches) {
        moveTo(x, y);
        const unsigned button = notches > 0 ? 5 : 4;
        for (int i = 0; i < std::abs(notches); ++i) {
            XTestFakeButtonEvent(display_, button, True, 0);
            XTestFakeButtonEvent(display_, button, False, 0);
        }
        XFlush(display_);
    }
    // The frames of the views whose identifier is `name` or a repeat of it ("name#2" ...).
    static std::vector<platform::Value> framesNamed(const platform::Value& state, const std::string& name) {
        std::vector<platform::Value> frames;
        for (auto& [key, frame] : state["views"].items())
            if (key == name || key.rfind(name + "#", 0) == 0) frames.push_back(frame);
        return frames;
    }
    static bool overlap(const platform::Value& a, const platform::Value& b) {
        const double ax = a[0].get<double>(), ay = a[1].get<double>(), aw = a[2].get<double>(), ah = a[3].get<double>();
        const double bx = b[0].get<double>(), by = b[1].get<double>(), bw = b[2].get<double>(), bh = b[3].get<double>();
        return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
    }

    pid_t app_ = -1;
    pid_t application_ = -1;
    Display* display_ = nullptr;
    Window window_ = 0;
};

// Pixels of two pictures that differ in colour (more than rounding), counted over the whole picture.
size_t differingPixels(const platform::Image& a, const platform::Image& b, std::string* where = nullptr) {
    int minX = a.pixelWidth(), minY = a.pixelHeight(), maxX = -1, maxY = -1;
    cairo_surface_t* sa = a.surface();
    cairo_surface_t* sb = b.surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    size_t count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sa) +
                                                     y * cairo_image_surface_get_stride(sa));
        auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sb) +
                                                     y * cairo_image_surface_get_stride(sb));
        for (int x = 0; x < a.pixelWidth(); ++x)
            for (int shift : {0, 8, 16})
                if (std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)) > 2) {
                    ++count;
                    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                    maxY = std::max(maxY, y);
                    break;
                }
    }
    if (where && count)
        *where = "pixels " + std::to_string(minX) + "," + std::to_string(minY) + " to " + std::to_string(maxX) + "," +
                 std::to_string(maxY);
    return count;
}

TEST_F(DesktopWindowProgramTest, APersonLogsInWithMouseAndKeysAndTheWindowShowsTheRenderersPicture) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    ASSERT_TRUE(fs::exists(buildDir() / "app/selfservice-display-sdl.so")) << "the display module was not built";
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    ASSERT_NO_FATAL_FAILURE(launch(base, home() / "data"));
    auto overview = logIn();
    ASSERT_TRUE(overview);

    // A frame read back from the window is the renderer's picture of the tree it shows: compared once the
    // report stands still (the same frame before and after reading the window).
    size_t differing = 0;
    bool compared = false;
    for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
        auto before = waitForReport([](const platform::Value& r) { return !r.value("animating", true); });
        ASSERT_TRUE(before);
        auto picture = platform::Image::fromFile(reportFile().string() + ".png");
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->pixelWidth(), 640);
        ASSERT_EQ(picture->pixelHeight(), 1136);
        XSync(display_, False);
        auto shown = windowPixels(picture->pixelWidth(), picture->pixelHeight());
        ASSERT_TRUE(shown);
        runUntil([] { return false; }, 1.0);  // a frame being drawn shows in the report by then
        auto after = report();
        if (!after || *after != *before) continue;  // the screen was still changing
        std::string where;
        differing = differingPixels(*picture, *shown, &where);
        compared = true;
        if (differing > 0) {
            shown->writePng(home() / "shown.png");
            ADD_FAILURE() << differing << " pixels differ (" << where << "); window " << (home() / "shown.png")
                          << ", renderer " << reportFile().string() << ".png";
        }
    }
    EXPECT_TRUE(compared) << "the window did not stand still";
    stop();
}

// The wheel scrolls the overview's page as a finger's drag does: the page's header collapses to 60 points and
// stays at the top, and the operator's rows keep their texts beside their icons.
TEST_F(DesktopWindowProgramTest, WheelScrollingTheOverviewCollapsesItsHeaderAndKeepsTheRowsLaidOut) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    ASSERT_NO_FATAL_FAILURE(launch(base, home() / "data"));
    auto overview = logIn();
    ASSERT_TRUE(overview);
    // The page in view: its header is the one whose left edge is on screen.
    auto headerInView = [](const platform::Value& state) -> std::optional<platform::Value> {
        for (auto& frame : framesNamed(state, "pageHeader"))
            if (std::abs(frame[0].get<double>()) < 1) return frame;
        return std::nullopt;
    };
    // The saved-account note in the middle of the screen goes after a few seconds; the wheel is turned after.
    overview = waitForReport(
        [](const platform::Value& r) { return !r["texts"].contains(kAccountAddedNote) && !r.value("animating", true); },
        30);
    ASSERT_TRUE(overview);
    auto open = headerInView(*overview);
    ASSERT_TRUE(open) << overview->dump(2);
    EXPECT_GT((*open)[3].get<double>(), 60);
    const double top = (*open)[1].get<double>();
    ASSERT_FALSE(framesNamed(*overview, "contentTitle").empty()) << "the demo's operator rows are on the page";

    // Turned notch by notch, as a person does, over the middle of the page: far enough to collapse the header
    // and scroll on under it, not so far that the operator's row at the top of the page leaves.
    for (int turn = 0; turn < 3; ++turn) {
        wheel(160, 360, 1);
        runUntil([] { return false; }, 0.1);
    }
    std::optional<platform::Value> collapsed;
    auto scrolled = waitForReport(
        [&](const platform::Value& r) {
            auto header = headerInView(r);
            if (r.value("animating", true) || !header || (*header)[3].get<double>() != 60) return false;
            collapsed = header;
            return true;
        },
        30);
    ASSERT_TRUE(scrolled) << (report() ? report()->dump(2) : std::string("no report")) << "\n" << log();
    EXPECT_EQ((*collapsed)[1].get<double>(), top) << "the header stays at the top of the page";
    auto rowsLaidOut = [&](const platform::Value& state) {
        // Every operator row on screen has its title beside its icon, not over it.
        ASSERT_FALSE(framesNamed(state, "contentTitle").empty()) << state.dump(2);
        for (auto& title : framesNamed(state, "contentTitle"))
            for (auto& icon : framesNamed(state, "contentIcon"))
                EXPECT_FALSE(overlap(title, icon)) << title.dump() << " over " << icon.dump();
    };
    rowsLaidOut(*scrolled);

    // On to the end of the page, where the operator's other rows are, back up until they have left and down
    // again (the rows that come back into view are the same row objects), then a notch up, which moves the
    // rows in view without bringing new ones.
    for (int notches : {16, -8, 16, -1}) {
        for (int turn = 0; turn < std::abs(notches); ++turn) {
            wheel(160, 360, notches > 0 ? 1 : -1);
            runUntil([] { return false; }, 0.1);
        }
    }
    runUntil([] { return false; }, 1);
    auto end = waitForReport(
        [](const platform::Value& r) {
            return !r.value("animating", true) && r["texts"].contains("Subscription details");
        },
        30);
    ASSERT_TRUE(end) << (report() ? report()->dump(2) : std::string("no report"));
    rowsLaidOut(*end);
    EXPECT_EQ(end->value("screen", ""), "OverviewViewController");
    stop();
}

// The overview's pages moved with the mouse as with a finger: a drag across turns the page, a drag along the page
// scrolls its rows (the header collapses) and leaves the page in view.
TEST_F(DesktopWindowProgramTest, DraggingAcrossTheOverviewTurnsItsPageAndDraggingAlongScrollsIt) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    ASSERT_NO_FATAL_FAILURE(launch(base, home() / "data"));
    auto overview = logIn();
    ASSERT_TRUE(overview);
    overview = waitForReport(
        [](const platform::Value& r) { return !r["texts"].contains(kAccountAddedNote) && !r.value("animating", true); },
        30);
    ASSERT_TRUE(overview);
    // The page in view: the one whose header names its number ("020-000002 / ...") on screen.
    auto pageInView = [](const platform::Value& state) {
        for (int page = 1; page <= 3; ++page)
            for (auto& [text, frame] : state["texts"].items())
                if (text.rfind("020-00000" + std::to_string(page) + " ", 0) == 0 && frame[0].get<double>() > -1 &&
                    frame[0].get<double>() < 300)
                    return page;
        return 0;
    };
    auto headerHeight = [](const platform::Value& state) {
        for (auto& frame : framesNamed(state, "pageHeader"))
            if (std::abs(frame[0].get<double>()) < 1) return frame[3].get<double>();
        return 0.0;
    };
    ASSERT_EQ(pageInView(*overview), 1) << overview->dump(2);
    EXPECT_GT(headerHeight(*overview), 60);

    dragFromTo(260, 380, 60, 386);
    auto turned =
        waitForReport([&](const platform::Value& r) { return !r.value("animating", true) && pageInView(r) == 2; }, 30);
    ASSERT_TRUE(turned) << (report() ? report()->dump(2) : std::string("no report")) << "\n" << log();

    dragFromTo(160, 460, 163, 300);
    auto scrolled =
        waitForReport([&](const platform::Value& r) { return !r.value("animating", true) && headerHeight(r) == 60; },
                      30);
    ASSERT_TRUE(scrolled) << (report() ? report()->dump(2) : std::string("no report"));
    // Dragged back down, the same page opens its header again.
    dragFromTo(160, 300, 158, 560);
    auto back =
        waitForReport([&](const platform::Value& r) { return !r.value("animating", true) && headerHeight(r) > 60; },
                      30);
    ASSERT_TRUE(back) << (report() ? report()->dump(2) : std::string("no report"));
    EXPECT_EQ(pageInView(*back), 2) << "the page stayed in view";
    stop();
}

// The subscription list edited with the mouse: Edit, a drag on a row's grip; the order is there after a
// restart; then a delete circle, the row's Delete button and the confirmation remove the owner's account.
TEST_F(DesktopWindowProgramTest, TheSubscriptionListIsReorderedAndEditedWithTheMouseAndKeepsItsOrder) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    const fs::path data = home() / "data";
    ASSERT_NO_FATAL_FAILURE(launch(base, data));
    auto overview = logIn();
    ASSERT_TRUE(overview);

    // The numbers as the rows show them, top to bottom.
    const std::vector<std::string> numbers = {"020-000001", "020-000002", "020-000003"};
    auto rowOrder = [&](const platform::Value& state) {
        std::vector<std::pair<double, std::string>> shown;
        for (auto& number : numbers)
            if (state["texts"].contains(number)) shown.emplace_back(state["texts"][number][1].get<double>(), number);
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> order;
        for (auto& [y, number] : shown) order.push_back(number);
        return order;
    };
    auto openList = [&](const platform::Value& from) -> std::optional<platform::Value> {
        EXPECT_TRUE(from["views"].contains("menuButton")) << from.dump(2);
        if (!from["views"].contains("menuButton")) return std::nullopt;
        click(from, "menuButton");
        auto menu = waitForReport(
            [](const platform::Value& r) {
                return r.value("screen", "") == "QXMenuViewController" && r["texts"].contains("Subscriptions") &&
                       !r.value("animating", true);
            },
            30);
        EXPECT_TRUE(menu) << log();
        if (!menu) return std::nullopt;
        clickFrame((*menu)["texts"]["Subscriptions"]);
        auto list = waitForReport(
            [&](const platform::Value& r) {
                return r.value("screen", "") == "SubscriptionsViewController" && !r.value("animating", true) &&
                       rowOrder(r).size() == 3 && r["texts"].contains("Edit");
            },
            30);
        EXPECT_TRUE(list) << (report() ? report()->dump(2) : std::string("no report"));
        return list;
    };
    // The control of one kind on the row that shows `number`.
    auto controlOfRow = [](const platform::Value& state, const std::string& kind,
                           const std::string& number) -> std::optional<platform::Value> {
        const double y = state["texts"][number][1].get<double>() + state["texts"][number][3].get<double>() / 2;
        for (auto& frame : framesNamed(state, kind))
            if (frame[1].get<double>() <= y && y < frame[1].get<double>() + frame[3].get<double>()) return frame;
        return std::nullopt;
    };

    auto list = openList(*overview);
    ASSERT_TRUE(list);
    ASSERT_EQ(rowOrder(*list), numbers);
    clickFrame((*list)["texts"]["Edit"]);
    auto editing = waitForReport(
        [](const platform::Value& r) {
            return r["texts"].contains("Done") && r["views"].contains("reorderControl#3") &&
                   !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(editing) << (report() ? report()->dump(2) : std::string("no report"));

    // The last row's grip dragged to the top.
    auto grip = controlOfRow(*editing, "reorderControl", "020-000003");
    ASSERT_TRUE(grip);
    const double gx = (*grip)[0].get<double>() + (*grip)[2].get<double>() / 2;
    const double gy = (*grip)[1].get<double>() + (*grip)[3].get<double>() / 2;
    const double firstY =
        (*editing)["texts"]["020-000001"][1].get<double>() - (*editing)["texts"]["020-000003"][1].get<double>();
    dragFromTo(gx, gy, gx, gy + firstY);
    const std::vector<std::string> moved = {"020-000003", "020-000001", "020-000002"};
    auto reordered =
        waitForReport([&](const platform::Value& r) { return rowOrder(r) == moved && !r.value("animating", true); },
                      30);
    ASSERT_TRUE(reordered) << (report() ? report()->dump(2) : std::string("no report"));
    stop();

    // After a restart the list, and the overview's pages, keep that order.
    ASSERT_NO_FATAL_FAILURE(launch(base, data));
    auto again = waitForReport(
        [](const platform::Value& r) {
            return r.value("screen", "") == "OverviewViewController" && r["alerts"].empty() &&
                   !r.value("animating", true) && r["views"].contains("menuButton");
        },
        90);
    ASSERT_TRUE(again) << (report() ? report()->dump(2) : std::string("no report")) << "\n" << log();
    ASSERT_TRUE(runUntil([&] { return findWindow(); }, 10));
    list = openList(*again);
    ASSERT_TRUE(list);
    EXPECT_EQ(rowOrder(*list), moved);

    // Edit, the delete circle of a row, its Delete button, then the confirmation's Remove.
    clickFrame((*list)["texts"]["Edit"]);
    editing = waitForReport(
        [](const platform::Value& r) {
            return r["texts"].contains("Done") && r["views"].contains("editingControl#3") &&
                   !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(editing);
    auto circle = controlOfRow(*editing, "editingControl", "020-000002");
    ASSERT_TRUE(circle);
    clickFrame(*circle);
    auto confirming = waitForReport([](const platform::Value& r) { return r["texts"].contains("Delete"); }, 30);
    ASSERT_TRUE(confirming) << (report() ? report()->dump(2) : std::string("no report"));
    EXPECT_EQ(rowOrder(*confirming).size(), 3u) << "nothing is removed before the confirmation";
    clickFrame((*confirming)["texts"]["Delete"]);
    auto alert = waitForReport(
        [](const platform::Value& r) {
            return r["texts"].contains("Remove subscription") && r["texts"].contains("Remove") &&
                   !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(alert) << (report() ? report()->dump(2) : std::string("no report"));
    EXPECT_EQ(rowOrder(*alert).size(), 3u);
    clickFrame((*alert)["texts"]["Remove"]);
    // The owner's account goes with its subscription: no rows are left, and the edit button goes.
    auto removed = waitForReport(
        [&](const platform::Value& r) {
            return rowOrder(r).empty() && !r["texts"].contains("Remove subscription") && !r["texts"].contains("Done") &&
                   !r.value("animating", true);
        },
        30);
    EXPECT_TRUE(removed) << (report() ? report()->dump(2) : std::string("no report"));
    stop();
}

// A person typing sees the text cursor blink after the text, and moves on with it; a confirmation up closes on
// Escape and leaves the screen under it as it was, taking clicks again.
TEST_F(DesktopWindowProgramTest, TheFocusedFieldsCaretBlinksAfterTheTextAndEscapeClosesAConfirmationFirst) {
    if (!haveProgram("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap installs it)";
    const std::string base = startSandbox();
    ASSERT_FALSE(base.empty()) << "the sandbox did not start";
    ASSERT_NO_FATAL_FAILURE(launch(base, home() / "data"));
    auto loginScreen = showLogin();
    ASSERT_TRUE(loginScreen);
    const auto field = (*loginScreen)["views"]["username"];
    ASSERT_TRUE(field.is_array());

    // Nothing blinks before the field is focused.
    EXPECT_EQ(blinkingColumns(field).first, -1);
    click(*loginScreen, "username");
    type("45");
    auto [first, last] = blinkingColumns(field);
    ASSERT_GE(first, 0) << "no text cursor blinks in the focused field";
    EXPECT_LE(last - first, int(3 * kScale)) << "a thin bar";
    type("20000001");
    auto [movedFirst, movedLast] = blinkingColumns(field);
    ASSERT_GE(movedFirst, 0);
    EXPECT_GT(movedFirst, last) << "the cursor moved on after the text typed";
    EXPECT_LE(movedLast - movedFirst, int(3 * kScale));
    auto overview = finishLogIn(*loginScreen);
    ASSERT_TRUE(overview);

    // The subscription list in editing mode, a row's delete, and the confirmation over it.
    click(*overview, "menuButton");
    auto menu = waitForReport(
        [](const platform::Value& r) {
            return r.value("screen", "") == "QXMenuViewController" && r["texts"].contains("Subscriptions") &&
                   !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(menu) << log();
    clickFrame((*menu)["texts"]["Subscriptions"]);
    auto list = waitForReport(
        [](const platform::Value& r) {
            return r.value("screen", "") == "SubscriptionsViewController" && !r.value("animating", true) &&
                   r["texts"].contains("020-000002") && r["texts"].contains("Edit");
        },
        30);
    ASSERT_TRUE(list) << (report() ? report()->dump(2) : std::string("no report"));
    clickFrame((*list)["texts"]["Edit"]);
    auto editing = waitForReport(
        [](const platform::Value& r) {
            return r["texts"].contains("Done") && r["views"].contains("editingControl#3") &&
                   !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(editing);
    const double rowY =
        (*editing)["texts"]["020-000002"][1].get<double>() + (*editing)["texts"]["020-000002"][3].get<double>() / 2;
    std::optional<platform::Value> circle;
    for (auto& frame : framesNamed(*editing, "editingControl"))
        if (frame[1].get<double>() <= rowY && rowY < frame[1].get<double>() + frame[3].get<double>()) circle = frame;
    ASSERT_TRUE(circle);
    clickFrame(*circle);
    auto confirming = waitForReport([](const platform::Value& r) { return r["texts"].contains("Delete"); }, 30);
    ASSERT_TRUE(confirming);
    clickFrame((*confirming)["texts"]["Delete"]);
    auto alert = waitForReport(
        [](const platform::Value& r) {
            return r["texts"].contains("Remove subscription") && !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(alert) << (report() ? report()->dump(2) : std::string("no report"));

    // Escape: the confirmation goes as its cancel would, the list stays with its rows and its editing.
    pressKey(XK_Escape);
    auto cancelled = waitForReport(
        [](const platform::Value& r) {
            return !r["texts"].contains("Remove subscription") && !r.value("animating", true);
        },
        30);
    ASSERT_TRUE(cancelled) << (report() ? report()->dump(2) : std::string("no report"));
    EXPECT_EQ(cancelled->value("screen", ""), "SubscriptionsViewController");
    EXPECT_TRUE((*cancelled)["texts"].contains("020-000002")) << "nothing was removed";
    // Clicks reach the screen again: Done ends the editing.
    ASSERT_TRUE((*cancelled)["texts"].contains("Done")) << cancelled->dump(2);
    clickFrame((*cancelled)["texts"]["Done"]);
    auto done = waitForReport(
        [](const platform::Value& r) {
            return r.value("screen", "") == "SubscriptionsViewController" && r["texts"].contains("Edit") &&
                   !r.value("animating", true);
        },
        30);
    EXPECT_TRUE(done) << (report() ? report()->dump(2) : std::string("no report"));
    stop();
}

#endif  // SELFSERVICE_HAVE_XTEST

}  // namespace
