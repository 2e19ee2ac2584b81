#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/View.h"

namespace platform {

class AlertView;
class TableView;
class TouchTracker;
class Window;

// Drives screens as a person would, for tests: finds views in a window by text, accessibility identifier or
// class; taps through hit testing (controls get their touch events, gesture recognisers see the touch, the
// responder chain carries what no one takes); types into fields; selects table rows; swipes and drags;
// taps alert buttons by title; runs the main loop; and dumps the view tree as text.
// While an alert is up, touches on the window are refused (the alert is modal).
class TestDriver {
public:
    // The key window when none is given.
    explicit TestDriver(std::shared_ptr<Window> window = nullptr);

    std::shared_ptr<Window> window() const;

    // Finding, in tree order (a view before its subviews, subviews back to front). Hidden views and their
    // subviews are skipped unless `includeHidden`.
    std::shared_ptr<View> findByText(const std::string& text, bool includeHidden = false) const;
    std::shared_ptr<View> findByIdentifier(const std::string& identifier, bool includeHidden = false) const;
    std::vector<std::shared_ptr<View>> findAllByClass(const std::string& className, bool includeHidden = false) const;
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(View&)>& predicate,
                                               bool includeHidden = false) const;
    template <class T>
    std::shared_ptr<T> find(const std::function<bool(T&)>& predicate = {}) const {
        for (auto& v : findAll([&](View& view) {
                 auto* t = dynamic_cast<T*>(&view);
                 return t && (!predicate || predicate(*t));
             }))
            return std::dynamic_pointer_cast<T>(v);
        return nullptr;
    }

    // Touching. Answers whether the touch reached the view (or a view inside it, or the view that holds
    // it when it takes no touches itself).
    bool tap(const std::shared_ptr<View>& view);
    bool tapAt(Point windowPoint);
    bool tapText(const std::string& text);
    bool swipe(const std::shared_ptr<View>& view, SwipeDirection direction, double distance = 100);
    bool drag(const std::shared_ptr<View>& view, Point translation, int steps = 4);
    // A turn of the wheel (or a trackpad's scroll) over the view: it moves the scroll view under it that can
    // move that way by `delta` as a finger would (ScrollView::scrollWithWheel). Answers whether one moved.
    bool scrollWheel(const std::shared_ptr<View>& view, Point delta);
    // One finger held down over several steps, so that a test can look at the screen (and move the clock)
    // between them: pressed on the view's middle (or a window point), moved to points relative to where it
    // was pressed, then lifted where it is. A new press lifts a finger still down first.
    bool press(const std::shared_ptr<View>& view);
    bool pressAt(Point windowPoint);
    void moveTouch(Point translation);
    void release();
    bool isTouching() const;

    // Typing: into the first responder, or into `field` after tapping it when it is not editing.
    void type(const std::shared_ptr<View>& field, const std::string& text);
    void typeText(const std::string& text);
    void deleteBackward();
    void pressReturn();

    // Scrolls the row into view and taps it (or, for a table outside any window, selects it as the user would).
    bool selectRow(const std::shared_ptr<TableView>& table, IndexPath indexPath);
    // A swipe across the row (scrolled into view), where it is not covered by a bar over the table.
    bool swipeRow(const std::shared_ptr<TableView>& table, IndexPath indexPath, SwipeDirection direction,
                  double distance = 100);
    // Editing mode: taps the row's editing control (the delete circle shows the row's delete button).
    bool tapEditingControl(const std::shared_ptr<TableView>& table, IndexPath indexPath);
    // Taps the delete button the row shows (after a swipe or a tap on its delete control).
    bool tapDeleteConfirmation(const std::shared_ptr<TableView>& table, IndexPath indexPath);
    // Editing mode: drags the row's reorder grip from its place to where row `to` of the same section is
    // now, and lets go there.
    bool dragRow(const std::shared_ptr<TableView>& table, IndexPath from, IndexPath to);

    // Alerts.
    std::vector<std::shared_ptr<AlertView>> alerts() const;
    std::shared_ptr<AlertView> topAlert() const;
    std::shared_ptr<AlertView> alertWithTitle(const std::string& title) const;
    // Taps the button of that title on the newest alert that has one.
    bool tapAlertButton(const std::string& buttonTitle);

    // The main loop.
    void runUntilIdle();
    void advance(double seconds);

    // One line per view: indentation, class, frame, displayed text, "hidden"; then the alerts.
    std::string dump(bool includeHidden = true) const;
    static std::string dumpView(const View& view, bool includeHidden = true);

private:
    bool deliverTouch(Point start, const std::vector<Point>& moves, Point end);
    // A point of the view (window coordinates) where a touch reaches it: its middle, else the first of a few
    // points down and up its middle line that no other view covers; none when it is all covered.
    std::optional<Point> touchablePoint(const View& view) const;
    bool dragFrom(Point start, Point translation, int steps);

    std::shared_ptr<Window> window_;
    std::shared_ptr<TouchTracker> held_;  // the finger of press ... release
    Point heldStart_, heldAt_;
};

}  // namespace platform
