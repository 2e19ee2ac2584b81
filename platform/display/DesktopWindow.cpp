#include "platform/display/DesktopWindow.h"

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

bool hasDesktopDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

fs::path defaultModulePath() {
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::path(".") : executable.parent_path()) / DesktopWindow::kModuleName;
}

// Loads the display module and makes its backend. The module stays loaded for the life of the process (its
// code backs the backend's virtual functions).
std::unique_ptr<DisplayBackend> loadBackend(const fs::path& path, std::string& error) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = dlerror();
        error = "cannot load the display module " + path.string() + (reason ? std::string(": ") + reason : "");
        return nullptr;
    }
    auto entry = reinterpret_cast<DisplayBackend::EntryPoint>(dlsym(module, DisplayBackend::kEntryPoint));
    DisplayBackend* backend = entry ? entry(DisplayBackend::kInterfaceVersion) : nullptr;
    if (!backend) {
        error = "the display module " + path.string() + " does not speak this program's interface";
        return nullptr;
    }
    return std::unique_ptr<DisplayBackend>(backend);
}

std::shared_ptr<Window> keyWindow() {
    auto app = Application::sharedIfExists();
    return app ? app->keyWindow() : nullptr;
}

bool visibleInTree(const View& view) {
    for (const View* v = &view; v; v = v->superviewPointer())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    return true;
}

void collectTextInputs(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
    if (view->isHidden() || view->alpha() < 0.01 || !view->isUserInteractionEnabled()) return;
    if (auto* field = dynamic_cast<TextField*>(view.get()); field && field->isEnabled()) out.push_back(view);
    else if (auto* text = dynamic_cast<TextView*>(view.get()); text && text->isEditable())
        out.push_back(view);
    for (auto& sub : view->subviews()) collectTextInputs(sub, out);
}

// The front-most visible view, from the back of the tree forwards, that closes as a dialog on Escape.
bool escapeFrontDialog(View& view) {
    if (view.isHidden() || view.alpha() < 0.01) return false;
    const auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (escapeFrontDialog(**it)) return true;
    return view.accessibilityPerformEscape();
}

}  // namespace

// MARK: opening and closing

