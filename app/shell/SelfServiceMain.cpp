#include "app/shell/SelfServiceMain.h"

#include <cairo.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include "app/look/BrandResources.h"
#include "app/shell/DemoLogin.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/ScreenTour.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataHomeLock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileWriter.h"
#include "platform/foundation/HeapPages.h"
#include "platform/foundation/KillPoint.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/RegularExpression.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/services/LocationSource.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace {

// Writes a numbered PNG of the key window as soon as the loop has settled after some work and the picture
// differs from the last one. The last picture is remembered by its size and a 64-bit digest of its pixels, not
// kept (megabytes for as long as the program runs).
class SnapshotWriter {
public:
    explicit SnapshotWriter(fs::path folder) : folder_(std::move(folder)) {}

    void start() {
        platform::RunLoop::main().setIdleObserver([this] { tick(); });
    }
    void stop() { platform::RunLoop::main().setIdleObserver(nullptr); }

private:
    struct Digest {
        int width = 0, height = 0;
        size_t pixels = 0;
        bool operator==(const Digest&) const = default;
    };

    void tick() {
        auto app = platform::Application::sharedIfExists();
        auto window = app ? app->keyWindow() : nullptr;
        if (!window) return;
        auto image = platform::Renderer::imageOfView(*window);
        if (!image) return;
        const Digest digest = digestOf(*image);
        if (last_ && *last_ == digest) return;
        char name[32];
        std::snprintf(name, sizeof(name), "snapshot-%04d.png", ++count_);
        std::error_code ec;
        fs::create_directories(folder_, ec);
        // Written whole or not at all: a reader never sees half a picture.
        if (platform::writeFileAtomically(folder_ / name, image->pngData(), 0644))
            platform::Log::info(std::string("selfservice: wrote ") + (folder_ / name).string());
        last_ = digest;
    }

    static Digest digestOf(const platform::Image& image) {
        cairo_surface_t* surface = image.surface();
        cairo_surface_flush(surface);
        const size_t bytes =
            static_cast<size_t>(cairo_image_surface_get_stride(surface)) * static_cast<size_t>(image.pixelHeight());
        const std::string_view pixels(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)), bytes);
        return Digest{image.pixelWidth(), image.pixelHeight(), std::hash<std::string_view>{}(pixels)};
    }

    fs::path folder_;
    std::optional<Digest> last_;
    int count_ = 0;
};

// For tests of the window: what is on screen, written whenever the loop is idle, nothing animates and it changed
// (see --window-report).
class WindowReport {
public:
    static constexpr double kInterval = 0.2;

    WindowReport(fs::path file, std::shared_ptr<platform::DesktopWindow> window)
        : file_(std::move(file)), window_(std::move(window)) {}

