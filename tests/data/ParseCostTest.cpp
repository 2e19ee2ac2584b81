// What reading costs for the worst shapes of each format at the format's limit (bench/GrowthShapes.h, the same
// shapes the growth bench grows): the CPU time of the read and the most memory it held at once.
#include <time.h>

#include <atomic>
#include <cstddef>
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

// The heap's peak above where it stood when counting began, from the sanitizer's allocation hooks (the bytes
// asked for; without the sanitizer the peak is not known and reads 0).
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
#endif
    }
    static std::size_t stop() {
        counting_ = false;
        return static_cast<std::size_t>(peak_.load());
    }

private:
#ifdef PARSE_COST_HEAP_PEAK
    static void onAllocate(const volatile void*, std::size_t size) {
        if (!counting_) return;
        long long now = current_ += static_cast<long long>(size);
        long long seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
    }
    static void onFree(const volatile void* block) {
        if (!counting_ || !block) return;
        current_ -= static_cast<long long>(__sanitizer_get_allocated_size(block));
    }
#endif
    static inline std::atomic<bool> counting_{false};
    static inline std::atomic<long long> current_{0};
    static inline std::atomic<long long> peak_{0};
};

class ParseCostTest : public DataLayerTest {};

// Every worst shape at its limit is read, or refused, within the budget: 2 s of CPU on the release build (the
// sanitizers and the unoptimised build cost about ten times that, hence the bound here) and at most ten times the
// text's size in memory. A cost that grew with the square of the size would take minutes.
TEST_F(ParseCostTest, EachWorstShapeAtItsLimitIsReadOrRefusedWithinTheBudget) {
    constexpr double kCPUSeconds = 2.0 * 15;
    constexpr double kMemoryTimesSize = 10;

    auto shapes = growthshapes::all();
    // A usage reply of as many records as the reply limit lets through, judged as every reply is and mapped into
    // the store; and one of the most records a reply may hold, their names long enough to reach the limit.
    auto usageReply = [](std::size_t n, std::size_t nameLength) {
        return growthshapes::repeated(n, "{\"Balance\":{\"type\":\"POST\",\"QuotaUsage\":{\"Quota\":[", "]}}}",
                                      [nameLength](std::size_t i) {
                                          return "{\"Name\":\"Data " + growthshapes::numbered(i) + " " +
                                                 std::string(nameLength, 'x') + "\",\"Used\":\"1\",\"Max\":\"2\","
                                                 "\"Unit\":\"GB\",\"Id\":\"" + growthshapes::numbered(i, 12) + "\"}";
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
    const std::set<std::string> readWhole = {"json: long texts", "xml reader: long texts",
                                             "xml dictionary: content links", "xml parser: many attributes",
                                             "headers: fields at the limit", "usage reply of the most records"};
    for (const auto& shape : shapes) {
        std::string text = shape.make(shape.limit);
        ASSERT_LE(text.size(), shape.limit) << shape.name;
        HeapPeak::start();
        double started = threadCPUSeconds();
        bool read = shape.read(text);
        double spent = threadCPUSeconds() - started;
        std::size_t peak = HeapPeak::stop();
        if (readWhole.count(shape.name)) {
            EXPECT_TRUE(read) << shape.name;
        }
        EXPECT_LE(spent, kCPUSeconds) << shape.name;
        EXPECT_LE(static_cast<double>(peak), kMemoryTimesSize * static_cast<double>(text.size()))
            << shape.name << (read ? " (read)" : " (refused)");
        std::printf("  %-44s %s  %6.2f s CPU  %5.1fx its size at the peak\n", shape.name, read ? "read   " : "refused",
                    spent, static_cast<double>(peak) / static_cast<double>(text.size()));
    }
}

}  // namespace
