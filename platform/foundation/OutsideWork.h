#pragma once

namespace platform {

// Work on another thread that posts its result to the main run loop when done (a page read and laid out on its
// worker). RunLoop::runUntilIdle, a test's "let the loop settle", waits for it too: from begin until the matching
// end, called right after that post. Any thread.
namespace outsidework {

void begin();
void end();
// How many are under way.
int underWay();

}  // namespace outsidework

}  // namespace platform
