// R5: the desktop window's first frame and the window keeping up with a person.
//
// The first frame: from the start of the application in its window (`--window --scale 2`, a new data home, against
// the sandbox) to the first frame of it the X server shows (the window mapped under the brand's title, its pixels
// no longer the display's black background), against a bare program that loads the same libraries and the same
// display module and shows one plain frame in a window of the same size and title at once (bench/bare), the two
// interleaved.
//
// Keeping up: the application The application runs in its window (`--window --scale 2`) on a
// virtual X display of its own (Xvfb), against the sandbox, and is driven through a scripted path by the X server's
// test extension (XTest), as a person's mouse, wheel and keys would: the intro guide closed, the user name and
// password typed, log-in, the overview's pages (by the page arrows and by a drag), the side menu opened and
// closed, a screen pushed from an overview row and popped with the back button, and the wheel scrolling a table.
//
// What the person sees is read back from the X server (the window's pixels, through shared memory) as fast as it
// allows: the time from each input to the first frame whose pixels differ is that input's latency, and the distinct
// frames shown while a move runs give its frames a second. Before each input the window stands still.
// The application's --window-report names where its views are, so the path clicks what is on screen.
//
//   bench_window_bench [--runs N] [--verbose]
//
// Goals: the first frame within 1.5 times the bare window's; median input-to-frame within two frames at 60 Hz
// (33 ms), the 95th percentile within four (67 ms), and every move at 50 frames a second or more. Exits 0 when every
// goal is met.
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchDemo.h"
#include "bench/BenchTiming.h"
#include "platform/foundation/Value.h"

namespace fs = std::filesystem;
using benchtiming::nowMilliseconds;
using platform::Value;

namespace {

constexpr double kScale = 2;
constexpr double kStillMilliseconds = 300;    // no new frame for this long: the window stands still
constexpr double kAnswerMilliseconds = 3000;  // an input with no visible answer by then counts as missed
bool verbose = false;
int xErrors = 0;

// A request about a window that went away is not fatal: counted, and the window looked up again.
int countError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int out,
            int keepFd = -1) {
    pid_t child = fork();
    if (child == 0) {
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) close(fd);
        for (auto& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// A virtual X display on a free display number (the server picks it and says which).
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;
    bool start() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return false;
        // A black background behind the windows: a window's first frame is its first pixels that are not black.
        // No reset when the last client leaves: between two runs the server would refuse the next one for a moment.
        pid = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1024x1280x24", "-br",
                     "-nolisten", "tcp", "-noreset"},
                    {}, open("/dev/null", O_WRONLY), pipeFds[1]);
        close(pipeFds[1]);
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    ~VirtualDisplay() { stop(pid); }
};

