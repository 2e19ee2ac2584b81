// What reading costs for the worst shapes of each format at the largest size that is still read (bench/GrowthShapes.h,
// the same shapes the growth bench grows): the CPU time of the read and the most memory it held at once.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <fstream>
#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its allocator interface; not every compiler ships the header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#define PARSE_COST_HEAP_PEAK 1
#endif

#include "bench/GrowthShapes.h"
#include "data/Balance.h"
#include "data/DataStorage.h"
#include "data/RequestFactory.h"
#include "platform/net/HttpResponse.h"
#include "tests/data/DataLayerTest.h"

using platform::Value;

namespace {

double threadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

#ifndef PARSE_COST_HEAP_PEAK
// Kilobytes of one "VmRSS:"-style line of /proc/self/status.
std::size_t statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoul(line.substr(field.size()));
    }
    return 0;
}
#endif

// The most memory held at once above where it stood when counting began. With the address sanitizer its allocation
// hooks count the bytes asked for (its quarantine keeps freed blocks resident, so the resident size would say
// little); in every other build the process's resident peak, reset when counting begins, after the allocator has
// handed its free pages back.
class HeapPeak {
public:
    static void start() {
#ifdef PARSE_COST_HEAP_PEAK
        static const bool installed = [] {
            return __sanitizer_install_malloc_and_free_hooks(&onAllocate, &onFree) != 0;
        }();
        (void)installed;
        current_ = 0;
        peak_ = 0;
        counting_ = true;
#else
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current resident size
        residentAtStart_ = statusKilobytes("VmRSS:");
#endif
    }
    static std::size_t stop() {
#ifdef PARSE_COST_HEAP_PEAK
        counting_ = false;
        return static_cast<std::size_t>(peak_.load());
#else
        std::size_t peak = statusKilobytes("VmHWM:");
        return peak > residentAtStart_ ? (peak - residentAtStart_) * 1024 : 0;
#endif
    }

private:
#ifdef PARSE_COST_HEAP_PEAK
    static void onAllocate(const volatile void*, std::size_t size) {
        if (!counting_) return;
        long long now = current_ += static_cast<long long>(size);
        long long seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {}
    }
    static void onFree(const volatile void* block) {
        if (!counting_ || !block) return;
        current_ -= static_cast<long long>(__sanitizer_get_allocated_size(block));
    }
    static inline std::atomic<bool> counting_{false};
    static inline std::atomic<long long> current_{0};
    static inline std::atomic<long long> peak_{0};
#else
    static inline std::size_t residentAtStart_ = 0;
#endif
};

// What one read cost.
struct ReadCost {
    std::size_t size = 0;  // of the text read; 0 when even a 1/4096 of the limit was refused
    double cpuSeconds = 0;
    std::size_t peakBytes = 0;
};

// Reads the shape at its limit, then at half that size, a quarter and so on, until it is read, and answers the cost
// of that read: about the largest size still read, within a factor of two. A shape refused at its limit is refused
// for its count of something (members, depth, records), and its cost is judged where it is still read: refusing is
// cheap, reading is where a cost that grows too fast shows.
ReadCost costAtTheLargestSizeRead(const growthshapes::Shape& shape) {
    for (std::size_t size = shape.limit; size >= shape.limit / 4096 && size > 0; size /= 2) {
        std::string text = shape.make(size);
        EXPECT_LE(text.size(), shape.limit) << shape.name;
        HeapPeak::start();
        double started = threadCPUSeconds();
        bool read = shape.read(text);
        ReadCost cost{text.size(), threadCPUSeconds() - started, HeapPeak::stop()};
        if (read) return cost;
    }
    return {};
}

class ParseCostTest : public DataLayerTest {};