    void start() {
        timer_ = platform::Timer::scheduled(kInterval, true, [this](platform::Timer&) { tick(); });
    }
    void stop() {
        if (timer_) timer_->invalidate();
        timer_.reset();
    }

private:
    void tick() {
        // Only what the window shows: its frame drawn since the last work, nothing left to run.
        if (platform::RunLoop::main().pendingTaskCount() > 0 || !window_->isCurrent()) return;
        if (writing_.valid()) {
            if (writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
            if (!writing_.get()) lastContent_.clear();  // written again at the next tick
        }
        auto app = platform::Application::sharedIfExists();
        auto window = app ? app->keyWindow() : nullptr;
        if (!window) return;
        window->layoutIfNeeded();
        platform::Value views = platform::Value::object(), texts = platform::Value::object();
        platform::Value rows = platform::Value::array();
        collect(*window, views, texts, rows);
        platform::Value alerts = platform::Value::array();
        for (auto& alert : app->visibleAlerts()) alerts.push_back(alert->title());
        auto animator = platform::PresentationAnimator::shared();
        platform::Value state = {{"screen", TourActions::topScreenClass()},
                                 {"scale", window_->scale()},
                                 {"animating", animator->isAnimating()},
                                 {"alerts", alerts},
                                 {"views", views},
                                 {"texts", texts},
                                 {"rows", rows}};
        const std::string content = state.dump();
        if (content == lastContent_ && window_->framesShown() == lastFrames_) return;
        // While something moves only the state is written, so that a reader knows the picture is not current.
        // (Views that draw with the clock tell so as they are drawn: the picture is made first.) The picture is
        // made only when something changed: it costs a frame's drawing on the loop.
        std::shared_ptr<platform::Image> picture;
        if (!state["animating"].get<bool>()) picture = platform::Renderer::imageOfView(*window, window_->scale());
        const bool animating = !picture || animator->isAnimating();
        state["animating"] = animating;
        state["frames"] = window_->framesShown();
        // The picture is encoded and written, then the state, on a thread of their own: encoding costs about a
        // frame's drawing, which the loop need not wait for. The next report waits until they are written.
        writing_ = std::async(std::launch::async,
                              [file = file_, picture = animating ? nullptr : picture, text = state.dump(2) + "\n"] {
                                  fs::path png = file;
                                  png += ".png";
                                  if (picture && !platform::writeFileAtomically(png, picture->pngData(), 0644))
                                      return false;
                                  return platform::writeFileAtomically(file, text, 0644);
                              });
        lastContent_ = animating ? std::string() : content;
        lastFrames_ = window_->framesShown();
    }

    static platform::Value frameOf(const platform::View& view) {
        platform::Rect r = view.convertRectToView(view.bounds(), nullptr);
        return {r.origin.x, r.origin.y, r.size.width, r.size.height};
    }

    // Views by identifier (the second and later views of one identifier as "name#2", "name#3" ...); the navigation
    // bar's back button and left button as "navigationBack" and "navigationLeft"; views by the text they show (the
    // first view in tree order that shows it); and the table rows in view with their texts.
    static void collect(const platform::View& view, platform::Value& out, platform::Value& texts,
                        platform::Value& rows) {
        if (view.isHidden() || view.alpha() < 0.01) return;
        const std::string& identifier = view.accessibilityIdentifier();
        if (!identifier.empty()) {
            std::string key = identifier;
            for (int n = 2; out.contains(key); ++n) key = identifier + "#" + std::to_string(n);
            out[key] = frameOf(view);
        }
        if (const std::string text = view.displayedText(); !text.empty() && !texts.contains(text))
            texts[text] = frameOf(view);
        if (auto* bar = dynamic_cast<const platform::NavigationBar*>(&view)) {
            auto back = bar->backButton();
            if (back && back->window() && !back->isHidden() && back->alpha() >= 0.01)
                out["navigationBack"] = frameOf(*back);
            auto item = bar->topItem();
            auto left = item ? item->leftBarButtonItem() : nullptr;
            if (auto custom = left ? left->customView() : nullptr; custom && custom->window() && !custom->isHidden())
                out["navigationLeft"] = frameOf(*custom);
        }
        if (auto* cell = dynamic_cast<const platform::TableViewCell*>(&view)) {
            std::string text;
            if (auto label = cell->textLabel(); label && !label->isHidden()) text = label->text();
            if (text.empty()) text = firstText(view);
            rows.push_back({{"text", text}, {"frame", frameOf(view)}});
        }
        for (auto& sub : view.subviews()) collect(*sub, out, texts, rows);
    }

    static std::string firstText(const platform::View& view) {
        if (view.isHidden()) return {};
        if (auto* label = dynamic_cast<const platform::Label*>(&view); label && !label->text().empty())
            return label->text();
        for (auto& sub : view.subviews())
            if (auto text = firstText(*sub); !text.empty()) return text;
        return {};
    }

    fs::path file_;
    std::shared_ptr<platform::DesktopWindow> window_;
    std::shared_ptr<platform::Timer> timer_;
    std::string lastContent_;
    unsigned long long lastFrames_ = 0;
    std::future<bool> writing_;  // the last report's files being written
};

// What a first log-in would otherwise load on the main thread, made ready beside it while the log-in screen waits:
// ICU's shared data behind the back end's dates and the overview's dates and amounts (the locale's calendar,
// symbols and number formats, the time zone's rules, the host's zone) and behind the log-in screen's check of the
// user name (the regular expressions' character sets). ICU keeps them for the whole process, whichever thread
// asked first; the formatters themselves are each thread's own.
void prepareLogInData() {
    platform::DateFormatter backEnd;
    backEnd.setLocale(platform::Locale::posix());
    backEnd.setTimeZone(platform::TimeZone::current());
    for (const char* pattern : {"yyyy-MM-dd+HH:mm", "yyyy-MM-dd", "yyyy-MM-dd'T'HH:mm:ssZ"}) {
        backEnd.setDateFormat(pattern);
        backEnd.dateFromString("2015-03-01+10:00");
    }
    platform::DateFormatter display;
    display.setDateFormat("dd.MM.yyyy");
    display.stringFromDate(0);
    platform::NumberFormatter amounts;
    amounts.setNumberStyle(platform::NumberFormatter::Style::Decimal);
    amounts.stringFromNumber(1234.5);
    platform::RegularExpression::textMatches("4520000001", "^[0-9]+$");
}

// The libraries whose first use is slow (the fonts: their configuration, faces and shaping; the HTTP library
// and its TLS set-up) are made ready on threads of their own while the main thread reads the settings, opens the
// stores and builds the first screen: the HTTP library beside the fonts, since the launch's first request comes
// about when the first screen's last face is made. Both are safe to use from any thread (the fonts under their
// lock), and the main thread waits only for what it needs before it is ready. What only the log-in needs (the
// dates and amounts, the wait overlay's and the overview's faces) waits until the first screen has settled: made
// beside it, each new face would hold the fonts' lock and start threads of the text library while the first
// screen lays out its texts. Joined when the program ends; what is not made by then is left.
class StartUpPreparation {
public:
    StartUpPreparation() : network_([] { platform::NetworkSession::prepare(); }), thread_([this] { prepare(); }) {}
    ~StartUpPreparation() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
        network_.join();
    }
    StartUpPreparation(const StartUpPreparation&) = delete;
    StartUpPreparation& operator=(const StartUpPreparation&) = delete;