// The top-level window shown under a title that begins with `title`; none when there is none.
Window viewableWindowNamed(Display* display, const std::string& title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            XWindowAttributes attributes;
            if (std::string(name).rfind(title, 0) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// Watches a starting program's window through the X server: the time from `start` to the first moment its window
// shows a pixel that is not black. -1 when none came within the time allowed or the program ended first.
class FirstFrameWatch {
public:
    explicit FirstFrameWatch(Display* display) : display_(display) {}
    ~FirstFrameWatch() { release(); }

    double wait(pid_t program, double start, const std::string& title, double seconds = 30) {
        Window window = 0;
        while (nowMilliseconds() - start < seconds * 1000) {
            if (waitpid(program, nullptr, WNOHANG) == program) return -1;
            if (!window) window = viewableWindowNamed(display_, title);
            XWindowAttributes attributes;
            if (window && (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable))
                window = 0;
            if (window && fit(attributes) && XShmGetImage(display_, window, image_, 0, 0, AllPlanes) && lit())
                return nowMilliseconds() - start;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return -1;
    }

private:
    // A shared-memory image of the window's size and visual.
    bool fit(const XWindowAttributes& attributes) {
        if (image_ && width_ == attributes.width && height_ == attributes.height) return true;
        release();
        image_ = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &shm_,
                                 unsigned(attributes.width), unsigned(attributes.height));
        if (!image_) return false;
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(attributes.height), IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(display_, &shm_);
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        width_ = attributes.width;
        height_ = attributes.height;
        return true;
    }
    void release() {
        if (!image_) return;
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
        image_ = nullptr;
    }
    bool lit() const {
        for (int y = 0; y < height_; ++y) {
            auto row = reinterpret_cast<const uint32_t*>(image_->data + size_t(y) * size_t(image_->bytes_per_line));
            for (int x = 0; x < width_; ++x)
                if (row[x] & 0xFFFFFFu) return true;
        }
        return false;
    }

    Display* display_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    int width_ = 0, height_ = 0;
};

// The first frame of the application and of the bare window, interleaved; false when a run showed none.
bool measureFirstFrames(const std::string& displayName, const std::string& base, int runs, bool& met) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    bool complete = true;
    std::vector<double> subject, baseline;
    {
        FirstFrameWatch watch(display);
        auto once = [&](bool application) {
            auto home = benchdemo::newFolder("window-bench-first-frame");
            const int out = open("/dev/null", O_WRONLY);
            const double start = nowMilliseconds();
            pid_t program =
                application
                    ? spawn({SELFSERVICE_APP_PROGRAM, "--brand", "Varko", "--home", (home / "data").string(),
                             "--server", base, "--window", "--scale", "2"},
                            {"DISPLAY=" + displayName}, out)
                    : spawn({BARE_WINDOW_PROGRAM, DISPLAY_MODULE, "Varko", "2"}, {"DISPLAY=" + displayName}, out);
            close(out);
            const double shown = watch.wait(program, start, "Varko");
            stop(program);
            fs::remove_all(home);
            if (shown < 0) {
                std::printf("R5  the %s showed no first frame\n", application ? "application" : "bare window");
                complete = false;
                return;
            }
            (application ? subject : baseline).push_back(shown);
        };
        once(true);  // the first start fills the page cache
        once(false);
        subject.clear();
        baseline.clear();
        for (int run = 0; run < runs; ++run) {
            if (run % 2) once(false);
            once(true);
            if (run % 2 == 0) once(false);
        }
    }
    XCloseDisplay(display);
    met = benchtiming::reportRatio("R5", "start to the first window frame", subject, baseline, 1.5);
    return complete;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double rank = p / 100 * double(values.size() - 1);
    const size_t low = size_t(std::floor(rank)), high = size_t(std::ceil(rank));
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// The application in its window, seen and driven through the X server.
class Session {
public:
    Session(std::string displayName, fs::path home) : displayName_(std::move(displayName)), home_(std::move(home)) {}
    ~Session() {
        if (image_) {
            XShmDetach(display_, &shm_);
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        }
        if (display_) XCloseDisplay(display_);
        stop(app_);
    }

    bool start(const std::string& base) {
        log_ = home_ / "app.log";
        int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        app_ = spawn({SELFSERVICE_APP_PROGRAM, "--brand", "Varko", "--home", (home_ / "data").string(), "--server",
                      base, "--window", "--scale", "2", "--window-report", report().string()},
                     {"DISPLAY=" + displayName_}, out);
        close(out);
        display_ = XOpenDisplay(displayName_.c_str());
        if (!display_) return fail("cannot open the display " + displayName_);
        int a, b, c, d;
        if (!XTestQueryExtension(display_, &a, &b, &c, &d)) return fail("the display has no XTest");
        if (!XShmQueryExtension(display_)) return fail("the display has no shared-memory images");
        // The window is taken once it has been shown for a moment (a window made and dropped while the display
        // module starts is not it), and shows a frame.
        const double until = nowMilliseconds() + 60000;
        while (!findWindow() || !waitForReport([](const Value&) { return true; }, 0.05)) {
            window_ = 0;
            if (nowMilliseconds() > until || exited()) return fail("the application's window did not appear");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window_, &attributes);
        width_ = attributes.width;
        height_ = attributes.height;
        image_ = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &shm_,
                                 unsigned(width_), unsigned(height_));
        if (!image_) return fail("no shared-memory image");
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height_), IPC_CREAT | 0600);
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        XShmAttach(display_, &shm_);
        XSync(display_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (verbose) std::printf("    window 0x%lx %dx%d, %d X errors\n", window_, width_, height_, xErrors);
        return true;
    }

    // The window's pixels as a PPM picture (for a look at what the bench saw).
    void dump(const fs::path& file) {
        std::vector<char> pixels;
        grab(pixels);
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << width_ << " " << height_ << "\n255\n";
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(pixels.data()) +
                                         size_t(y) * size_t(image_->bytes_per_line) + size_t(x) * 4;
                out << p[2] << p[1] << p[0];
            }
    }

    const std::string& failure() const { return failure_; }
    bool fail(const std::string& why) {
        if (failure_.empty()) {
            std::ifstream in(log_);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            failure_ = why + (text.empty() ? ""
                                           : "\n--- application log (end) ---\n" +
                                                 text.substr(text.size() > 3000 ? text.size() - 3000 : 0));
        }
        return false;
    }

    // The last report that satisfies `condition`, waiting for it.
    std::optional<Value> waitForReport(const std::function<bool(const Value&)>& condition, double seconds = 30) {
        const double until = nowMilliseconds() + seconds * 1000;
        while (nowMilliseconds() < until && !exited()) {
            std::ifstream in(report());
            Value value = Value::parse(in, nullptr, false);
            if (!value.is_discarded() && value.is_object() && condition(value)) return value;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    std::optional<Value> waitForScreen(const std::string& screen, double seconds = 30) {
        return waitForReport([&](const Value& r) { return r.value("screen", "") == screen && r["alerts"].empty(); },
                             seconds);
    }

    // Where a view of the report is, in the window's pixels (its middle); none when it is not on screen.
    static std::optional<std::pair<int, int>> middleOf(const Value& frame) {
        if (!frame.is_array() || frame.size() != 4) return std::nullopt;
        return std::make_pair(int((frame[0].get<double>() + frame[2].get<double>() / 2) * kScale),
                              int((frame[1].get<double>() + frame[3].get<double>() / 2) * kScale));
    }

    // Waits until no new frame has come for kStillMilliseconds (at most `seconds`).
    void waitUntilStill(double seconds = 5) {
        grab(last_);
        double lastChange = nowMilliseconds();
        const double until = lastChange + seconds * 1000;
        std::vector<char> now;
        while (nowMilliseconds() < until && nowMilliseconds() - lastChange < kStillMilliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            grab(now);
            if (now != last_) {
                last_.swap(now);
                lastChange = nowMilliseconds();
            }
        }
    }

    struct Answer {
        double latency = -1;         // ms from the input to the first changed frame; -1: none came
        std::vector<double> frames;  // ms at which each distinct frame was seen, from the first changed one on
    };

    // Gives an input and watches the window: the first changed frame, then (when `follow`) every frame until it
    // stands still again.
    Answer measure(const std::function<void()>& input, bool follow) { return measure({{0, input}}, follow); }

    // The same for an input of several steps, each given `at` ms after the first (a drag); the latency counts
    // from the step `from`.
    struct Step {
        double at;
        std::function<void()> act;
    };
    Answer measure(const std::vector<Step>& steps, bool follow, size_t from = 0) {
        waitUntilStill();
        Answer answer;
        const double start = nowMilliseconds();
        size_t given = 0;
        auto giveDue = [&] {
            bool any = false;
            while (given < steps.size() && nowMilliseconds() - start >= steps[given].at) {
                steps[given++].act();
                any = true;
            }
            if (any) XFlush(display_);
        };
        giveDue();
        std::vector<char> now;
        double lastChange = 0;
        while (nowMilliseconds() - start < kAnswerMilliseconds + steps.back().at) {
            giveDue();
            grab(now);
            if (now != last_) {
                const double t = nowMilliseconds();
                answer.latency = t - start - steps[std::min(from, steps.size() - 1)].at;
                answer.frames.push_back(t);
                lastChange = t;
                last_.swap(now);
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (answer.latency >= 0 && follow) {
            while ((given < steps.size() || nowMilliseconds() - lastChange < kStillMilliseconds) &&
                   nowMilliseconds() - start < 10000) {
                giveDue();
                grab(now);
                if (now != last_) {
                    lastChange = nowMilliseconds();
                    answer.frames.push_back(lastChange);
                    last_.swap(now);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        while (given < steps.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            giveDue();
        }
        return answer;
    }

    void moveTo(int x, int y) {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &rootX, &rootY, &child);
        XTestFakeMotionEvent(display_, -1, rootX + x, rootY + y, CurrentTime);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
    }
    void click(std::pair<int, int> at) {
        moveTo(at.first, at.second);
        button(1, true);
        button(1, false);
    }
    void key(const std::string& name) {
        KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
    void flush() { XFlush(display_); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    fs::path report() const { return home_ / "window.json"; }

    bool exited() {
        if (app_ > 0 && waitpid(app_, nullptr, WNOHANG) == app_) app_ = -1;
        return app_ <= 0;
    }

    bool findWindow() {
        if (!window_) window_ = viewableWindowNamed(display_, "Varko");
        return window_ != 0;
    }

    void grab(std::vector<char>& out) {
        XShmGetImage(display_, window_, image_, 0, 0, AllPlanes);
        const size_t bytes = size_t(image_->bytes_per_line) * size_t(height_);
        out.assign(image_->data, image_->data + bytes);
    }

    std::string displayName_;
    fs::path home_, log_;
    pid_t app_ = -1;
    Display* display_ = nullptr;
    Window window_ = 0;
    int width_ = 0, height_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    std::vector<char> last_;
    std::string failure_;
};

// What one run of the path measured.
struct Figures {
    std::vector<double> latencies;                      // ms, every input
    std::vector<std::pair<std::string, double>> moves;  // frames a second of each move
    std::vector<std::string> missed;                    // inputs that showed nothing
};

void note(Figures& figures, const std::string& what, const Session::Answer& answer, bool isMove) {
    if (answer.latency < 0) {
        figures.missed.push_back(what);
        if (verbose) std::printf("    %-28s no change\n", what.c_str());
        return;
    }
    figures.latencies.push_back(answer.latency);
    double fps = 0;
    if (isMove && answer.frames.size() >= 3) {
        // The move's frames, from the first changed one to the last, which is the model's end value. An input can
        // start more than one animation, one after the other (a page that comes into view, then its rings filling
        // a moment later): a still spell of more than kStillSpellMilliseconds parts them, and each is counted on
        // its own, the slowest standing for the input.
        constexpr double kStillSpellMilliseconds = 100;
        size_t first = 0;
        fps = -1;
        for (size_t i = 1; i <= answer.frames.size(); ++i) {
            if (i < answer.frames.size() && answer.frames[i] - answer.frames[i - 1] <= kStillSpellMilliseconds)
                continue;
            const double span = answer.frames[i - 1] - answer.frames[first];
            if (i - first >= 3 && span > 0) {
                const double rate = double(i - first - 1) * 1000 / span;
                fps = fps < 0 ? rate : std::min(fps, rate);
            }
            first = i;
        }
        if (fps >= 0) figures.moves.emplace_back(what, fps);
        else
            fps = 0;
    }
    if (verbose)
        std::printf("    %-28s %7.1f ms%s\n", what.c_str(), answer.latency,
                    isMove ? ("  " + std::to_string(answer.frames.size()) + " frames, " + std::to_string(int(fps)) +
                              " fps")
                                 .c_str()
                           : "");
}

// One pass along the path, from a fresh data home to the wheel on the overview.
bool runPath(const std::string& displayName, const std::string& base, Figures& figures, std::string& failure) {
    auto home = benchdemo::newFolder("window-bench-home");
    struct Cleanup {
        fs::path folder;
        ~Cleanup() { fs::remove_all(folder); }
    } cleanup{home};
    Session session(displayName, home);
    auto fail = [&](const std::string& why) {
        session.fail(why);
        failure = session.failure();
        return false;
    };
    if (!session.start(base)) return fail("");

    // The intro guide, closed by a click (a click while the window is still being mapped may go nowhere).
    auto login = session.waitForReport(
        [](const Value& r) {
            return r["views"].contains("closeGuide") || (r["views"].contains("username") && r["alerts"].empty());
        },
        60);
    if (!login) return fail("no log-in screen");
    for (int attempt = 0; attempt < 3 && login->at("views").contains("closeGuide"); ++attempt) {
        auto at = Session::middleOf((*login)["views"]["closeGuide"]);
        note(figures, "close the intro guide", session.measure([&] { session.click(*at); }, true), true);
        auto next = session.waitForReport(
            [](const Value& r) {
                return !r["views"].contains("closeGuide") && r["views"].contains("username") && r["alerts"].empty();
            },
            10);
        if (next) login = next;
    }
    if (verbose) session.dump("/tmp/window-bench-login.ppm");
    if (login->at("views").contains("closeGuide")) return fail("the intro guide did not close");

    // The user name and password, key by key: each key's letter (or bullet) is an answer.
    auto type = [&](const std::string& field, const std::string& text) {
        auto at = Session::middleOf((*login)["views"][field]);
        if (!at) return false;
        session.measure([&] { session.click(*at); }, false);
        for (char c : text) {
            const std::string name = c == '-' ? "minus" : std::string(1, c);
            note(figures, "key " + std::string(1, c), session.measure([&] { session.key(name); }, false), false);
        }
        return true;
    };
    if (!type("username", benchdemo::kOwner) || !type("password", benchdemo::kPassword))
        return fail("no user name or password field");
    auto loginButton = Session::middleOf((*login)["views"]["login"]);
    if (!loginButton) return fail("no log-in button");
    note(figures, "log in", session.measure([&] { session.click(*loginButton); }, false), false);
    auto overview = session.waitForReport(
        [](const Value& r) {
            return r.value("screen", "") == "OverviewViewController" && r["alerts"].empty() &&
                   !r.value("animating", true);
        },
        90);
    if (!overview) {
        auto last = session.waitForReport([](const Value&) { return true; }, 1);
        return fail("the overview did not come (last report: " +
                    (last ? last->value("screen", "?") + ", alerts " + (*last)["alerts"].dump() + ", animating " +
                                (last->value("animating", false) ? "yes" : "no")
                          : std::string("none")) +
                    ")");
    }

    // The overview's pages: by the header's arrows, then by a drag that follows the pointer.
    if (auto next = Session::middleOf((*overview)["views"]["nextPage"])) {
        note(figures, "next page (arrow)", session.measure([&] { session.click(*next); }, true), true);
        session.waitForReport([](const Value& r) { return !r.value("animating", true); });
    }
    if (auto previous = session.waitForReport(
            [](const Value& r) { return r["views"].contains("previousPage") && !r.value("animating", true); }, 5)) {
        auto at = Session::middleOf((*previous)["views"]["previousPage"]);
        note(figures, "previous page (arrow)", session.measure([&] { session.click(*at); }, true), true);
        session.waitForReport([](const Value& r) { return !r.value("animating", true); });
    }
    {
        // A drag to the left across the page's middle, a step every 8 ms, then let go: the page follows the
        // pointer and settles on the next one.
        const int y = session.height() / 2, from = session.width() * 3 / 4;
        session.measure([&] { session.moveTo(from, y); }, false);
        std::vector<Session::Step> drag{{0, [&] { session.button(1, true); }}};
        for (int step = 1; step <= 30; ++step)
            drag.push_back({step * 8.0, [&, step] { session.moveTo(from - step * 12, y); }});
        drag.push_back({31 * 8.0, [&] { session.button(1, false); }});
        auto answer = session.measure(drag, true, 1);
        // The latency of a drag counts from its first move.
        note(figures, "drag the pages", answer, true);
        session.waitForReport([](const Value& r) { return !r.value("animating", true); });
    }
    overview = session.waitForReport(
        [](const Value& r) { return !r.value("animating", true) && r["views"].contains("previousPage"); }, 5);
    if (overview) {
        auto at = Session::middleOf((*overview)["views"]["previousPage"]);
        note(figures, "back to the first page", session.measure([&] { session.click(*at); }, true), true);
    }

    // The side menu, opened and closed by the bar's menu button.
    overview = session.waitForReport(
        [](const Value& r) {
            return r.value("screen", "") == "OverviewViewController" && !r.value("animating", true) &&
                   r["views"].contains("navigationLeft");
        },
        10);
    if (!overview) return fail("no menu button on the overview");
    auto menuButton = Session::middleOf((*overview)["views"]["navigationLeft"]);
    note(figures, "open the menu", session.measure([&] { session.click(*menuButton); }, true), true);
    // The menu button moved aside with the front screen.
    auto open = session.waitForReport(
        [](const Value& r) { return !r.value("animating", true) && r["views"].contains("navigationLeft"); });
    if (open) menuButton = Session::middleOf((*open)["views"]["navigationLeft"]);
    note(figures, "close the menu", session.measure([&] { session.click(*menuButton); }, true), true);
    session.waitForReport([](const Value& r) { return !r.value("animating", true); });

    // A push from an overview row on screen (the first that leads to another screen) and the pop back.
    overview = session.waitForReport(
        [](const Value& r) { return r.value("screen", "") == "OverviewViewController" && !r.value("animating", true); },
        10);
    if (!overview) return fail("the overview did not come back");
    bool pushed = false;
    for (const auto& row : (*overview)["rows"]) {
        auto at = Session::middleOf(row["frame"]);
        if (!at || at->first <= 0 || at->first >= session.width() || at->second <= 130 ||
            at->second >= session.height() - 40)
            continue;
        auto answer = session.measure([&] { session.click(*at); }, true);
        auto top = session.waitForReport([](const Value& r) { return !r.value("animating", true); }, 10);
        if (top && top->value("screen", "") != "OverviewViewController") {
            note(figures, "push " + top->value("screen", ""), answer, true);
            auto back = Session::middleOf((*top)["views"]["navigationBack"]);
            if (!back) return fail("no back button on " + top->value("screen", ""));
            note(figures, "pop back", session.measure([&] { session.click(*back); }, true), true);
            if (!session.waitForScreen("OverviewViewController", 10)) return fail("the pop did not come back");
            pushed = true;
            break;
        }
    }
    if (!pushed) return fail("no overview row led to another screen");

    // The wheel over the overview's table: three notches down, three up.
    overview = session.waitForReport([](const Value& r) { return !r.value("animating", true); }, 10);
    const std::pair<int, int> middle{session.width() / 2, session.height() * 2 / 3};
    session.measure([&] { session.moveTo(middle.first, middle.second); }, false);
    for (unsigned wheel : {5u, 5u, 5u, 4u, 4u, 4u})
        note(figures, wheel == 5 ? "wheel down" : "wheel up",
             session.measure(
                 [&] {
                     session.button(wheel, true);
                     session.button(wheel, false);
                 },
                 true),
             false);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--verbose")
            verbose = true;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    XSetErrorHandler(countError);
    VirtualDisplay display;
    if (!display.start()) {
        std::printf("R5  cannot start a virtual X display (Xvfb, from scripts/bootstrap)\n");
        return 1;
    }
    benchdemo::Server server(3);  // an owner of three numbers: three overview pages
    const std::string base = server.server.baseURL();

    bool firstFrameMet = false;
    bool complete = measureFirstFrames(display.name, base, std::max(9, 3 * runs), firstFrameMet);
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        if (verbose) std::printf("R5  run %d\n", run + 1);
        std::string failure;
        if (!runPath(display.name, base, figures, failure)) {
            std::printf("R5  run %d stopped: %s\n", run + 1, failure.c_str());
            complete = false;
        }
    }
    const double median = benchtiming::median(figures.latencies), p95 = percentile(figures.latencies, 95);
    std::printf("R5  %zu inputs, %zu moves, %zu inputs that showed nothing\n", figures.latencies.size(),
                figures.moves.size(), figures.missed.size());
    for (auto& missed : figures.missed) std::printf("    showed nothing: %s\n", missed.c_str());
    bool met = benchtiming::reportLimit("R5", "input to changed frame, median", median, 33, "ms") && firstFrameMet;
    met = benchtiming::reportLimit("R5", "input to changed frame, 95th percentile", p95, 67, "ms") && met;
    double slowest = 1e9;
    for (auto& [what, fps] : figures.moves) slowest = std::min(slowest, fps);
    if (figures.moves.empty()) slowest = 0;
    std::vector<double> rates;
    for (auto& move : figures.moves) rates.push_back(move.second);
    std::printf("    moves (fps): ");
    for (auto& [what, fps] : figures.moves) std::printf("%s %.0f; ", what.c_str(), fps);
    std::printf("\n");
    const bool fast = slowest >= 50;
    std::printf("R5  %-44s %8.1f fps (median %.1f)  goal >= 50 fps  %s\n", "frames a second of the slowest move",
                slowest, benchtiming::median(rates), fast ? "PASS" : "MISS");
    met = met && fast;
    if (!complete) std::printf("R5  some runs did not go through the whole path\n");
    return met && complete && figures.missed.empty() ? 0 : 1;
}
