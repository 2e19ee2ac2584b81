/*
 * Catches fatal signals and writes a protobuf file about the crash, from storage reserved in
 * advance. start() copies the folder, identifier and version into the static handlerState and then
 * installs onFatalSignal, so texts set after start() do not reach the reports. On a crash the
 * handler collects the return addresses, packs them with the prepared texts, writes the file and
 * raises the signal again under its default action. pendingReports() and decode() are the reading
 * side and run in ordinary code, where allocation is allowed.
 */
#include "platform/services/CrashReporter.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>
#include <unwind.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/services/CrashReport.pb-c.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// The index of a signal here is also its index in handlerState.previous: start() saves and stop()
// restores by it.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

// What the handler reads: prepared by start(), never allocated inside the handler.
struct HandlerState {
    bool installed = false;
    char folder[4096] = {};
    char identifier[512] = {};
    char version[256] = {};
    // The actions found by start(), put back by stop().
    struct sigaction previous[kSignalCount] = {};
    void* addresses[CrashReporter::kMaximumFrames] = {};
    uint64_t frames[CrashReporter::kMaximumFrames] = {};
    uint8_t packed[16384] = {};
    // Room for a full folder text and 256 bytes more for the file name.
    char path[4352] = {};
};
HandlerState handlerState;
alignas(16) char alternateStack[1 << 16];
// Set when the first report begins. A second fatal signal, for example one raised while the report
// is being written, then skips the report and goes straight to dying.
volatile std::sig_atomic_t handling = 0;

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        default: return "SIGNAL";
    }
}

// Appends the decimal digits of `value` at `out` (no allocation); answers the new end.
char* appendNumber(char* out, char* end, long long value) {
    char digits[24];
    int count = 0;
    bool negative = value < 0;
    // Negated as unsigned, because the lowest long long has no positive counterpart and negating
    // it as signed would overflow.
    unsigned long long rest =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Digits come out lowest first and are copied back in reverse: -42 is stored as "2", "4" and
    // written as "-42". The do loop makes zero give one digit.
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest && count < 23);
    if (negative && out < end) *out++ = '-';
    while (count && out < end) *out++ = digits[--count];
    return out;
}

// Stops silently at `end` and writes no terminator; the caller adds it after the last piece.
char* appendText(char* out, char* end, const char* text) {
    while (*text && out < end) *out++ = *text++;
    return out;
}

// The return addresses of the crashed thread from collectFrames' caller outwards, as the C library's backtrace()
// gives them, walked by the unwinder library the program is linked with. backtrace() loads that library through
// the dynamic loader at its first call, which a signal handler must not do; this walk loads nothing, so nothing
// has to be readied for it when the reporter starts.
int frameCount = -1;  // of the walk under way; -1 while at collectFrames' own frame, which is left out
_Unwind_Word lastFrame = 0;

// Called by the unwinder once for each frame. The first call finds frameCount at -1 and merely
// raises it to 0, so the next frame lands in slot 0. A repeated frame is written to its slot but
// not counted: if slot 5 repeats slot 4, the count stays 5 and covers slots 0 to 4. The walk also
// ends once all 64 slots are filled.
_Unwind_Reason_Code addFrame(_Unwind_Context* context, void*) {
    if (frameCount >= 0) {
        handlerState.addresses[frameCount] = reinterpret_cast<void*>(_Unwind_GetIP(context));
        // The same place in the same frame again: the unwinder makes no progress, the end of what can be walked.
        const _Unwind_Word frame = _Unwind_GetCFA(context);
        if (frameCount > 0 && handlerState.addresses[frameCount - 1] == handlerState.addresses[frameCount] &&
            frame == lastFrame)
            return _URC_END_OF_STACK;
        lastFrame = frame;
    }
    if (++frameCount == CrashReporter::kMaximumFrames) return _URC_END_OF_STACK;
    return _URC_NO_REASON;
}

// Must not be inlined: addFrame leaves out the first frame, and without a frame of its own here
// that would be the caller's.
__attribute__((noinline)) int collectFrames() {
    frameCount = -1;
    lastFrame = 0;
    _Unwind_Backtrace(addFrame, nullptr);
    // The unwinder may put a null address above the thread's first function.
    if (frameCount > 1 && handlerState.addresses[frameCount - 1] == nullptr) --frameCount;
    return frameCount > 0 ? frameCount : 0;
}

