#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/foundation/HeapPages.h"
#include "tests/support/PlatformTest.h"

using namespace platform::heap;

namespace {

constexpr std::uintptr_t KiB = 1024, MiB = 1024 * KiB;
constexpr std::uintptr_t kHeapBase = 0x5000'0000;

struct ReadyingCase {
    const char* what;
    std::uintptr_t frontier, readiedUpTo, limit, heapEnd;
    bool hugePages;
    std::uintptr_t from, to;  // from == to: nothing to ready
};

}  // namespace

class HeapPagesTest : public testsupport::PlatformTest {};

// Where the main heap's readying goes on: just ahead of the allocator, never again over what is readied or in
// use, never past what the log-in will use nor past the heap's end.
TEST_F(HeapPagesTest, ReadyingKeepsJustAheadOfTheAllocatorWithinTheLimit) {
    const std::uintptr_t f = kHeapBase + 300 * KiB, far = kHeapBase + 64 * MiB;
    const ReadyingCase cases[] = {
        {"a first look readies the lead", f, f, far, far, false, f, f + MiB},
        {"half the lead still ahead: nothing", f, f + 512 * KiB, far, far, false, 0, 0},
        {"going on from what is readied", f, f + 100 * KiB, far, far, false, f + 100 * KiB, f + MiB},
        {"the allocator went past the readying", f, f - 300 * KiB, far, far, false, f, f + MiB},
        {"no further than the log-in's use", f, f, f + 200 * KiB, far, false, f, f + 200 * KiB},
        {"the log-in's use reached", f, f, f, far, false, 0, 0},
        {"no further than the heap's end", f, f, far, f + 64 * KiB, false, f, f + 64 * KiB},
        {"huge pages: to the end of the huge page the lead reaches", kHeapBase + 20 * MiB + 300 * KiB,
         kHeapBase + 20 * MiB + 300 * KiB, far, far, true, kHeapBase + 20 * MiB + 300 * KiB, kHeapBase + 22 * MiB},
        {"huge pages: still no further than the limit", f, f, f + 700 * KiB, far, true, f, f + 700 * KiB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto span = detail::nextToReady(c.frontier, c.readiedUpTo, c.limit, c.heapEnd, MiB, c.hugePages);
        if (c.from == c.to) {
            EXPECT_TRUE(span.empty());
            continue;
        }
        ASSERT_FALSE(span.empty());
        EXPECT_EQ(span.from, c.from);
        EXPECT_EQ(span.to, c.to);
    }
}

// Readying the heap ahead of a large batch, and the looks after each task that keep it ahead, change no byte of
// what is in the heap, and the allocations that follow are whole.
TEST_F(HeapPagesTest, ReadyingChangesNoByteOfTheHeap) {
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    const auto fill = [](unsigned char* block, std::size_t size, unsigned seed) {
        for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    };
    const auto same = [](const unsigned char* block, std::size_t size, unsigned seed) {
        for (std::size_t i = 0; i < size; ++i)
            if (block[i] != static_cast<unsigned char>(seed * 31 + i * 7)) return false;
        return true;
    };
    constexpr std::size_t kBlock = 3000;
    for (unsigned i = 0; i < 64; ++i) {
        blocks.emplace_back(new unsigned char[kBlock]);
        fill(blocks.back().get(), kBlock, i);
    }
    readyMainHeap(4 * MiB);
    for (unsigned i = 64; i < 2000; ++i) {
        blocks.emplace_back(new unsigned char[kBlock]);
        fill(blocks.back().get(), kBlock, i);
        if (i % 50 == 0) blocks[i / 2].reset();  // freed room among the blocks, as a log-in leaves it
        markGrowth();
    }
    for (unsigned i = 0; i < blocks.size(); ++i) {
        if (blocks[i]) {
            ASSERT_TRUE(same(blocks[i].get(), kBlock, i)) << "block " << i;
        }
    }
}