    // The first screen is up and the loop has settled: what the log-in needs is made ready from now on.
    void firstScreenSettled() {
        {
            std::lock_guard lock(mutex_);
            settled_ = true;
        }
        changed_.notify_all();
    }

private:
    using Face = std::pair<const char*, double>;

    void prepare() {
        // The faces and sizes the first screen lays out, in the order it lays them out (each new one costs a
        // font set-up).
        for (auto [name, size] :
             {Face{"HelveticaNeue-Medium", 17}, Face{"HelveticaNeue-Bold", 17}, Face{"HelveticaNeue-Bold", 14},
              Face{"HelveticaNeue", 14}, Face{"HelveticaNeue-Bold", 15}, Face{"HelveticaNeue", 15}})
            platform::measureText("Ag", platform::Font::named(name, size));
        // The threads the launch would otherwise start on the main thread: the watch for network changes (its
        // first look at the network's state) and the writer of the settings it changes.
        platform::Reachability::prepare();
        platform::FileWriter::shared();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return settled_ || ending_; });
        }
        if (ending()) return;
        // The network threads the launch's requests left unstarted: the log-in's burst of requests takes them all.
        if (auto session = platform::NetworkSession::current()) session->startLanes();
        prepareLogInData();
        // The wait overlay's and the overview pages' faces and sizes, shown at the first log-in.
        for (auto [name, size] :
             {Face{"HelveticaNeue", 17}, Face{"HelveticaNeue-Light", 30}, Face{"HelveticaNeue-Light", 20},
              Face{"HelveticaNeue-Light", 18}, Face{"HelveticaNeue-Light", 17}, Face{"HelveticaNeue-Thin", 20},
              Face{"HelveticaNeue-Medium", 18}, Face{"HelveticaNeue-Medium", 13}, Face{"HelveticaNeue", 16},
              Face{"HelveticaNeue", 13}, Face{"HelveticaNeue", 12}}) {
            if (ending()) return;
            platform::measureText("Ag 0123456789", platform::Font::named(name, size));
        }
    }

    bool ending() {
        std::lock_guard lock(mutex_);
        return ending_;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool settled_ = false;
    bool ending_ = false;
    std::thread network_;  // the launch's first request
    std::thread thread_;   // last: starts once the members it uses are made
};

bool isPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

