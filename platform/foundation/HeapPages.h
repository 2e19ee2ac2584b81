#pragma once
#include <cstddef>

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

}  // namespace platform::heap
