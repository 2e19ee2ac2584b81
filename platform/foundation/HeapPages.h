#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::heap {

// The main thread's heap backed by transparent huge pages where the system gives them on request, for a program
// about to build a large batch of records on the main thread (the log-in of an account with many numbers): the
// heap then grows in steps of `step` bytes, and each step is marked for huge pages before it is written, so that it
// is faulted in 2 MiB at a time instead of 4 KiB (a page fault costs far more than the writes it allows). Once on,
// it stays on for the process. Main thread. Elsewhere than Linux with glibc's allocator, or under a sanitizer's
// allocator, nothing happens.
void preferHugePages(std::size_t step = 8u << 20);

// Whether preferHugePages() has been called: a large batch is under way, or has been. Any thread.
bool hugePagesPreferred();

// Marks what the main heap grew by since the last call for huge pages, when preferHugePages() is on; otherwise, or
// when the heap has not grown, it costs a load and a compare. Main thread: the run loop calls it after each task.
void markGrowth();

// Readies the calling thread's heap for about `bytes` of allocations to come, once preferHugePages() is on: a
// thread other than the main one allocates from an arena of its own, which otherwise grows a few pages at a time,
// each step a call to the system and each new page a fault on first use. The room is taken in one go, faulted in
// with one call per run of it, and handed back to the allocator, which keeps it for the thread's next allocations
// (it gives a heap's free end back only past its trim threshold). Answers the bytes readied: 0 when
// preferHugePages() is off, on the main thread's heap (it grows by its top pad), under a sanitizer's allocator or
// elsewhere than Linux with glibc's.
std::size_t readyThreadHeap(std::size_t bytes);

// Readies the main thread's heap for about `bytes` of allocations to come on it (a log-in that knows how many
// numbers it loads): a thread of its own faults in the heap's free top a little ahead of the allocator, in pieces,
// so that the main thread finds its new memory already there (a first touch costs a fault each page; on a virtual
// machine far more than faulting the same pages in from another thread). Nothing past the `bytes` from where the
// heap's free top starts now is readied, and never more than a little ahead of the allocator: what is readied is
// what the main thread would have touched. Where the room runs out, the heap grows now, between two tasks, rather
// than inside one. markGrowth() keeps the readying ahead. Faulting in changes no byte. Main thread; nothing happens
// under a sanitizer's allocator or elsewhere than Linux with glibc's.
void readyMainHeap(std::size_t bytes);

namespace detail {

// What the main heap's readying hands on next: [from, to), empty when enough is readied ahead of `frontier` (where
// the heap's free top starts) already. Readying goes on from `readiedUpTo`, up to `lead` past the frontier (on huge
// pages, up to the end of the huge page that reaches), never past `limit` nor `heapEnd`.
struct Span {
    std::uintptr_t from = 0, to = 0;
    bool empty() const { return to <= from; }
};
Span nextToReady(std::uintptr_t frontier, std::uintptr_t readiedUpTo, std::uintptr_t limit, std::uintptr_t heapEnd,
                 std::uintptr_t lead, bool hugePages);

}  // namespace detail

}  // namespace platform::heap
