#include "platform/foundation/HeapPages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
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

// The thread that faults in the main heap's readied room, a piece at a time: a call holds the process's memory map
// for reading, and the main thread growing its heap meanwhile waits for the call to end. Made once, never ended (it
// waits on its own queue when there is nothing to do).
class MainHeapReadier {
public:
    void hand(std::uintptr_t from, std::uintptr_t to) {
        {
            std::lock_guard lock(mutex_);
            spans_.push_back({from, to});
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
        }
        wake_.notify_one();
    }

private:
    // Small pages take a few hundred microseconds a piece; a huge page is faulted in whole by the first touch anyway.
    static constexpr std::uintptr_t kPiece = 512u << 10;

    void run() {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        for (;;) {
            detail::Span span;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !spans_.empty(); });
                span = spans_.front();
                spans_.pop_front();
            }
            for (std::uintptr_t at = span.from; at < span.to; at += kPiece) {
                // The heap may have been trimmed meanwhile: nothing past its end is touched.
                const std::uintptr_t end = std::min({span.to, at + kPiece, heapEnd()});
                if (end <= at) break;
                faultIn(roundDown(at, page), end, page);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<detail::Span> spans_;
    bool started_ = false;
};

MainHeapReadier& mainHeapReadier() {
    static auto* readier = new MainHeapReadier;  // its thread outlives every static
    return *readier;
}

// Marks what the main heap grew by since last looked at for huge pages, once preferHugePages() is on.
void markWhatGrew() {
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
}

// The main heap's readying (main thread only).
std::uintptr_t readiedUpTo = 0;  // the end of what has been handed to the readier
std::uintptr_t readyLimit = 0;   // nothing past it is readied; 0: no readying under way
unsigned tasksSinceLook = 0;
constexpr unsigned kLookEvery = 8;  // tasks between two looks at where the free top starts
// How far ahead of the allocator the readying keeps; it goes on once less than half of that is left (more than a
// look reaches). On huge pages, the huge page under the allocator is in memory already: the next one is readied
// only when the allocator nears it, so that what is in memory ahead of the allocator at any moment stays small.
constexpr std::uintptr_t kLead = 1u << 20;
constexpr std::uintptr_t kHugeLead = 512u << 10;
constexpr std::uintptr_t kMostAtOnce = 2u << 20;  // readied at once when asked, before the tasks that use it
constexpr std::size_t kTopPiece = 64u << 10;      // below the size from which the allocator maps a block on its own
constexpr std::size_t kMostTopPieces = (kMostAtOnce / kTopPiece) + 4;

// Where the main heap's free top starts: pieces taken from the allocator and given back at once. Pieces carved
// from the free top one after another lie side by side; one found free elsewhere in the heap stands alone, and
// the look goes on past it. Taking pieces until `wanted` bytes past the start are taken grows the heap now if it
// must; given back, the pieces join the free top again. Answers 0 when no run of pieces was found in the heap.
std::uintptr_t freeTopStart(std::uintptr_t wanted) {
    constexpr std::uintptr_t kChunk = kTopPiece + 2 * sizeof(std::size_t);  // a piece and the next one's header
    void* pieces[kMostTopPieces];
    std::size_t taken = 0, run = 0;
    std::uintptr_t start = 0, last = 0;
    while (taken < kMostTopPieces) {
        void* piece = std::malloc(kTopPiece);
        if (!piece) break;
        pieces[taken++] = piece;
        const auto at = reinterpret_cast<std::uintptr_t>(piece);
        if (run > 0 && at == last + kChunk) {
            ++run;
        } else {
            start = at;
            run = 1;
        }
        last = at;
        if (run >= 2 && at + kTopPiece >= start + wanted) break;
    }
    // The last taken lies nearest the free top: given back first, each joins it in turn.
    while (taken > 0) std::free(pieces[--taken]);
    return run >= 2 && last < heapEnd() ? start : 0;
}

void keepAhead(std::uintptr_t lead) {
    tasksSinceLook = 0;
    readiedUpTo = std::min(readiedUpTo, heapEnd());  // trimmed meanwhile: what grows again is readied again
    // A look writes the headers of the two pieces it takes, within the readied room while the readying is ahead.
    std::uintptr_t frontier = freeTopStart(0);
    if (frontier == 0) return;
    const bool huge = on.load(std::memory_order_relaxed);
    if (detail::nextToReady(frontier, readiedUpTo, readyLimit, ~std::uintptr_t{0}, lead, huge).empty()) {
        if (readiedUpTo >= readyLimit || frontier >= readyLimit) readyLimit = 0;  // all readied: the looks stop
        return;
    }
    // Where the heap ends short of the room to ready, it grows now, and what it grew by is marked for huge pages
    // before anything is written to it.
    const std::uintptr_t wanted = std::min(readyLimit, frontier + lead);
    if (heapEnd() < wanted) {
        frontier = freeTopStart(wanted - frontier);
        if (frontier == 0) return;
        markWhatGrew();
    }
    const detail::Span span = detail::nextToReady(frontier, readiedUpTo, readyLimit, heapEnd(), lead, huge);
    if (span.empty()) return;
    readiedUpTo = span.to;
    mainHeapReadier().hand(span.from, span.to);
}
#endif
}  // namespace

namespace detail {

Span nextToReady(std::uintptr_t frontier, std::uintptr_t readiedUpTo, std::uintptr_t limit, std::uintptr_t heapEnd,
                 std::uintptr_t lead, bool hugePages) {
    if (readiedUpTo >= frontier + lead / 2) return {};
    std::uintptr_t to = frontier + lead;
    if (hugePages) to = (to + (2u << 20) - 1) & ~std::uintptr_t{(2u << 20) - 1};
    return {std::max(readiedUpTo, frontier), std::min({to, limit, heapEnd})};
}

}  // namespace detail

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
    markWhatGrew();
    if (readyLimit != 0 && ++tasksSinceLook >= kLookEvery)
        keepAhead(on.load(std::memory_order_relaxed) ? kHugeLead : kLead);
#endif
}

void readyMainHeap(std::size_t bytes) {
#if SELFSERVICE_HEAP_PAGES
    if (bytes == 0) return;
    const std::uintptr_t frontier = freeTopStart(0);
    if (frontier == 0) return;
    readyLimit = std::max(readyLimit, frontier + bytes);
    readiedUpTo = std::max(readiedUpTo, frontier);  // what lies below is in use
    keepAhead(std::clamp<std::uintptr_t>(bytes, kLead, kMostAtOnce));
#else
    (void)bytes;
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