// Runs inside the signal handler, so the file name is put together by hand instead of with
// snprintf, which POSIX does not list as async-signal-safe.
void writeReport(int signal) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int count = collectFrames();
    for (int i = 0; i < count; ++i) handlerState.frames[i] = reinterpret_cast<uintptr_t>(handlerState.addresses[i]);

    // The message lives on the stack and borrows its texts and frames from static storage, so it
    // must not be passed to the protobuf-c free function. Optional numbers are packed only when
    // their has_ flag is set.
    Selfservice__CrashReport report = SELFSERVICE__CRASH_REPORT__INIT;
    report.has_time = 1;
    report.time = now.tv_sec;
    report.has_signal = 1;
    report.signal = signal;
    report.signal_name = const_cast<char*>(signalName(signal));
    report.version = handlerState.version;
    report.identifier = handlerState.identifier;
    report.has_pid = 1;
    report.pid = static_cast<int32_t>(getpid());
    report.n_frames = static_cast<size_t>(count > 0 ? count : 0);
    report.frames = handlerState.frames;
    size_t size = selfservice__crash_report__get_packed_size(&report);
    // Packing does not check the size of its target, so the size is compared first. A report that
    // is too large is tried again without frames, and given up if it still does not fit.
    if (size > sizeof(handlerState.packed)) {
        report.n_frames = 0;
        size = selfservice__crash_report__get_packed_size(&report);
        if (size > sizeof(handlerState.packed)) return;
    }
    selfservice__crash_report__pack(&report, handlerState.packed);

    char* out = handlerState.path;
    // One byte is held back for the terminator. With time 1000 and process id 42 the name becomes
    // "crash-1000-42.crashreport".
    char* end = handlerState.path + sizeof(handlerState.path) - 1;
    out = appendText(out, end, handlerState.folder);
    out = appendText(out, end, "/crash-");
    out = appendNumber(out, end, now.tv_sec);
    out = appendText(out, end, "-");
    out = appendNumber(out, end, getpid());
    out = appendText(out, end, CrashReporter::kReportExtension);
    *out = '\0';

    int fd = open(handlerState.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const uint8_t* bytes = handlerState.packed;
    // write() may take fewer bytes than asked, so the loop goes on from the first byte not yet
    // written.
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written <= 0) break;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    close(fd);
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    if (!handling) {
        handling = 1;
        writeReport(signal);
    }
    // Die of the signal as the process would have without us.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // The default action has to be in place before raise(). The signal is blocked while its own
    // handler runs, so the raised one stays pending and ends the process when the handler returns.
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Cuts the text to fit and always terminates it: with a capacity of 256, a text of 300 bytes keeps
// its first 255.
void copyText(char* target, size_t capacity, const std::string& text) {
    size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

}  // namespace

std::shared_ptr<CrashReporter> CrashReporter::shared() {
    static SharedInstance<CrashReporter> instance;
    return instance.get([] { return std::shared_ptr<CrashReporter>(new CrashReporter); });
}

CrashReporter::~CrashReporter() { stop(); }

// Everything the handler reads is filled in before the first sigaction call, because a signal can
// arrive as soon as its handler is installed. Moving the copies below the installation would let a
// report go out with empty texts.
bool CrashReporter::start() {
    if (started_) return true;
    if (handlerState.installed) return false;  // another client holds the signals
    const fs::path folder = reportsFolder();
    if (!Paths::ensurePrivateFolder(folder)) {
        Log::error("CrashReporter: cannot create " + folder.string());
        return false;
    }
    // Settled now, since building this text allocates. A short version 1.2 with build 34 gives
    // "1.2 (34)".
    std::string version = version_;
    if (version.empty()) {
        auto bundle = Bundle::mainBundle();
        version = bundle->shortVersion() + " (" + bundle->version() + ")";
    }
    copyText(handlerState.folder, sizeof(handlerState.folder), folder.string());
    copyText(handlerState.identifier, sizeof(handlerState.identifier), identifier_);
    copyText(handlerState.version, sizeof(handlerState.version), version);
    handling = 0;

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    // sigaltstack() applies to the calling thread, so this stack serves the thread that runs
    // start().
    sigaltstack(&stack, nullptr);  // lets a stack overflow be reported

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO selects the three-argument handler form; SA_ONSTACK makes the handler use the
    // alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &handlerState.previous[i]);
    handlerState.installed = true;
    started_ = true;
    Log::info("CrashReporter: started" + std::string(identifier_.empty() ? " without an identifier" : ""));
    return true;
}

// Does nothing unless this object installed the handlers, so the destructor can call it in either
// state.
void CrashReporter::stop() {
    if (!started_) return;
    for (size_t i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &handlerState.previous[i], nullptr);
    handlerState.installed = false;
    started_ = false;
}

fs::path CrashReporter::reportsFolder() { return Paths::home() / kReportsFolderName; }

std::vector<fs::path> CrashReporter::pendingReports() {
    std::vector<fs::path> reports;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the list then simply
    // ends, or stays empty.
    for (fs::directory_iterator it(reportsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == kReportExtension) reports.push_back(it->path());
    }
    // Names begin with the time in seconds, so path order is time order while those numbers have
    // equally many digits. Reports of the same second are ordered by the text of their process id.
    std::sort(reports.begin(), reports.end());
    return reports;
}

// Fields the message lacks come out as 0 or empty. Everything is copied into the Report before the
// unpacked message is freed, so the result owns its data.
std::optional<CrashReporter::Report> CrashReporter::decode(const std::string& bytes) {
    auto* message =
        selfservice__crash_report__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    if (!message) return std::nullopt;
    Report report;
    report.time = message->has_time ? message->time : 0;
    report.signal = message->has_signal ? message->signal : 0;
    report.signalName = message->signal_name ? message->signal_name : "";
    report.version = message->version ? message->version : "";
    report.identifier = message->identifier ? message->identifier : "";
    report.pid = message->has_pid ? message->pid : 0;
    report.frames.assign(message->frames, message->frames + message->n_frames);
    selfservice__crash_report__free_unpacked(message, nullptr);
    return report;
}

}  // namespace platform
