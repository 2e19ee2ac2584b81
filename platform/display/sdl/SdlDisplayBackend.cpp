// The display module: the desktop window on SDL2 (video only). Built as a shared library of its own, opened by
// the application only for --window (see platform/display/DesktopWindow.h); it includes nothing of the platform
// layer but the backend interface.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "platform/display/DisplayBackend.h"

namespace {

using platform::DisplayBackend;
using platform::DisplayEvent;

class SdlDisplayBackend final : public DisplayBackend {
public:
    ~SdlDisplayBackend() override {
        {
            std::lock_guard lock(wakeMutex_);
            connected_ = false;
        }
        if (window_) SDL_DestroyWindow(window_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool connect(std::string& error) override {
        // The application takes its stop signals itself; the window's close button arrives as an event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("cannot open the desktop display: ") + SDL_GetError();
            return false;
        }
        started_ = true;
        // On X11 the window's frames go straight to the server through shared memory, only the rows that
        // changed, rather than through a texture of the whole window that a GL context uploads and draws each
        // frame (without a GPU, a software GL: several milliseconds and a thread per core a frame, and a third of
        // a second to start). SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        wakeEvent_ = SDL_RegisterEvents(1);
        std::lock_guard lock(wakeMutex_);
        connected_ = true;
        return true;
    }

    double suggestedScale() override {
        float diagonal = 0, horizontal = 0, vertical = 0;
        if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 && horizontal >= 150) return 2;
        return 1;
    }

    bool openWindow(const std::string& title, int width, int height, std::string& error) override {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        SDL_StartTextInput();
        return true;
    }

    void setTitle(const std::string& title) override {
        if (window_) SDL_SetWindowTitle(window_, title.c_str());
    }

    double refreshRate() override {
        SDL_DisplayMode mode{};
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            return mode.refresh_rate;
        return 0;
    }

    void present(const uint32_t* pixels, int width, int height, int stride, int firstRow, int rows) override {
        if (!window_) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        // Only the rows that changed are converted and sent to the display.
        firstRow = std::clamp(firstRow, 0, std::min(height, surface->h));
        rows = std::clamp(rows, 0, std::min(height, surface->h) - firstRow);
        if (rows == 0) return;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        SDL_ConvertPixels(std::min(width, surface->w), rows, SDL_PIXELFORMAT_ARGB8888,
                          reinterpret_cast<const unsigned char*>(pixels) + size_t(firstRow) * size_t(stride), stride,
                          surface->format->format,
                          static_cast<unsigned char*>(surface->pixels) + size_t(firstRow) * size_t(surface->pitch),
                          surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        const SDL_Rect changed{0, firstRow, std::min(width, surface->w), rows};
        SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }

    bool pollEvent(DisplayEvent& out) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (translate(e, out)) return true;
        }
        return false;
    }

    void waitForEvents(double seconds) override {
        if (seconds <= 0) return;
        int milliseconds = static_cast<int>(std::ceil(std::min(seconds, 3600.0) * 1000));
        SDL_WaitEventTimeout(nullptr, std::max(1, milliseconds));
    }

    void wake() override {
        if (pendingWake_.exchange(true)) return;  // one wake-up in the queue is enough
        std::lock_guard lock(wakeMutex_);
        if (!connected_) return;
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

private:
    bool translate(const SDL_Event& e, DisplayEvent& out) {
        out = DisplayEvent{};
        if (e.type == wakeEvent_) {
            pendingWake_ = false;
            return false;
        }
        switch (e.type) {
            case SDL_QUIT: out.kind = DisplayEvent::Kind::Quit; return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) return false;
                // A click focuses the window for the keyboard, also where no window manager does it.
                if (e.type == SDL_MOUSEBUTTONDOWN && window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS))
                    SDL_SetWindowInputFocus(window_);
                out.kind =
                    e.type == SDL_MOUSEBUTTONDOWN ? DisplayEvent::Kind::ButtonDown : DisplayEvent::Kind::ButtonUp;
                out.x = e.button.x;
                out.y = e.button.y;
                out.primaryButton = true;
                return true;
            case SDL_MOUSEMOTION:
                out.kind = DisplayEvent::Kind::Motion;
                out.x = e.motion.x;
                out.y = e.motion.y;
                out.primaryButton = (e.motion.state & SDL_BUTTON_LMASK) != 0;
                return true;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                out.kind = DisplayEvent::Kind::Wheel;
                out.x = x;
                out.y = y;
                const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                out.wheelX = e.wheel.preciseX * flip;
                out.wheelY = e.wheel.preciseY * flip;
                return true;
            }
            case SDL_KEYDOWN:
                out.kind = DisplayEvent::Kind::Key;
                out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                switch (e.key.keysym.sym) {
                    case SDLK_BACKSPACE: out.key = DisplayEvent::Key::Backspace; return true;
                    case SDLK_DELETE: out.key = DisplayEvent::Key::Delete; return true;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: out.key = DisplayEvent::Key::Return; return true;
                    case SDLK_TAB: out.key = DisplayEvent::Key::Tab; return true;
                    case SDLK_ESCAPE: out.key = DisplayEvent::Key::Escape; return true;
                    default: return false;  // printable keys arrive as text
                }
            case SDL_TEXTINPUT:
                out.kind = DisplayEvent::Kind::Text;
                out.text = e.text.text;
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED: out.kind = DisplayEvent::Kind::Exposed; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = DisplayEvent::Kind::PointerLost; return true;
                    case SDL_WINDOWEVENT_CLOSE: out.kind = DisplayEvent::Kind::Quit; return true;
                    default: return false;
                }
            default: return false;
        }
    }

    SDL_Window* window_ = nullptr;
    bool started_ = false;
    Uint32 wakeEvent_ = 0;
    std::atomic<bool> pendingWake_{false};
    std::mutex wakeMutex_;
    bool connected_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) DisplayBackend* selfservice_display_backend(int interfaceVersion) {
    if (interfaceVersion != DisplayBackend::kInterfaceVersion) return nullptr;
    return new SdlDisplayBackend();
}