std::optional<SelfServiceMain::Options> SelfServiceMain::parse(const std::vector<std::string>& arguments,
                                                               std::string* error) {
    Options options;
    auto fail = [error](const std::string& text) -> std::optional<Options> {
        if (error) *error = text;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](const std::string& option) -> std::optional<std::string> {
            if (argument.rfind(option + "=", 0) == 0) return argument.substr(option.size() + 1);
            if (argument == option && i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        auto is = [&](const std::string& option) { return argument == option || argument.rfind(option + "=", 0) == 0; };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--exit-when-idle") {
            options.exitWhenIdle = true;
        } else if (is("--brand")) {
            auto brand = value("--brand");
            if (!brand || brand->empty()) return fail("--brand needs a name");
            options.brand = *brand;
        } else if (is("--home")) {
            auto home = value("--home");
            if (!home || home->empty()) return fail("--home needs a folder");
            options.home = *home;
        } else if (is("--snapshot")) {
            auto folder = value("--snapshot");
            if (!folder || folder->empty()) return fail("--snapshot needs a folder");
            options.snapshotFolder = *folder;
        } else if (is("--server")) {
            auto base = value("--server");
            if (!base || (base->rfind("http://", 0) != 0 && base->rfind("https://", 0) != 0))
                return fail("--server needs an http or https address");
            while (base->size() > 1 && base->back() == '/') base->pop_back();
            options.server = *base;
        } else if (is("--trust-certificates")) {
            auto file = value("--trust-certificates");
            if (!file || file->empty()) return fail("--trust-certificates needs a file");
            options.trustedCertificates = *file;
        } else if (is("--location")) {
            auto text = value("--location");
            std::string why = "a position is missing";
            auto position = text ? platform::LocationSource::parseCoordinate(*text, &why) : std::nullopt;
            if (!position) return fail("--location needs LAT,LON in decimal degrees: " + why);
            options.location = position;
        } else if (is("--tour")) {
            auto folder = value("--tour");
            if (!folder || folder->empty()) return fail("--tour needs a folder");
            options.tourFolder = *folder;
        } else if (argument == "--window") {
            options.window = true;
        } else if (is("--scale")) {
            auto scale = value("--scale");
            double number = scale ? platform::text::doubleValue(*scale) : 0;
            if (!scale || !(number >= 1 && number <= kMaximumScale))
                return fail("--scale needs a number from 1 to " + platform::text::formatShortest(kMaximumScale));
            options.scale = number;
        } else if (is("--window-report")) {
            auto file = value("--window-report");
            if (!file || file->empty()) return fail("--window-report needs a file");
            options.windowReport = *file;
        } else if (is("--demo-login")) {
            auto user = value("--demo-login");
            if (!user || user->empty()) return fail("--demo-login needs a user name");
            options.demoUser = *user;
        } else if (is("--login-timing")) {
            auto file = value("--login-timing");
            if (!file || file->empty()) return fail("--login-timing needs a file");
            options.loginTiming = *file;
        } else {
            return fail("unknown option " + argument);
        }
    }
    if (options.demoUser && !options.snapshotFolder && !options.tourFolder)
        return fail("--demo-login needs --snapshot DIR for its screens");
    if (options.loginTiming && (!options.demoUser || options.tourFolder))
        return fail("--login-timing times --demo-login's log-in: give --demo-login USER, without --tour");
    if (options.tourFolder && options.snapshotFolder)
        return fail("--tour writes its own pictures: leave out --snapshot");
    if (options.window && (options.tourFolder || options.demoUser))
        return fail("--window is for a person at the desktop: leave out --tour and --demo-login");
    if (!options.window && (options.scale > 0 || options.windowReport))
        return fail("--scale and --window-report need --window");
    if (options.exitWhenIdle && (options.snapshotFolder || options.demoUser || options.tourFolder || options.window))
        return fail("--exit-when-idle goes without --snapshot, --demo-login, --tour and --window");
    return options;
}

std::string SelfServiceMain::usage(const std::string& program) {
    return "usage: " + program +
           " [--brand NAME] [--home DIR] [--snapshot DIR] [--server BASE] [--trust-certificates FILE]\n"
           "       [--location LAT,LON]\n"
           "       [--demo-login USER [--login-timing FILE]] [--tour DIR]\n"
           "       [--window [--scale N] [--window-report FILE]] [--exit-when-idle]\n"
           "\n"
           "Runs the self-service application headless until SIGTERM or SIGINT.\n"
           "  --brand NAME     brand whose settings to use (a folder of resources/brands, e.g. Varko, Varko_DK,\n"
           "                   or its brand name, e.g. \"Varko DK\"); default Varko\n"
           "  --home DIR       data home (documents, preferences, caches, secrets); default $SELFSERVICE_HOME\n"
           "                   or ~/.local/share/selfservice\n"
           "  --snapshot DIR   write a PNG of the window (snapshot-0001.png, ...) whenever it has changed\n"
           "  --server BASE    use BASE instead of http://127.0.0.1:8642 for the brand's and framework's servers\n"
           "  --trust-certificates FILE\n"
           "                   verify https servers against the certificates of FILE (PEM) instead of the\n"
           "                   system's, for a test server with a certificate of its own; still verified\n"
           "  --location LAT,LON\n"
           "                   the device's position for this run, in decimal degrees (e.g. 55.6794,12.5866),\n"
           "                   instead of the desktop's location service; without it the service is asked, and\n"
           "                   $SELFSERVICE_LOCATION (LAT,LON) is the position when the service has none\n"
           "  --demo-login USER\n"
           "                   log in as USER through the log-in screen (password from $SELFSERVICE_DEMO_PASSWORD),\n"
           "                   write intro.png, login.png and overview.png into the --snapshot folder, and exit\n"
           "  --login-timing FILE\n"
           "                   with --demo-login: write the log-in's timing to FILE (JSON), from the tap on \"log "
           "in\"\n"
           "                   to the overview filled for every number: the monotonic clock's milliseconds at both,\n"
           "                   the main thread's processor time between them and the requests under way meanwhile\n"
           "  --tour DIR       log in the same way (as --demo-login's USER, default the demo owner " +
           std::string(kDemoOwner) +
           "),\n"
           "                   then visit every screen a person can reach, one PNG per step (NN-ScreenClass.png)\n"
           "                   and a contact sheet tour.png in DIR; exits 1 naming a step that was not reached\n"
           "  --window         show the application in a desktop window (mouse, wheel and keyboard) until it is\n"
           "                   closed; needs a desktop display (DISPLAY or WAYLAND_DISPLAY)\n"
           "  --scale N        the window's pixels per point, 1 to 4; default 2 on high-density displays, else 1\n"
           "  --window-report FILE\n"
           "                   for tests: whenever the window changed, write the top screen, the named views'\n"
           "                   frames and the frame count to FILE (JSON) and the renderer's picture to FILE.png\n"
           "  --exit-when-idle print \"idle\" and exit once the first screen is up and the loop has settled\n"
           "  --help           this text\n";
}