std::shared_ptr<DesktopWindow> DesktopWindow::open(Options options, std::string& error) {
    if (!hasDesktopDisplay()) {
        error = "--window needs a desktop display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    auto backend = loadBackend(options.module.value_or(defaultModulePath()), error);
    if (!backend) return nullptr;
    return openWithBackend(std::move(backend), std::move(options), error);
}

std::shared_ptr<DesktopWindow> DesktopWindow::openWithBackend(std::unique_ptr<DisplayBackend> backend, Options options,
                                                              std::string& error) {
    if (!backend->connect(error)) return nullptr;
    double scale = options.scale > 0 ? options.scale : backend->suggestedScale();
    Size screen = Screen::mainScreen()->bounds().size;
    int width = int(std::ceil(screen.width * scale)), height = int(std::ceil(screen.height * scale));
    if (!backend->openWindow(options.title, width, height, error)) return nullptr;
    const double rate = backend->refreshRate();
    auto window = std::make_shared<DesktopWindow>(std::move(backend), std::move(options), scale);
    // Frames at the display's rate (within reason); 60 a second where it does not say.
    window->frameInterval_ = 1.0 / (rate >= 20 && rate <= 360 ? rate : 60);
    PresentationAnimator::shared()->setEnabled(true);
    RunLoop::main().setSource(window);
    return window;
}

DesktopWindow::DesktopWindow(std::unique_ptr<DisplayBackend> backend, Options options, double scale)
    : backend_(std::move(backend)), options_(std::move(options)), scale_(scale), title_(options_.title) {}

DesktopWindow::~DesktopWindow() { close(); }

void DesktopWindow::close() {
    if (closed_) return;
    closed_ = true;
    touch_.reset();
    RunLoop::main().setSource(nullptr);
    PresentationAnimator::shared()->setEnabled(false);
    std::unique_ptr<DisplayBackend> backend;
    {
        std::lock_guard lock(wakeMutex_);
        backend = std::move(backend_);
    }
    backend.reset();
}

// MARK: the loop

void DesktopWindow::perform(bool ranWork) {
    if (closed_) return;
    auto keep = self<DesktopWindow>();
    // Work that changed no view leaves the picture as it is (a timer that only checked something): every change to
    // what a view draws marks it (View::setNeedsDisplay), as do moves, the tree's changes and layout requests.
    if (ranWork && PresentationAnimator::changeCount() != changesDrawn_) markDirty();
    // A view that draws a change at a time of its own (a text cursor's blink) has its frame then.
    if (Clock::current()->now() >= PresentationAnimator::shared()->nextDrawingChange()) markDirty();
    DisplayEvent event;
    while (!closed_ && backend_->pollEvent(event)) {
        handle(event);
        markDirty();
    }
    if (closed_) return;
    auto animator = PresentationAnimator::shared();
    const bool animating = animator->isAnimating();
    // A move that ended between two beats still owes its last frame, at the model's values: on this beat, not
    // when something else happens to ask for one.
    if (moving_ && !animating) {
        moving_ = false;
        markDirty();
    }
    if (!dirty_ && !animating) return;
    const double now = Clock::current()->now();
    // While something moves and nothing else changed, frames come on the display's beat. A change that input or
    // work made is drawn at once, after the work that it posted (layout passes, selections) has run, but never
    // later than a frame after the change: a stream of small tasks does not hold the picture back.
    if (!dirty_ && now < nextFrameAt_) return;
    if (dirty_ && RunLoop::main().pendingTaskCount() > 0 && now - dirtySince_ < frameInterval_) return;
    dirty_ = false;
    // The beat goes on from the frame before while frames follow each other, else it starts now.
    if (now >= nextFrameAt_)
        nextFrameAt_ = now - nextFrameAt_ < frameInterval_ ? nextFrameAt_ + frameInterval_ : now + frameInterval_;
    drawFrame();
    changesDrawn_ = PresentationAnimator::changeCount();  // with the layout pass that the frame ran
    // Another frame follows while something moves (views that draw with the clock say so as they are drawn),
    // and once more after it ends, at the model's values.
    moving_ = animator->isAnimating();
    if (animating && !moving_) markDirty();
}

void DesktopWindow::markDirty() {
    if (!dirty_) dirtySince_ = Clock::current()->now();
    dirty_ = true;
}

void DesktopWindow::waitForEvents(double seconds) {
    if (closed_) return;
    if (dirty_) seconds = std::min(seconds, frameInterval_);
    if (PresentationAnimator::shared()->isAnimating())
        seconds = std::min(seconds, std::max(0.0, nextFrameAt_ - Clock::current()->now()));
    seconds =
        std::min(seconds, std::max(0.0, PresentationAnimator::shared()->nextDrawingChange() - Clock::current()->now()));
    backend_->waitForEvents(seconds);
}

void DesktopWindow::wake() {
    // Any thread: a post that found this window in the loop may still call here while close() runs.
    std::lock_guard lock(wakeMutex_);
    if (backend_) backend_->wake();
}

// MARK: drawing

namespace {

// The rows in which two bitmaps of the same layout differ: [first, first + count); count 0 when none.
std::pair<int, int> changedRows(cairo_surface_t* a, cairo_surface_t* b, int height) {
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    auto same = [&](int y) {
        return std::memcmp(pa + size_t(y) * size_t(stride), pb + size_t(y) * size_t(stride), size_t(stride)) == 0;
    };
    int first = 0;
    while (first < height && same(first)) ++first;
    if (first == height) return {0, 0};
    int last = height - 1;
    while (last > first && same(last)) --last;
    return {first, last - first + 1};
}

}  // namespace

bool DesktopWindow::drawFrame() {
    // The views that draw a change at a time of their own say when, as they are drawn.
    PresentationAnimator::shared()->clearNextDrawingChange();
    auto window = keyWindow();
    if (!window || closed_) return false;
    window->layoutIfNeeded();
    // The bitmap not shown is drawn again (made once, and again only when the window's size changes).
    const int next = shown_ == 0 ? 1 : 0;
    const Size size = window->bounds().size;
    auto& context = frames_[next];
    if (context && context->size() == size) context->restart();
    else {
        context = GraphicsContext::create(size, false, scale_);
        context->setKeepsScaledImages(true);
    }
    Renderer::drawView(*window, *context);
    cairo_surface_t* surface = cairo_get_target(context->cairo());
    cairo_surface_flush(surface);
    const int height = context->pixelHeight();
    std::pair<int, int> rows{0, height};
    if (shown_ >= 0) {
        cairo_surface_t* before = cairo_get_target(frames_[shown_]->cairo());
        if (cairo_image_surface_get_width(before) == cairo_image_surface_get_width(surface) &&
            cairo_image_surface_get_height(before) == height &&
            cairo_image_surface_get_stride(before) == cairo_image_surface_get_stride(surface))
            rows = changedRows(before, surface, height);
    }
    const bool changed = rows.second > 0;
    if (changed) {
        present(*context, rows.first, rows.second);
        shown_ = next;
        ++framesShown_;
    }

    if (options_.status) {
        std::string title = options_.status();
        if (title != title_) {
            title_ = title;
            backend_->setTitle(title);
        }
    }
    return changed;
}

std::shared_ptr<Image> DesktopWindow::lastFrame() const { return shown_ >= 0 ? frames_[shown_]->makeImage() : nullptr; }

void DesktopWindow::present(GraphicsContext& frame, int firstRow, int rows) {
    cairo_surface_t* surface = cairo_get_target(frame.cairo());
    cairo_surface_flush(surface);
    backend_->present(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
                      cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
                      cairo_image_surface_get_stride(surface), firstRow, rows);
}

// MARK: input

Point DesktopWindow::pointOf(const DisplayEvent& event) const { return Point{event.x / scale_, event.y / scale_}; }

void DesktopWindow::handle(const DisplayEvent& event) {
    auto keep = self<DesktopWindow>();
    switch (event.kind) {
        case DisplayEvent::Kind::Quit:
            closedByUser_ = true;
            if (auto app = Application::sharedIfExists()) app->terminate();
            RunLoop::main().stop();
            return;
        case DisplayEvent::Kind::ButtonDown: press(pointOf(event)); return;
        case DisplayEvent::Kind::Motion:
            if (touch_ && event.primaryButton) touch_->moved(pointOf(event));
            return;
        case DisplayEvent::Kind::ButtonUp:
            if (touch_) {
                auto touch = std::move(touch_);
                touch->ended(pointOf(event));
            }
            return;
        case DisplayEvent::Kind::PointerLost:
            if (touch_) {
                auto touch = std::move(touch_);
                touch->cancelled();
            }
            return;
        case DisplayEvent::Kind::Wheel: wheel(pointOf(event), event.wheelX, event.wheelY); return;
        case DisplayEvent::Kind::Key: key(event); return;
        case DisplayEvent::Kind::Text: typeText(event.text); return;
        case DisplayEvent::Kind::Exposed:
            if (shown_ >= 0) present(*frames_[shown_], 0, frames_[shown_]->pixelHeight());
            return;
        case DisplayEvent::Kind::None: return;
    }
}

void DesktopWindow::press(Point point) {
    if (touch_) {
        auto old = std::move(touch_);
        old->cancelled();
    }
    if (tapAlertAt(point)) return;
    auto window = keyWindow();
    if (!window) return;
    auto touch = std::make_unique<TouchTracker>(window, kClickSlop);
    if (touch->began(point)) touch_ = std::move(touch);
}

bool DesktopWindow::tapAlertAt(Point point) {
    auto app = Application::shared();
    auto alerts = app->visibleAlerts();
    if (alerts.empty()) return false;
    // Only the newest alert takes clicks, on its buttons where they are drawn; a click beside them does nothing
    // (the alert is modal).
    auto alert = alerts.back();
    for (int i = 0; i < alert->numberOfButtons(); ++i) {
        auto button = alert->buttonAtIndex(i);
        if (button && button->window() && button->convertRectToView(button->bounds(), nullptr).contains(point)) {
            alert->tapButtonAtIndex(i);
            break;
        }
    }
    return true;
}

void DesktopWindow::wheel(Point point, double notchesX, double notchesY) {
    auto window = keyWindow();
    auto app = Application::shared();
    if (!window || !app->visibleAlerts().empty() || app->isIgnoringInteractionEvents()) return;
    auto hit = window->hitTest(point, nullptr);
    if (!hit) return;
    // As a finger would move: the wheel turned away from the person moves the content down. The turn goes
    // to the innermost scroll view that can move that way, through its own drag path (delegates, insets,
    // paging), as a finger's drag would.
    Point finger{-notchesX * kWheelStep, notchesY * kWheelStep};
    if (auto scroller = ScrollView::wheelTarget(*hit, finger)) scroller->scrollWithWheel(finger);
}

void DesktopWindow::key(const DisplayEvent& event) {
    auto app = Application::shared();
    if (!app->visibleAlerts().empty()) {
        auto alert = app->visibleAlerts().back();
        if (event.key == DisplayEvent::Key::Escape && alert->cancelButtonIndex() >= 0) {
            alert->tapButtonAtIndex(alert->cancelButtonIndex());
        } else if (event.key == DisplayEvent::Key::Return && alert->numberOfButtons() > 0) {
            // The default button: the first one besides cancel, else cancel.
            int index = alert->firstOtherButtonIndex() >= 0 ? alert->firstOtherButtonIndex() : 0;
            alert->tapButtonAtIndex(index);
        }
        return;
    }
    auto responder = app->firstResponder();
    switch (event.key) {
        case DisplayEvent::Key::Backspace:
            if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->deleteBackward();
            else if (auto text = std::dynamic_pointer_cast<TextView>(responder))
                text->deleteBackward();
            return;
        case DisplayEvent::Key::Return:
            if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->pressReturn();
            else if (auto text = std::dynamic_pointer_cast<TextView>(responder))
                text->insertText("\n");
            return;
        case DisplayEvent::Key::Tab: moveFocus(event.shift); return;
        case DisplayEvent::Key::Escape: goBack(); return;
        case DisplayEvent::Key::Delete:
        case DisplayEvent::Key::Other: return;
    }
}

void DesktopWindow::typeText(const std::string& text) {
    auto app = Application::shared();
    if (!app->visibleAlerts().empty()) return;
    auto responder = app->firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->insertText(text);
    else if (auto view = std::dynamic_pointer_cast<TextView>(responder))
        view->insertText(text);
}

void DesktopWindow::moveFocus(bool backwards) {
    auto window = keyWindow();
    if (!window) return;
    std::vector<std::shared_ptr<View>> inputs;
    collectTextInputs(window, inputs);
    // In reading order on screen: top to bottom, then left to right.
    std::stable_sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) {
        Point pa = a->convertPointToView(Point{0, 0}, nullptr), pb = b->convertPointToView(Point{0, 0}, nullptr);
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    inputs.erase(std::remove_if(inputs.begin(), inputs.end(), [](const auto& v) { return !visibleInTree(*v); }),
                 inputs.end());
    if (inputs.empty()) return;
    auto current = std::dynamic_pointer_cast<View>(Application::shared()->firstResponder());
    auto at = std::find(inputs.begin(), inputs.end(), current);
    size_t next;
    if (at == inputs.end()) next = backwards ? inputs.size() - 1 : 0;
    else {
        size_t index = size_t(at - inputs.begin());
        next = backwards ? (index + inputs.size() - 1) % inputs.size() : (index + 1) % inputs.size();
    }
    inputs[next]->becomeFirstResponder();
}

void DesktopWindow::goBack() {
    // A dialog on screen closes first; the screen under it stays.
    if (auto window = keyWindow(); window && escapeFrontDialog(*window)) return;
    auto top = options_.topScreen ? options_.topScreen() : nullptr;
    if (!top) return;
    auto navigation = top->navigationController();
    if (navigation && navigation->viewControllers().size() > 1) navigation->popViewControllerAnimated(true);
}

}  // namespace platform
