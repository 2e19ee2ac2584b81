#pragma once
#include <cstdint>
#include <string>

namespace platform {

// What a desktop window reports, in its own pixels (origin top left).
struct DisplayEvent {
    enum class Kind { None, Quit, ButtonDown, Motion, ButtonUp, Wheel, Key, Text, Exposed, PointerLost };
    enum class Key { Other, Backspace, Delete, Return, Tab, Escape };

    Kind kind = Kind::None;
    double x = 0, y = 0;            // pointer position (buttons, motion)
    bool primaryButton = false;     // ButtonDown / ButtonUp: the left button; Motion: the left button is held
    double wheelX = 0, wheelY = 0;  // Wheel: notches, positive to the right and away from the user
    Key key = Key::Other;           // Key
    bool shift = false;             // Key: with shift held
    std::string text;               // Text: UTF-8 typed text
};

// The desktop side of the application's window, loaded from the display module (a shared library opened only
// for --window, so that headless runs never link or start a desktop's video system). It knows nothing of the
// view tree: it opens a window, shows whole frames of pixels and hands back input events. Main thread only,
// except wake().
class DisplayBackend {
public:
    // Raised when the module's interface changes, so an old module is refused rather than misused.
    static constexpr int kInterfaceVersion = 2;
    // The module's entry point: `extern "C" DisplayBackend* <kEntryPoint>(int interfaceVersion)`, which answers
    // none for an interface it does not speak.
    static constexpr const char* kEntryPoint = "selfservice_display_backend";
    using EntryPoint = DisplayBackend* (*)(int interfaceVersion);

    virtual ~DisplayBackend() = default;

    // Connects to the desktop's display; answers false with a readable reason.
    virtual bool connect(std::string& error) = 0;
    // Pixels per point a phone screen would have on this display (2 on high-density displays, else 1).
    virtual double suggestedScale() = 0;
    virtual bool openWindow(const std::string& title, int pixelWidth, int pixelHeight, std::string& error) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Frames a second the display shows (0 when it does not say).
    virtual double refreshRate() = 0;
    // Shows one frame: `pixels` are premultiplied ARGB words (opaque), `stride` bytes per row. Only the rows
    // [firstRow, firstRow + rows) differ from the frame shown before (the whole frame the first time).
    virtual void present(const uint32_t* pixels, int width, int height, int stride, int firstRow, int rows) = 0;
    // The next waiting event, or false when none waits.
    virtual bool pollEvent(DisplayEvent& event) = 0;
    // Blocks until an event waits, wake() is called, or `seconds` have passed.
    virtual void waitForEvents(double seconds) = 0;
    // Any thread: ends a waitForEvents early.
    virtual void wake() = 0;
};

}  // namespace platform