std::optional<fs::path> SelfServiceMain::brandPropertyList(const fs::path& resources, const std::string& brand) {
    if (!isPlainName(brand)) return std::nullopt;
    std::string folder = brand;
    for (char& c : folder)
        if (c == ' ') c = '_';
    auto path = resources / "brands" / folder / "brand.plist";
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

namespace {

// About what the main thread's heap grows by from the start to the first screen (the first screen of a new data
// home takes a little more than a megabyte; what it takes beyond is faulted in as before).
constexpr std::size_t kStartHeapBytes = 1u << 20;

// The allocator's settings for a program of this shape (one main loop, a few worker threads, pictures of
// megabytes drawn now and then): blocks from 128 KiB up are mapped on their own, so that a picture's bitmap
// goes back to the system once drawn (by default the limit grows with the first freed block, and later ones
// stay in the heap), and the threads keep up to eight arenas: the main thread frees every reply the network
// threads read, and with fewer arenas than threads it waits on their locks (with a single one, also while the
// start-up preparation thread sets up the fonts). Freed room at the top of a heap is given back only past a few
// megabytes: each reply of a log-in is read into a tree that goes once the reply is applied, and giving that room
// back to the system after every reply made the next one fault every page of it in again. A heap grows by no
// more than the size from which blocks are mapped: a block that size or larger seldom finds room left at the heap's
// end, and is mapped on its own rather than kept in the heap once freed (a heap grown a megabyte ahead took
// bitmaps and kept them, half a megabyte more at the peak of a small log-in). A large log-in grows the main
// heap in larger steps of its own (platform::heap::preferHugePages).
void setUpAllocator() {
    constexpr int kMappedFrom = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_ARENA_MAX, 8);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TOP_PAD, kMappedFrom);
}

// The room a large log-in's connections take in the process's table of open files: a connection per number under
// way (800 and more), with the program's own files.
constexpr int kOpenFilesReserved = 1024;

// The kernel's table of a process's open files doubles as it fills (64, 128, 256 ... entries). In a process of
// several threads each doubling waits until every processor has passed a quiescent point, milliseconds on a virtual
// machine, and holds the table meanwhile: a network thread opening a connection in a large log-in's first burst
// stalls, and the others opening theirs wait behind it. The table is grown here to what a large log-in needs while
// the program has its only thread, when growing it waits for nothing; an open-file limit below that caps it.
void reserveOpenFileRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) limit.rlim_cur = kOpenFilesReserved;
    const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kOpenFilesReserved)) - 1;
    // A copy of any open descriptor at the highest place grows the table; the copy goes at once.
    for (int descriptor : {STDERR_FILENO, STDOUT_FILENO, STDIN_FILENO}) {
        const int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, highest);
        if (copy < 0) continue;
        close(copy);
        return;
    }
}

// SIGTERM and SIGINT are taken by a thread of their own (every later thread inherits the blocked mask),
// which asks the main loop to terminate the application: blocked here, before any thread starts.
sigset_t blockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

// The thread that waits for the stop signals. The main loop stops at the first one. Should the main thread be
// held by one long piece of work, the signal is still served: after kStopGrace the process ends at once, as a
// kill would end it (the store's transactions and the atomic file writes keep what was saved whole).
class StopSignalWatcher {
public:
    static constexpr auto kStopGrace = std::chrono::seconds(5);

    explicit StopSignalWatcher(sigset_t stopSignals) : loopEnd_(std::make_shared<LoopEnd>()) {
        thread_ = std::thread([stopSignals, loopEnd = loopEnd_] {
            int received = 0;
            sigwait(&stopSignals, &received);
            {
                std::lock_guard lock(loopEnd->mutex);
                if (loopEnd->ended) return;
            }
            platform::dispatchMain([] {
                if (auto app = platform::Application::sharedIfExists()) app->terminate();
                platform::RunLoop::main().stop();
            });
            std::unique_lock lock(loopEnd->mutex);
            if (!loopEnd->changed.wait_for(lock, kStopGrace, [&] { return loopEnd->ended; })) {
                static const char kNote[] = "selfservice: the main thread did not stop in time; ending now\n";
                ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
                (void)written;
                _exit(128 + received);
            }
        });
    }
    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

