#include "platform/foundation/HeapPages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define SELFSERVICE_HEAP_PAGES 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace platform::heap {

namespace {
#if SELFSERVICE_HEAP_PAGES
std::atomic<bool> on{false};
std::uintptr_t markedUpTo = 0;  // the heap's end when last looked at
constexpr std::uintptr_t kHugePage = 2u << 20;

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }  // glibc answers from its own copy

std::uintptr_t roundUp(std::uintptr_t address, std::uintptr_t unit) { return (address + unit - 1) & ~(unit - 1); }
std::uintptr_t roundDown(std::uintptr_t address, std::uintptr_t unit) { return address & ~(unit - 1); }

// Faults in the pages wholly inside [from, to) with one call (on a system without it, they fault in on first use).
void faultIn(std::uintptr_t from, std::uintptr_t to, std::uintptr_t page) {
    from = roundUp(from, page);
    to = roundDown(to, page);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}
#endif
}  // namespace

void preferHugePages(std::size_t step) {
#if SELFSERVICE_HEAP_PAGES
    if (on.load(std::memory_order_relaxed)) return;
    // Huge pages only fill whole aligned 2 MiB ranges that nothing has touched yet: the heap must grow by several
    // of them at once, and be marked before the allocator hands them out.
    mallopt(M_TOP_PAD, static_cast<int>(step));
    markedUpTo = heapEnd();
    on.store(true, std::memory_order_release);
#else
    (void)step;
#endif
}

bool hugePagesPreferred() {
#if SELFSERVICE_HEAP_PAGES
    return on.load(std::memory_order_acquire);
#else
    return false;
#endif
}

void markGrowth() {
#if SELFSERVICE_HEAP_PAGES
    if (!on.load(std::memory_order_relaxed)) return;
    const std::uintptr_t end = heapEnd();
    if (end <= markedUpTo) {
        markedUpTo = end;  // trimmed: what grows again is marked from here
        return;
    }
    // The huge page under the old end has been written in part already: the marking starts at the next one.
    const std::uintptr_t from = roundUp(markedUpTo, kHugePage);
    markedUpTo = end;
    if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
#endif
}

std::size_t readyThreadHeap(std::size_t bytes) {
#if SELFSERVICE_HEAP_PAGES
    if (bytes == 0 || !on.load(std::memory_order_acquire)) return 0;
    // Pieces below the size from which the allocator maps a block on its own, so that they come from the heap.
    constexpr std::size_t kPiece = 64u << 10;
    std::vector<std::uintptr_t> pieces;
    pieces.reserve(bytes / kPiece + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kPiece) {
        void* piece = std::malloc(kPiece);
        if (!piece) break;
        pieces.push_back(reinterpret_cast<std::uintptr_t>(piece));
    }
    const auto giveBack = [&] {
        for (std::uintptr_t piece : pieces) std::free(reinterpret_cast<void*>(piece));
    };
    // The main thread's heap grows by its own top pad, and is marked by markGrowth().
    if (pieces.empty() || pieces.front() < heapEnd()) {
        giveBack();
        return 0;
    }
    // Pieces taken one after another from the heap's end lie side by side, a block header apart; pieces found free
    // elsewhere in the heap stand alone. Each run of them is faulted in as one range: only the headers between them
    // lie outside the pieces, and faulting in changes no byte. Small pages: the room readied is what the thread
    // will use, and a huge page would fault in more than that.
    std::sort(pieces.begin(), pieces.end());
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::uintptr_t kMostHeader = 64;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= pieces.size(); ++i) {
        if (i < pieces.size() && pieces[i] <= pieces[i - 1] + kPiece + kMostHeader) continue;
        faultIn(pieces[first], pieces[i - 1] + kPiece, page);
        first = i;
    }
    const std::size_t readied = pieces.size() * kPiece;
    giveBack();
    return readied;
#else
    (void)bytes;
    return 0;
#endif
}

}  // namespace platform::heap
