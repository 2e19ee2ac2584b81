#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform {

// The crash-report client. Configured with the application's identifier and started once at launch, it
// catches the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP) and writes one report per
// crash into the data home's "CrashReports" folder: time, signal, version, identifier, process id and the
// crashed thread's return addresses, as a protobuf message (CrashReport.proto, packed with protobuf-c).
// Reports stay there; nothing is sent anywhere. The process then dies of the signal as it would have.
//
// Everything the signal handler needs (folder, texts, the packing buffer, an alternate signal stack) is made
// ready by start(), so the handler itself allocates nothing and calls only async-signal-safe functions.
class CrashReporter : public Object {
public:
    static constexpr const char* kReportsFolderName = "CrashReports";
    static constexpr const char* kReportExtension = ".crashreport";
    static constexpr int kMaximumFrames = 64;

    // A report read back.
    struct Report {
        std::int64_t time = 0;
        int signal = 0;
        std::string signalName;
        std::string version;
        std::string identifier;
        int pid = 0;
        std::vector<std::uint64_t> frames;
    };

    static std::shared_ptr<CrashReporter> shared();
    ~CrashReporter() override;

    // The identifier reports carry (empty when the application's settings name none).
    void configureWithIdentifier(const std::string& identifier) { identifier_ = identifier; }
    const std::string& identifier() const { return identifier_; }
    // The version text reports carry; the main bundle's "short (build)" unless set.
    void setVersion(const std::string& version) { version_ = version; }

    // Installs the signal handlers (once; a second call changes nothing). Answers whether they are installed.
    bool start();
    bool isStarted() const { return started_; }

    static std::filesystem::path reportsFolder();
    // The reports in the folder, oldest first.
    static std::vector<std::filesystem::path> pendingReports();
    // Decodes one report file's bytes; none when they are not a report.
    static std::optional<Report> decode(const std::string& bytes);

private:
    CrashReporter() = default;
    void stop();

    std::string identifier_;
    std::string version_;
    bool started_ = false;
};

}  // namespace platform
