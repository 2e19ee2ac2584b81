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

// Marks what the main heap grew by since the last call for huge pages, when preferHugePages() is on; otherwise, or
// when the heap has not grown, it costs a load and a compare. Main thread: the run loop calls it after each task.
void markGrowth();

}  // namespace platform::heap
