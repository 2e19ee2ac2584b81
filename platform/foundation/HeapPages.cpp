#include "platform/foundation/HeapPages.h"

#include <cstdint>

#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define SELFSERVICE_HEAP_PAGES 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform::heap {

namespace {
#if SELFSERVICE_HEAP_PAGES
bool on = false;
std::uintptr_t markedUpTo = 0;  // the heap's end when last looked at
constexpr std::uintptr_t kHugePage = 2u << 20;

std::uintptr_t heapEnd() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }  // glibc answers from its own copy
#endif
}  // namespace

void preferHugePages(std::size_t step) {
#if SELFSERVICE_HEAP_PAGES
    if (on) return;
    // Huge pages only fill whole aligned 2 MiB ranges that nothing has touched yet: the heap must grow by several
    // of them at once, and be marked before the allocator hands them out.
    mallopt(M_TOP_PAD, static_cast<int>(step));
    markedUpTo = heapEnd();
    on = true;
#else
    (void)step;
#endif
}

void markGrowth() {
#if SELFSERVICE_HEAP_PAGES
    if (!on) return;
    const std::uintptr_t end = heapEnd();
    if (end <= markedUpTo) {
        markedUpTo = end;  // trimmed: what grows again is marked from here
        return;
    }
    // The huge page under the old end has been written in part already: the marking starts at the next one.
    const std::uintptr_t from = (markedUpTo + kHugePage - 1) & ~(kHugePage - 1);
    markedUpTo = end;
    if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
#endif
}

}  // namespace platform::heap
