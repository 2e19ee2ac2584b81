#pragma once
// libxml2 sets up its process-wide state (the global mutex and the per-thread defaults) on first use, and that
// set-up is not safe when two threads make their first call at once: each makes the global mutex, and one is
// lost. Every entry into libxml2 calls this first, so the set-up runs once, on whichever thread comes first,
// while the others wait for it.
namespace platform {

void prepareXMLLibrary();

}  // namespace platform