    // The main loop has ended: a signal that comes now ends nothing more.
    void loopEnded() {
        {
            std::lock_guard lock(loopEnd_->mutex);
            loopEnd_->ended = true;
        }
        loopEnd_->changed.notify_all();
    }
    // Ends the thread. `stoppedFromInside`: the loop was stopped by the program itself, so no signal may come;
    // the thread, which waits for one, is released.
    void join(bool stoppedFromInside) {
        if (stoppedFromInside) pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }

private:
    struct LoopEnd {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    };
    std::shared_ptr<LoopEnd> loopEnd_;
    std::thread thread_;
};

// What the start prepares before the application launches.
struct Prepared {
    std::unique_ptr<platform::DataHomeLock> homeLock;
    std::string demoPassword;
    platform::LocationSource::Options location;
    std::shared_ptr<platform::DesktopWindow> window;
};

// The steps of the start. Each answers the exit status when the program cannot go on, having said why.

// https servers verified against the certificates given instead of the system's.
std::optional<int> trustCertificates(const SelfServiceMain::Options& options, const std::string& program) {
    if (!options.trustedCertificates) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(*options.trustedCertificates, error)) {
        std::fprintf(stderr, "%s: cannot read the certificates %s\n", program.c_str(),
                     options.trustedCertificates->c_str());
        return 2;
    }
    platform::NetworkSession::setTrustedCertificates(options.trustedCertificates->string());
    return std::nullopt;
}

// The data home, taken for this instance, cleared of what unfinished writes left; the brand's resources laid in
// the bundle, and its addresses moved to the server given.
std::optional<int> prepareHomeAndBrand(const SelfServiceMain::Options& options, int argc, char** argv,
                                       const std::string& program, Prepared& prepared) {
    if (options.home) platform::Paths::setHome(*options.home);
    else
        platform::Paths::configure(argc, argv);
    // One instance per data home, taken before anything in it is read or written: a second start leaves the
    // first one's store, settings and secrets alone.
    std::string lockError;
    prepared.homeLock = platform::DataHomeLock::acquire(platform::Paths::home(), &lockError);
    if (!prepared.homeLock) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), lockError.c_str());
        return 1;
    }

    auto bundle = platform::Bundle::mainBundle();
    // What an earlier run left in the middle of an atomic write goes (a secrets file's copy may hold secrets).
    if (auto removed = platform::Paths::removeLeftoverTemporaryFiles(platform::Paths::home()))
        platform::Log::info("selfservice: removed " + std::to_string(removed) + " files left by unfinished writes");
    auto brandList = SelfServiceMain::brandPropertyList(bundle->bundlePath(), options.brand);
    if (!brandList) {
        std::fprintf(stderr, "%s: unknown brand \"%s\" (see %s)\n", program.c_str(), options.brand.c_str(),
                     (bundle->bundlePath() / "brands/README.md").c_str());
        return 2;
    }
    bundle->setResourcePath(SelfServiceAppDelegate::kBrandResource, "plist", *brandList);
    BrandResources::layIn(*bundle, brandList->parent_path());  // the brand's own bar pictures
    if (options.server && !redirectServerAddresses(*brandList, SelfServiceMain::kDefaultServerBase, *options.server)) {
        std::fprintf(stderr, "%s: cannot write the redirected settings into the data home\n", program.c_str());
        return 1;
    }
    return std::nullopt;
}

// What the environment gives: the demo password for a log-in or a tour, the device's position when the
// desktop's location service has none, and for tests the point a start is killed at.
std::optional<int> readEnvironment(const SelfServiceMain::Options& options, const std::string& program,
                                   Prepared& prepared) {
    if (options.demoUser || options.tourFolder) {
        const char* password = std::getenv(SelfServiceMain::kDemoPasswordVariable);
        if (!password || !*password) {
            std::fprintf(stderr, "%s: %s needs the password in $%s\n", program.c_str(),
                         options.tourFolder ? "--tour" : "--demo-login", SelfServiceMain::kDemoPasswordVariable);
            return 2;
        }
        prepared.demoPassword = password;
    }

    // For tests of a start killed part way: the point it ends at (platform::KillPoint).
    if (const char* point = std::getenv(platform::KillPoint::kEnvironmentVariable); point && *point)
        platform::KillPoint::killAt(point);

    // The device's position: the one given, else the desktop's location service, else the setting's.
    prepared.location.given = options.location;
    if (const char* fallback = std::getenv(platform::LocationSource::kEnvironmentVariable); fallback && *fallback) {
        std::string why;
        prepared.location.fallback = platform::LocationSource::parseCoordinate(fallback, &why);
        if (!prepared.location.fallback) {
            std::fprintf(stderr, "%s: $%s needs LAT,LON in decimal degrees: %s\n", program.c_str(),
                         platform::LocationSource::kEnvironmentVariable, why.c_str());
            return 2;
        }
    }
    return std::nullopt;
}

