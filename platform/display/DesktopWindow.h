#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/display/DisplayBackend.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class GraphicsContext;
class Image;
class TouchTracker;
class ViewController;

// The application's key window on a desktop, for a person: a desktop window the size of the phone's screen at
// `scale` pixels per point shows what the renderer draws of the key window (alerts and every other layer are
// views of it, drawn as in any picture), and the mouse, wheel and keyboard act on the view tree.
//
// - One loop: it installs itself as the main run loop's event source, so the loop waits on the desktop's
//   event queue and on its own work at once, and handles the window's events between its tasks.
// - Drawing: the view tree changes only when work runs on the main loop, so a frame is drawn only after input,
//   after work that changed what a view draws (View::setNeedsDisplay, moves, the tree's changes), or while an animation
//   runs, on the display's beat (frameInterval), the move's end on the first beat after it, or when a view's drawing
//   changes by the clock alone (a text cursor's blink: noteDrawingChangesAt); only the rows that differ from the frame
//   shown are sent. Animations run in real time along their timing curves (PresentationAnimator is switched on).
// - Input: the left button pressed, dragged and released is one touch (TouchTracker: taps, pans, swipes,
//   scroll-view drags; a few points of jitter in a click are not a move); a wheel turn is a short drag of the
//   innermost scroll view under the pointer that can move that way (ScrollView::scrollWithWheel: the same
//   delegates, insets and paging as a finger's drag; a paging one a page at a time); typed text, backspace and return
//   go to the first responder; tab moves to the next text input on screen (shift-tab to the one before); escape closes
//   the front-most dialog on screen (View::accessibilityPerformEscape: its cancel button), else goes back on the top
//   screen's navigation controller. While an alert is up, a click on one of its buttons taps it, return taps its
//   default button and escape its cancel button.
// - The title bar carries a status line (`Options::status`, asked after every frame).
//
// The desktop side lives in the display module (DisplayBackend), a shared library loaded only here, so a
// headless run never links or starts a desktop's video system. Main thread only.
class DesktopWindow : public Object, public RunLoopSource {
public:
    static constexpr double kClickSlop = 4;   // points a click may wander before it is a drag
    static constexpr double kWheelStep = 40;  // points one wheel notch scrolls
    static constexpr const char* kModuleName = "selfservice-display-sdl.so";

    struct Options {
        double scale = 0;  // pixels per point; 0: the display's suggestion
        std::string title = "selfservice";
        std::function<std::string()> status;                         // the title bar's text, asked after each frame
        std::function<std::shared_ptr<ViewController>()> topScreen;  // the screen escape goes back from
        std::optional<std::filesystem::path> module;  // the display module; default next to the executable
    };

    // Opens the window over the application's key window and installs it in the main run loop. None, with
    // `error` set, when there is no desktop display (neither DISPLAY nor WAYLAND_DISPLAY), the module is
    // missing, or the display refuses the window.
    static std::shared_ptr<DesktopWindow> open(Options options, std::string& error);
    // Opens a window over a backend already made (tests of the bridge give their own).
    static std::shared_ptr<DesktopWindow> openWithBackend(std::unique_ptr<DisplayBackend> backend, Options options,
                                                          std::string& error);
    ~DesktopWindow() override;

    // Takes the window out of the main loop and closes it; animations go back to the model's time.
    void close();

    double scale() const { return scale_; }
    // Seconds between frames while something moves: the display's refresh interval (1/60 where it does not say).
    double frameInterval() const { return frameInterval_; }
    // Frames shown so far, and a copy of the last one (none before the first).
    unsigned long long framesShown() const { return framesShown_; }
    std::shared_ptr<Image> lastFrame() const;
    // Whether the frame shown is the tree as it is: no work ran and nothing moved since it was drawn.
    bool isCurrent() const { return !dirty_ && !closed_; }
    // Set when the person closed the window (the loop is stopped then).
    bool wasClosedByUser() const { return closedByUser_; }

    // RunLoopSource
    void perform(bool ranWork) override;
    void waitForEvents(double seconds) override;
    void wake() override;

    // One event, as if the backend had reported it (what perform does with each).
    void handle(const DisplayEvent& event);
    // Draws the key window now and shows the frame when it changed; answers whether it was shown.
    bool drawFrame();

    DesktopWindow(std::unique_ptr<DisplayBackend> backend, Options options, double scale);

private:
    Point pointOf(const DisplayEvent& event) const;
    void press(Point point);
    void wheel(Point point, double notchesX, double notchesY);
    void key(const DisplayEvent& event);
    void typeText(const std::string& text);
    void moveFocus(bool backwards);
    void goBack();
    bool tapAlertAt(Point point);
    void present(GraphicsContext& frame, int firstRow, int rows);
    void markDirty();

    std::mutex wakeMutex_;  // guards backend_ against wake() from other threads
    std::unique_ptr<DisplayBackend> backend_;
    Options options_;
    double scale_;
    std::unique_ptr<TouchTracker> touch_;
    double frameInterval_ = 1.0 / 60;
    bool dirty_ = true;
    double dirtySince_ = 0;                // clock seconds: when the tree changed after the frame shown
    double nextFrameAt_ = -1e9;            // clock seconds: the next frame's beat while something moves
    unsigned long long changesDrawn_ = 0;  // PresentationAnimator::changeCount() when the last frame was drawn
    bool moving_ = false;                  // something moved when the last frame was drawn
    bool closed_ = false;
    bool closedByUser_ = false;
    unsigned long long framesShown_ = 0;
    // Frames are drawn into two bitmaps in turn: the one shown, and the next, compared with it row by row.
    std::shared_ptr<GraphicsContext> frames_[2];
    int shown_ = -1;  // the bitmap shown; -1 before the first frame
    std::string title_;
};

}  // namespace platform
