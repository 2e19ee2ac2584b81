/*
 * Acts on one window as a user would and reports what came of it. Finding methods walk the view
 * tree afresh on each call. Taps and drags are turned into window coordinates and end in
 * deliverTouch, which plays a whole touch through a TouchTracker, while press, moveTouch and
 * release spread one touch over several calls by sharing held_, heldStart_ and heldAt_. Typing
 * goes to the application's first responder, and alerts are read from the application, apart from
 * the window's tree.
 */
#include "platform/ui/TestDriver.h"

#include <cmath>
#include <sstream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCellEditingControl.h"
#include "platform/ui/TableViewCellReorderControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchTracker.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Walks depth first, adding a view before its subviews and visiting the last subview first, so
// among siblings the topmost match comes out first. A hidden view ends the walk of its branch, so
// a visible child of a hidden parent is skipped too unless includeHidden is set.
void collect(const std::shared_ptr<View>& view, const std::function<bool(View&)>& predicate, bool includeHidden,
             std::vector<std::shared_ptr<View>>& out) {
    if (!includeHidden && view->isHidden()) return;
    if (predicate(*view)) out.push_back(view);
    auto subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collect(*it, predicate, includeHidden, out);
}

// Checks the view and each ancestor, since hiding a parent hides its subviews. Every alpha is
// tested by itself, not as a product: a view of 0.05 inside a parent of 0.05 still counts as
// visible.
bool isVisibleInTree(const View& view) {
    for (const View* v = &view; v; v = v->superviewPointer())
        if (v->isHidden() || v->alpha() < 0.01) return false;
    return true;
}

std::string number(double value) { return text::formatShortest(value); }

// Writes the view's line, then recurses with the subviews in their stored order, the reverse of
// collect. Each level adds two spaces, so a view two levels below the root is indented by four.
void dumpInto(const View& view, int depth, bool includeHidden, std::ostringstream& out) {
    if (!includeHidden && view.isHidden()) return;
    Rect f = view.frame();
    out << std::string(size_t(depth) * 2, ' ') << view.className() << " (" << number(f.origin.x) << " "
        << number(f.origin.y) << " " << number(f.size.width) << " " << number(f.size.height) << ")";
    std::string text = view.displayedText();
    if (!text.empty()) out << " \"" << text << "\"";
    if (!view.accessibilityIdentifier().empty()) out << " #" << view.accessibilityIdentifier();
    if (view.isHidden()) out << " hidden";
    out << "\n";
    for (auto& sub : view.subviews()) dumpInto(*sub, depth + 1, includeHidden, out);
}

}  // namespace

TestDriver::TestDriver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

// Without a window of its own the driver asks for the key window at each call, so it follows a
// change of key window. The result can be null, which findAll and tap test for.
std::shared_ptr<Window> TestDriver::window() const {
    if (window_) return window_;
    return Application::shared()->keyWindow();
}

// MARK: finding

std::vector<std::shared_ptr<View>> TestDriver::findAll(const std::function<bool(View&)>& predicate,
                                                       bool includeHidden) const {
    std::vector<std::shared_ptr<View>> out;
    auto w = window();
    if (!w) return out;
    // Front to back: later subviews lie over earlier ones, so search the topmost first.
    collect(w, predicate, includeHidden, out);
    return out;
}