// The window opens before the application launches: without a display nothing is started at all.
std::optional<int> openWindow(const SelfServiceMain::Options& options, const std::string& program, Prepared& prepared) {
    if (!options.window) return std::nullopt;
    platform::DesktopWindow::Options windowOptions;
    windowOptions.scale = options.scale;
    windowOptions.title = options.brand;
    const std::string brand = options.brand;
    windowOptions.status = [brand] { return brand + " \u2014 " + TourActions::topScreenClass(); };
    windowOptions.topScreen = [] { return TourActions::topScreen(); };
    std::string error;
    prepared.window = platform::DesktopWindow::open(std::move(windowOptions), error);
    if (!prepared.window) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    return std::nullopt;
}

// The stores need room in the documents folder: without it the program says so and does not start.
std::optional<int> checkRoomForStores(const std::string& program, const Prepared& prepared) {
    if (auto room = platform::Paths::roomFor(platform::Paths::documents(), SelfServiceMain::kStartRoomBytes);
        room != platform::Paths::Room::Enough) {
        const std::string why =
            platform::localizedString(room == platform::Paths::Room::NoSpace ? "STORE_NO_SPACE" : "STORE_NOT_WRITABLE");
        platform::Log::error("selfservice: " + why + " (" + platform::Paths::documents().string() + ")");
        std::fprintf(stderr, "%s: %s\n", program.c_str(), why.c_str());
        if (prepared.window) prepared.window->close();
        return 1;
    }
    return std::nullopt;
}

// Both stores are opened before anything uses them: without them the application has nothing to show, and the
// program says so and does not start.
std::optional<int> openStores(const Prepared& prepared) {
    platform::StoreError error;
    if (SelfServiceAppDelegate::openStores(&error)) return std::nullopt;
    platform::Log::error("selfservice: the stores cannot be opened: " + error.description());
    std::fprintf(stderr, "%s\n", platform::localizedString("STORE_CANNOT_OPEN").c_str());
    if (prepared.window) prepared.window->close();
    return 1;
}

// What the run does once the application has launched, by its options: the screen tour, the demo log-in,
// snapshots, the first idle moment's report for start-up measurements; and for tests of the window, its report.
class ModeLaunchers {
public:
    void start(const SelfServiceMain::Options& options, const Prepared& prepared) {
        if (prepared.window && options.windowReport) {
            report_.emplace(*options.windowReport, prepared.window);
            report_->start();
        }
        if (options.tourFolder) {
            tour_.emplace(options.demoUser.value_or(SelfServiceMain::kDemoOwner), prepared.demoPassword,
                          *options.tourFolder, options.brand);
            tour_->start();
        } else if (options.demoUser) {
            demo_.emplace(*options.demoUser, prepared.demoPassword, *options.snapshotFolder);
            if (options.loginTiming) demo_->setTimingFile(*options.loginTiming);
            demo_->start();
        } else if (options.snapshotFolder) {
            snapshots_.emplace(*options.snapshotFolder);
            snapshots_->start();
        } else if (options.exitWhenIdle) {
            platform::RunLoop::main().setIdleObserver([] {
                auto app = platform::Application::sharedIfExists();
                if (!app || !app->keyWindow()) return;
                std::fputs("idle\n", stdout);
                std::fflush(stdout);
                platform::RunLoop::main().setIdleObserver(nullptr);
                platform::RunLoop::main().stop();
            });
        }
    }
    // The main loop has ended: the snapshots and the window's report stop.
    void stop() {
        if (snapshots_) snapshots_->stop();
        if (report_) report_->stop();
    }
    // Whether the run ends by itself (a log-in or a tour done) rather than by a stop signal.
    bool endsByItself() const { return demo_ || tour_; }
    // The exit status once everything has gone: the tour's and the demo log-in's outcome.
    int exitStatus(const SelfServiceMain::Options& options, const std::string& program) {
        if (tour_) {
            if (!tour_->succeeded()) {
                std::fprintf(stderr, "%s: tour failed: %s\n", program.c_str(), tour_->failure().c_str());
                return 1;
            }
            std::printf("%s: tour of %zu steps in %s (contact sheet %s)\n", program.c_str(), tour_->pictures().size(),
                        options.tourFolder->c_str(), (*options.tourFolder / ScreenTour::kContactSheet).c_str());
            return 0;
        }
        return demo_ && !demo_->succeeded() ? 1 : 0;
    }

private:
    std::optional<SnapshotWriter> snapshots_;
    std::optional<DemoLogin> demo_;
    std::optional<ScreenTour> tour_;
    std::optional<WindowReport> report_;
};

}  // namespace

