// R6: cost against size. Each worst shape of what comes from outside (bench/GrowthShapes.h) is grown from 1/16 of
// its format's limit to the limit in doublings and read once per size in a child process of its own: the CPU time
// of the read, the time's ratio to the step before (about 2 where the cost follows the size, 4 where it follows
// its square) and the memory the read took at its peak beside the text's size. Goal at the limit: at most 2 s of
// CPU and 10 times the text's size in memory (with a page's allowance for its pictures), or refused.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include <filesystem>

#include "bench/BenchTiming.h"
#include "bench/GrowthShapes.h"
#include "bench/PageGrowthShapes.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/StoreReadOut.h"

namespace {

struct Measure {
    double cpuMilliseconds = 0;
    double peakBytes = 0;  // above what the process held before the read
    bool read = false;
    bool ok = false;
    bool timedOut = false;
};

// A read still running after this long is stopped (a cost that grows with the square of the size would keep the
// bench busy for hours); the shape grows no further.
constexpr unsigned kGiveUpSeconds = 60;

// The process's resident set (VmRSS) or its peak (VmHWM), in bytes.
double statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) * 1024.0;
    return 0;
}

Measure measureInChild(const growthshapes::Shape& shape, std::size_t size) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string text = shape.make(size);
        // What the program has set up long before it reads such a text (the fonts and the drawing of a page) is
        // set up here first, so that its one-time cost is not counted as the read's.
        pagegrowth::showPage("<p>A small page, <b>set</b> in <i>each</i> style.</p>");
        alarm(kGiveUpSeconds);
        // The peak from here on: the text is made, its growing copies are gone.
        std::ofstream("/proc/self/clear_refs") << "5";
        Measure m;
        double before = statusBytes("VmRSS:");
        double started = benchtiming::threadCPUMilliseconds();
        m.read = shape.read(text);
        m.cpuMilliseconds = benchtiming::threadCPUMilliseconds() - started;
        m.peakBytes = statusBytes("VmHWM:") - before;
        m.ok = true;
        ssize_t written = write(channel[1], &m, sizeof m);
        _exit(written == sizeof m ? 0 : 1);
    }
    close(channel[1]);
    Measure m;
    if (read(channel[0], &m, sizeof m) != sizeof m) m = {};
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) m.timedOut = true;
    return m;
}

// A damaged store file of about `size` bytes: the device's records (held reports) on its first pages, then a cache
// table that fills the rest, and a header SQLite refuses, so that the read-out reads every page through the
// recovery from pages (its costliest path). The file's bytes; empty when it cannot be made.
std::string damagedStore(std::size_t size) {
    char folder[] = "/tmp/selfservice-growth-XXXXXX";
    if (!mkdtemp(folder)) return "";
    const std::string file = std::string(folder) + "/store.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA page_size = 4096; BEGIN;"
                 "CREATE TABLE QXHeldIssue (_pk INTEGER PRIMARY KEY, report TEXT, record TEXT, created REAL);"
                 "CREATE TABLE Cache (_pk INTEGER PRIMARY KEY, Name TEXT, Data BLOB);"
                 "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 200) "
                 "INSERT INTO QXHeldIssue SELECT x, printf('report %d %.300c', x, 'r'), '{}', 1.7e9 FROM r;",
                 nullptr, nullptr, nullptr);
    // Rows of about 1 kB up to the size, less the room the records above take.
    const long long rows = size > 200 * 1024 ? static_cast<long long>((size - 200 * 1024) / 1100) : 0;
    const std::string fill = "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT " +
                             std::to_string(rows) +
                             ") INSERT INTO Cache SELECT 1000 + x, 'cached', zeroblob(1000) FROM r; COMMIT;";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    if (bytes.size() > size) bytes.resize(size / 4096 * 4096);
    for (std::size_t i = 0; i < 100 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
}

bool readOutDamagedStore(const std::string& bytes) {
    static const auto model = [] {
        auto m = platform::ManagedObjectModel::create("Growth");
        m->addEntity("QXHeldIssue")
            .addAttribute("report", platform::AttributeType::String)
            .addAttribute("record", platform::AttributeType::String)
            .addAttribute("created", platform::AttributeType::Date);
        m->finalize();
        return m;
    }();
    char folder[] = "/tmp/selfservice-growth-XXXXXX";
    if (!mkdtemp(folder)) return false;
    const std::string file = std::string(folder) + "/store.sqlite.damaged";
    std::ofstream(file, std::ios::binary) << bytes;
    std::size_t read = 0;
    {
        platform::StoreReadOut readOut(file);
        read = readOut.read(*model->entity("QXHeldIssue"), 500).size();
    }
    std::filesystem::remove_all(folder);
    return read > 0;
}

std::vector<growthshapes::Shape> storeShapes() {
    return {{"store read-out: damaged header, every page", platform::StoreReadOut::kPageFileLimitBytes, damagedStore,
             readOutDamagedStore}};
}

}  // namespace

// bench_growth_bench [NAME]: only the shapes whose name starts with NAME.
int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    constexpr double kCPUBudgetMilliseconds = 2000;
    constexpr double kMemoryBudget = 10;  // times the text's size
    bool allMet = true;
    std::printf(
        "R6  cost against size: each shape from 1/16 of its limit to the limit (CPU ms, ratio to the step "
        "before, peak memory / text size)\n");
    auto shapes = growthshapes::all();
    for (auto& shape : pagegrowth::all()) shapes.push_back(std::move(shape));
    for (auto& shape : storeShapes()) shapes.push_back(std::move(shape));
    for (const auto& shape : shapes) {
        if (std::string(shape.name).rfind(only, 0) != 0) continue;
        std::printf("    %-42s", shape.name);
        double previous = 0;
        Measure atLimit;
        std::size_t limitSize = 0;
        for (std::size_t step = 16; step >= 1; step /= 2) {
            std::size_t size = shape.limit / step;
            Measure m = measureInChild(shape, size);
            if (!m.ok) {
                if (m.timedOut) std::printf(" | > %u s at %zu KB", kGiveUpSeconds, size / 1024);
                else
                    std::printf(" | failed");
                atLimit = m;
                break;
            }
            if (previous > 0.05) std::printf(" | %7.1f (%4.1fx)", m.cpuMilliseconds, m.cpuMilliseconds / previous);
            else
                std::printf(" | %7.1f (  -  )", m.cpuMilliseconds);
            previous = m.cpuMilliseconds;
            atLimit = m;
            limitSize = size;
        }
        double memory = limitSize ? atLimit.peakBytes / static_cast<double>(limitSize) : 0;
        bool met =
            atLimit.ok && atLimit.cpuMilliseconds <= kCPUBudgetMilliseconds &&
            (!atLimit.read || atLimit.peakBytes <= kMemoryBudget * double(limitSize) + double(shape.memoryAllowance));
        allMet = allMet && met;
        const char* outcome = atLimit.timedOut ? "too long"
                              : !atLimit.ok    ? "failed"
                              : atLimit.read   ? "read"
                                               : "refused";
        std::printf(" | mem %5.1fx %-8s  %s\n", memory, outcome, met ? "PASS" : "MISS");
        std::fflush(stdout);
    }
    std::printf("R6  every shape at its limit within %.0f ms of CPU and %.0fx its size in memory, or refused: %s\n",
                kCPUBudgetMilliseconds, kMemoryBudget, allMet ? "PASS" : "MISS");
    return allMet ? 0 : 1;
}