// The whole displayed text must be equal; a part of it does not match. With several matches the
// first in collect's order wins.
std::shared_ptr<View> TestDriver::findByText(const std::string& text, bool includeHidden) const {
    auto all = findAll([&](View& v) { return v.displayedText() == text; }, includeHidden);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> TestDriver::findByIdentifier(const std::string& identifier, bool includeHidden) const {
    auto all = findAll([&](View& v) { return v.accessibilityIdentifier() == identifier; }, includeHidden);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<View>> TestDriver::findAllByClass(const std::string& className, bool includeHidden) const {
    return findAll([&](View& v) { return v.className() == className; }, includeHidden);
}

// MARK: touches

bool TestDriver::deliverTouch(Point start, const std::vector<Point>& moves, Point end) {
    TouchTracker tracker(window());
    // A touch refused at its start gets no moves and no end; the caller just sees false.
    if (!tracker.began(start)) return false;
    for (auto& p : moves) tracker.moved(p);
    tracker.ended(end);
    return true;
}

bool TestDriver::tapAt(Point windowPoint) { return deliverTouch(windowPoint, {}, windowPoint); }

bool TestDriver::tap(const std::shared_ptr<View>& view) {
    auto w = window();
    if (!view || !w || view->window() != w || !isVisibleInTree(*view)) return false;
    Rect b = view->bounds();
    Point center = view->convertPointToView(Point{b.midX(), b.midY()}, nullptr);
    // The hit test comes before the touch, because handling the touch may move or remove views. It
    // decides only the answer: the touch is delivered even when an unrelated view covers the
    // middle, so that view receives it and tap returns false.
    auto hit = w->hitTest(center, nullptr);
    if (!hit) return false;
    bool related =
        hit.get() == view.get() || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get());
    if (!deliverTouch(center, {}, center)) return false;
    return related;
}

bool TestDriver::tapText(const std::string& text) { return tap(findByText(text)); }

bool TestDriver::swipe(const std::shared_ptr<View>& view, SwipeDirection direction, double distance) {
    Point t{};
    // y grows downwards, so up is negative: SwipeUp by 100 becomes (0, -100), sent as four moves
    // of 25.
    switch (direction) {
        case SwipeRight: t.x = distance; break;
        case SwipeLeft: t.x = -distance; break;
        case SwipeUp: t.y = -distance; break;
        case SwipeDown: t.y = distance; break;
    }
    return drag(view, t, 4);
}

bool TestDriver::drag(const std::shared_ptr<View>& view, Point translation, int steps) {
    auto w = window();
    if (!view || !w || view->window() != w || !isVisibleInTree(*view)) return false;
    Rect b = view->bounds();
    return dragFrom(view->convertPointToView(Point{b.midX(), b.midY()}, nullptr), translation, steps);
}

// Stays on the vertical middle line: in a view 44 high it tries 22, 33, 39.6, 11 and 4.4. Stricter
// than tap, it does not accept a hit on an ancestor, so a touch sent to the point lands in the
// view or its subviews.
std::optional<Point> TestDriver::touchablePoint(const View& view) const {
    auto w = window();
    if (!w || view.window().get() != w.get() || !isVisibleInTree(view)) return std::nullopt;
    Rect b = view.bounds();
    for (double f : {0.5, 0.75, 0.9, 0.25, 0.1}) {
        Point p = view.convertPointToView(Point{b.midX(), b.minY() + b.height() * f}, nullptr);
        auto hit = w->hitTest(p, nullptr);
        if (hit && (hit.get() == &view || hit->isDescendantOfView(&view))) return p;
    }
    return std::nullopt;
}

bool TestDriver::dragFrom(Point start, Point translation, int steps) {
    std::vector<Point> moves;
    // At least one step, as moves.back() needs an element. From (10, 20) by (100, 0) in 4 steps
    // the moves are at x 35, 60, 85 and 110, and the finger lifts at 110 without moving further.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i)
        moves.push_back(Point{start.x + translation.x * i / steps, start.y + translation.y * i / steps});
    return deliverTouch(start, moves, moves.back());
}

bool TestDriver::scrollWheel(const std::shared_ptr<View>& view, Point delta) {
    auto w = window();
    if (!view || !w || view->window() != w || !isVisibleInTree(*view)) return false;
    auto app = Application::shared();
    // The wheel goes to the scroll view directly and not through a TouchTracker, so alerts and
    // ignored interaction have to be checked here.
    if (!app->visibleAlerts().empty() || app->isIgnoringInteractionEvents()) return false;
    Rect b = view->bounds();
    auto hit = w->hitTest(view->convertPointToView(Point{b.midX(), b.midY()}, nullptr), nullptr);
    auto scroller = hit ? ScrollView::wheelTarget(*hit, delta) : nullptr;
    if (!scroller) return false;
    scroller->scrollWithWheel(delta);
    return true;
}

bool TestDriver::press(const std::shared_ptr<View>& view) {
    auto w = window();
    if (!view || !w || view->window() != w || !isVisibleInTree(*view)) return false;
    Rect b = view->bounds();
    return pressAt(view->convertPointToView(Point{b.midX(), b.midY()}, nullptr));
}

bool TestDriver::pressAt(Point windowPoint) {
    // Ends the earlier touch before a new one starts. The new tracker is stored only once began
    // accepts the point; after a refused press held_ stays empty, and moveTouch and release do
    // nothing.
    release();
    auto tracker = std::make_shared<TouchTracker>(window());
    if (!tracker->began(windowPoint)) return false;
    held_ = std::move(tracker);
    heldStart_ = heldAt_ = windowPoint;
    return true;
}

void TestDriver::moveTouch(Point translation) {
    if (!held_) return;
    // A handler run by moved may call release, which empties held_; the local reference keeps the
    // tracker alive until moved returns.
    auto keep = held_;
    // The translation counts from where the press began, not from the last move: pressed at (50,
    // 50), moves by (10, 0) and then (30, 0) end at (80, 50).
    heldAt_ = Point{heldStart_.x + translation.x, heldStart_.y + translation.y};
    keep->moved(heldAt_);
}

void TestDriver::release() {
    if (!held_) return;
    // held_ is emptied before ended runs, so a handler that calls release again finds nothing to
    // lift, and one that presses anew keeps its own touch.
    auto tracker = std::move(held_);
    held_.reset();
    tracker->ended(heldAt_);
}

bool TestDriver::isTouching() const { return held_ && held_->isTracking(); }

// MARK: typing

void TestDriver::type(const std::shared_ptr<View>& field, const std::string& text) {
    // When the tap fails, the field is asked directly to begin editing. The text then goes to
    // whatever is first responder, which need not be the field if it refused. A null field means
    // the current responder.
    if (field && !field->isFirstResponder()) {
        if (!tap(field)) field->becomeFirstResponder();
    }
    typeText(text);
}

void TestDriver::typeText(const std::string& text) {
    auto responder = Application::shared()->firstResponder();
    // With a responder of another kind, or none, the text is dropped silently.
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->insertText(text);
    else if (auto textView = std::dynamic_pointer_cast<TextView>(responder))
        textView->insertText(text);
}

void TestDriver::deleteBackward() {
    auto responder = Application::shared()->firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->deleteBackward();
    else if (auto textView = std::dynamic_pointer_cast<TextView>(responder))
        textView->deleteBackward();
}

// A text field runs its own return handling, which may end editing; a text view takes return as a
// line break.
void TestDriver::pressReturn() {
    auto responder = Application::shared()->firstResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->pressReturn();
    else if (auto textView = std::dynamic_pointer_cast<TextView>(responder))
        textView->insertText("\n");
}

// MARK: tables

bool TestDriver::selectRow(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    if (!table) return false;
    if (indexPath.section >= table->numberOfSections() ||
        indexPath.row >= table->numberOfRowsInSection(indexPath.section))
        return false;
    // Scrolling without animation and laying out at once let the cell be looked up in this same
    // call, without running the loop.
    table->scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(indexPath);
    if (cell && table->window() && table->window() == window()) return tap(cell);
    // Direct selection involves no touch, so the alert check has to be made here. This path serves
    // a table outside the driver's window or a row without a cell.
    if (!Application::shared()->visibleAlerts().empty()) return false;
    table->userSelectRowAtIndexPath(indexPath);
    return true;
}

namespace {

// Answers null for a null table or a row out of range, which callers turn into false. The row may
// still lie under another view after scrolling, so callers look for a touchablePoint before
// touching it.
std::shared_ptr<TableViewCell> shownRow(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    if (!table || indexPath.section >= table->numberOfSections() ||
        indexPath.row >= table->numberOfRowsInSection(indexPath.section))
        return nullptr;
    table->scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(indexPath);
}

}  // namespace

bool TestDriver::swipeRow(const std::shared_ptr<TableView>& table, IndexPath indexPath, SwipeDirection direction,
                          double distance) {
    auto cell = shownRow(table, indexPath);
    auto start = cell ? touchablePoint(*cell) : std::nullopt;
    if (!start) return false;
    Point t{};
    switch (direction) {
        case SwipeRight: t.x = distance; break;
        case SwipeLeft: t.x = -distance; break;
        case SwipeUp: t.y = -distance; break;
        case SwipeDown: t.y = distance; break;
    }
    return dragFrom(*start, t, 4);
}

bool TestDriver::tapEditingControl(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    auto cell = shownRow(table, indexPath);
    auto control = cell ? cell->editingControl() : nullptr;
    auto point = control ? touchablePoint(*control) : std::nullopt;
    return point && deliverTouch(*point, {}, *point);
}

// Unlike the other row methods it does not scroll: the row has to be showing its button already,
// and that is checked before the button is dereferenced.
bool TestDriver::tapDeleteConfirmation(const std::shared_ptr<TableView>& table, IndexPath indexPath) {
    auto cell = table ? table->cellForRowAtIndexPath(indexPath) : nullptr;
    if (!cell || !cell->showingDeleteConfirmation()) return false;
    auto point = touchablePoint(*cell->deleteConfirmationButton());
    return point && deliverTouch(*point, {}, *point);
}

bool TestDriver::dragRow(const std::shared_ptr<TableView>& table, IndexPath from, IndexPath to) {
    // Checks only the destination; shownRow checks the source row.
    if (!table || from.section != to.section || to.row >= table->numberOfRowsInSection(to.section)) return false;
    auto cell = shownRow(table, from);
    auto grip = cell ? cell->reorderControl() : nullptr;
    auto start = grip ? touchablePoint(*grip) : std::nullopt;
    if (!start) return false;
    // The row's middle to the middle of the destination row's place.
    const double distance = table->rectForRowAtIndexPath(to).midY() - table->rectForRowAtIndexPath(from).midY();
    // Only the difference counts, wherever on the grip the finger starts: with rows 44 high, row 0
    // (middle 22) to row 2 (middle 110) is 88, sent as eight moves of 11.
    return dragFrom(*start, Point{0, distance}, 8);
}

// MARK: alerts

std::vector<std::shared_ptr<AlertView>> TestDriver::alerts() const { return Application::shared()->visibleAlerts(); }

std::shared_ptr<AlertView> TestDriver::topAlert() const {
    auto list = alerts();
    return list.empty() ? nullptr : list.back();
}

// The newest alert is last in the list, so searching backwards answers the newest of several with
// the same title.
std::shared_ptr<AlertView> TestDriver::alertWithTitle(const std::string& title) const {
    auto list = alerts();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->title() == title) return *it;
    return nullptr;
}