// Every worst shape at the largest size still read is read within the budget: 2 s of CPU on the release build (the
// sanitizers and the unoptimised build cost about ten times that, hence the bound here) and at most ten times the
// text's size in memory, 25 times for the readers that build a tree (a two-byte item of a JSON array or an XML name
// becomes a node of its own), plus a fixed 256 KiB for what a read sets up whatever its size. A cost that grew with
// the square of the size would take minutes.
TEST_F(ParseCostTest, EachWorstShapeAtTheLargestSizeStillReadIsReadWithinTheBudget) {
    constexpr double kCPUSeconds = 2.0 * 15;
    constexpr double kMemoryTimesSize = 10;
    constexpr double kTreeMemoryTimesSize = 25;
    constexpr double kFixedMemory = 256 * 1024;
    auto buildsTree = [](const std::string& name) {
        return name.rfind("xml parser:", 0) != 0 && name.rfind("headers:", 0) != 0;  // all but the streaming readers
    };

    auto shapes = growthshapes::all();
    // A usage reply of as many records as the reply limit lets through, judged as every reply is and mapped into
    // the store; and one of the most records a reply may hold, their names long enough to reach the limit.
    auto usageReply = [](std::size_t n, std::size_t nameLength) {
        return growthshapes::repeated(
            n, "{\"Balance\":{\"type\":\"POST\",\"QuotaUsage\":{\"Quota\":[", "]}}}",
            [nameLength](std::size_t i) {
                return "{\"Name\":\"Data " + growthshapes::numbered(i) + " " + std::string(nameLength, 'x') +
                       "\",\"Used\":\"1\",\"Max\":\"2\","
                       "\"Unit\":\"GB\",\"Id\":\"" +
                       growthshapes::numbered(i, 12) + "\"}";
            },
            ",");
    };
    auto mapUsage = [this](const std::string& text) {
        platform::HttpResponse response;
        response.setStatusCode(200);
        response.headers().set("Content-Type", "application/json");
        response.setBody(text);
        bool mapped = false;
        RequestFactory::handleResponse(
            response, std::nullopt,
            [&](const Value& reply) {
                auto balance = insert<Balance>();
                balance->mapBalanceWithData(reply["Balance"]);
                DataStorage::sharedInstance()->saveContext();
                mapped = !balance->Quotas().empty();
            },
            [](long, const platform::HttpError& error) {
                EXPECT_EQ(error.kind(), platform::HttpError::Kind::ReplyTooLarge) << error.message();
            });
        return mapped;
    };
    shapes.push_back({"usage reply mapped", platform::ReplyLimits::kJSON,
                      [usageReply](std::size_t n) { return usageReply(n, 24); }, mapUsage});
    shapes.push_back({"usage reply of the most records", platform::ReplyLimits::kJSON,
                      [usageReply](std::size_t n) {
                          const std::size_t records = RequestFactory::kMaxReplyRecords - 10;
                          return usageReply(n, n / records - 60);  // each record a little over n / records
                      },
                      mapUsage});

    // Shapes the limits let through whole at the limit: what the readers are for still reads.
    const std::set<std::string> readWhole = {"json: long texts",
                                             "xml reader: long texts",
                                             "xml dictionary: content links",
                                             "xml parser: many attributes",
                                             "headers: fields at the limit",
                                             "usage reply of the most records"};
    for (const auto& shape : shapes) {
        const ReadCost cost = costAtTheLargestSizeRead(shape);
        if (readWhole.count(shape.name)) {
            EXPECT_EQ(cost.size, shape.make(shape.limit).size())
                << shape.name << " is no longer read whole at its limit";
        }
        ASSERT_GT(cost.size, 0u) << shape.name << " is refused at every size";
        const double memoryBudget =
            (buildsTree(shape.name) ? kTreeMemoryTimesSize : kMemoryTimesSize) * static_cast<double>(cost.size) +
            kFixedMemory;
        EXPECT_LE(cost.cpuSeconds, kCPUSeconds) << shape.name;
        EXPECT_LE(static_cast<double>(cost.peakBytes), memoryBudget) << shape.name;
        std::printf("  %-44s read at %5.1f%% of its limit  %6.2f s CPU  %5.1fx its size at the peak\n", shape.name,
                    100.0 * static_cast<double>(cost.size) / static_cast<double>(shape.limit), cost.cpuSeconds,
                    static_cast<double>(cost.peakBytes) / static_cast<double>(cost.size));
    }
}

}  // namespace
