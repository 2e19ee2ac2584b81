// The baseline of the window benchmark's first frame: a program linked with the application's libraries (every
// shared library they need is loaded, as for the application) that loads the application's display module, opens a
// window of the application's size and title through it and shows one plain frame at once, then serves the
// window's events until it is closed or stopped.
//
//   bench_bare_window MODULE TITLE SCALE
#include <dlfcn.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayBackend.h"
#include "platform/ui/Screen.h"

namespace {
volatile std::sig_atomic_t stopped = 0;
void stop(int) { stopped = 1; }
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODULE TITLE SCALE\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, stop);
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<platform::DisplayBackend::EntryPoint>(
                              dlsym(module, platform::DisplayBackend::kEntryPoint))
                        : nullptr;
    std::unique_ptr<platform::DisplayBackend> backend(entry ? entry(platform::DisplayBackend::kInterfaceVersion)
                                                            : nullptr);
    if (!backend) {
        std::fprintf(stderr, "cannot load the display module %s\n", argv[1]);
        return 1;
    }
    std::string error;
    const double scale = std::atof(argv[3]);
    const platform::Size screen = platform::Screen::mainScreen()->bounds().size;
    const int width = int(std::ceil(screen.width * scale)), height = int(std::ceil(screen.height * scale));
    if (!backend->connect(error) || !backend->openWindow(argv[2], width, height, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<uint32_t> frame(size_t(width) * size_t(height), 0xFFF2F2F2u);
    backend->present(frame.data(), width, height, width * 4, 0, height);
    platform::DisplayEvent event;
    while (!stopped) {
        while (backend->pollEvent(event)) {
            if (event.kind == platform::DisplayEvent::Kind::Quit) return 0;
            if (event.kind == platform::DisplayEvent::Kind::Exposed)
                backend->present(frame.data(), width, height, width * 4, 0, height);
        }
        backend->waitForEvents(0.05);
    }
    return 0;
}