int SelfServiceMain::run(int argc, char** argv) {
    setUpAllocator();
    reserveOpenFileRoom();
    const std::string program = argc > 0 ? fs::path(argv[0]).filename().string() : "selfservice";
    std::string error;
    auto options = parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), usage(program).c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usage(program).c_str(), stdout);
        return 0;
    }
    const sigset_t stopSignals = blockStopSignals();

    platform::RunLoop::main().adoptCurrentThreadAsMain();
    // The main thread's heap grows by about a megabyte before the first screen is up (the settings, the stores'
    // tables and records, the first screen's views): that room is faulted in ahead by the heap's readier thread
    // while the start goes on, rather than a page at a time by the main thread as it first writes each one.
    // After the stop signals are blocked: the readier's thread inherits the mask.
    platform::heap::readyMainHeap(kStartHeapBytes);
    if (auto status = trustCertificates(*options, program)) return *status;
    StartUpPreparation preparation;
    Prepared prepared;
    if (auto status = prepareHomeAndBrand(*options, argc, argv, program, prepared)) return *status;
    if (auto status = readEnvironment(*options, program, prepared)) return *status;
    // The log-in screen's pictures, its background (the first screen's largest) and its bar's, are scaled for the
    // window while the display connects (or, where the display suggests the scale, while the stores open).
    // They are held until the first screen has settled: a large named picture stays cached only while something
    // holds it, and the screen's look-up then finds the one scaled here.
    std::future<void> firstPictures;
    std::vector<std::shared_ptr<platform::Image>> firstPicturesHeld;
    auto prepareFirstPictures = [&firstPictures, &firstPicturesHeld](double scale) {
        auto picture = LoginViewController::backgroundImage(), bar = LoginViewController::barImage();
        if ((!picture && !bar) || scale <= 0) return;
        firstPicturesHeld = {picture, bar};
        firstPictures = std::async(std::launch::async, [picture, bar, scale] {
            for (const auto& image : {picture, bar})
                if (image) platform::GraphicsContext::prepareScaledImage(*image, image->size(), scale);
        });
    };
    if (options->window && options->scale > 0) prepareFirstPictures(options->scale);
    if (auto status = openWindow(*options, program, prepared)) return *status;
    if (prepared.window && !firstPictures.valid()) prepareFirstPictures(prepared.window->scale());
    if (auto status = checkRoomForStores(program, prepared)) return *status;
    if (auto status = openStores(prepared)) return *status;

    StopSignalWatcher stopSignalWatcher(stopSignals);
    // A position given for the run is the device's at once. The desktop's location service (a thread of its own
    // and its connection to the system bus) is asked once the first screen is up: nothing on that screen shows a
    // position, and starting the service would hold up the first screen.
    std::shared_ptr<platform::LocationSource> location;
    if (prepared.location.given) location = platform::LocationSource::start(std::move(prepared.location));

    SelfServiceAppDelegate::setupLanguage();
    auto app = platform::Application::shared();
    app->setURLOpener(platform::Application::systemURLOpener());
    app->setDelegate(SelfServiceAppDelegate::create());
    app->launch();

    ModeLaunchers modes;
    modes.start(*options, prepared);
    platform::RunLoop::main().whenNextIdle([&preparation, &firstPicturesHeld, &location, &prepared] {
        preparation.firstScreenSettled();
        firstPicturesHeld.clear();
        // In a task of its own, after what looks at the settled first screen (snapshots, the idle report).
        if (!location)
            platform::dispatchMain(
                [&location, &prepared] { location = platform::LocationSource::start(std::move(prepared.location)); });
    });
    platform::RunLoop::main().run();
    stopSignalWatcher.loopEnded();
    modes.stop();
    const bool closedByUser = prepared.window && prepared.window->wasClosedByUser();
    if (prepared.window) prepared.window->close();
    // The loop was stopped from inside: the signal thread, which waits for a stop signal, is released.
    stopSignalWatcher.join(modes.endsByItself() || closedByUser || options->exitWhenIdle);
    location.reset();  // ends the location service's thread, if it was started
    // Timers and tasks the loop still holds keep screens alive; they go now, while every shared object their
    // destructors use exists, rather than among the program's static objects at exit, where the notification
    // center may already be gone.
    platform::RunLoop::main().reset();
    platform::SharedInstances::resetAll();
    platform::RunLoop::main().reset();
    return modes.exitStatus(*options, program);
}