bool TestDriver::tapAlertButton(const std::string& buttonTitle) {
    // The search ends at the first alert, from the newest down, that has the button: if only the
    // older of two alerts has it, nothing is tapped and the answer is false.
    auto list = alerts();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        int index = (*it)->indexOfButtonWithTitle(buttonTitle);
        if (index >= 0) {
            // Only the newest alert takes touches; an older one with that title lies under it.
            if (*it != list.back()) return false;
            (*it)->tapButtonAtIndex(index);
            return true;
        }
    }
    return false;
}

// MARK: loop and dump

void TestDriver::runUntilIdle() { RunLoop::main().runUntilIdle(); }

void TestDriver::advance(double seconds) { RunLoop::main().advance(seconds); }

std::string TestDriver::dumpView(const View& view, bool includeHidden) {
    std::ostringstream out;
    dumpInto(view, 0, includeHidden, out);
    return out.str();
}

// Alerts come from the application and not from the window's views, so they are added after the
// tree, and are written even without a window. Button titles are joined as in [Cancel|OK].
std::string TestDriver::dump(bool includeHidden) const {
    std::ostringstream out;
    if (auto w = window()) dumpInto(*w, 0, includeHidden, out);
    for (auto& alert : alerts()) {
        out << "AlertView \"" << alert->title() << "\" \"" << alert->message() << "\" [";
        for (int i = 0; i < alert->numberOfButtons(); ++i) out << (i ? "|" : "") << alert->buttonTitleAtIndex(i);
        out << "]\n";
    }
    return out.str();
}

}  // namespace platform
