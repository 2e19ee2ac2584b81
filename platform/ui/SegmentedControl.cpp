/*
 * Keeps a row of equally wide segments and turns a tap's x position into a selected index. The
 * segments_ vector holds titles, images and enabled flags, and selected_ is an index into it or
 * noSegment. Each method that shortens, lengthens or empties the vector corrects selected_ in the
 * same call, so it keeps naming the same segment. Layout and hit testing both divide the current
 * bounds by the segment count, so no positions are stored.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<SegmentedControl> SegmentedControl::create(std::vector<std::string> titles) {
    return std::make_shared<SegmentedControl>(std::move(titles));
}

// The width starts at 0, and didTapInside ignores taps until the control has been given a positive
// one.
SegmentedControl::SegmentedControl(std::vector<std::string> titles) : Control(Rect::make(0, 0, 0, 29)) {
    for (auto& t : titles) segments_.push_back({t, nullptr, true});
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{title, nullptr, true});
    // A selection at or after the new place moves along: with segment 1 selected, an insert at 1
    // makes it 2. noSegment (-1) is below any clamped index and stays.
    if (selected_ >= index) ++selected_;
}

void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection; removing an earlier one shifts it, so
    // selection 2 becomes 1 when segment 0 goes.
    if (selected_ == index) selected_ = noSegment;
    else if (selected_ > index)
        --selected_;
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = noSegment;
}

std::string SegmentedControl::titleForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() ? segments_[size_t(index)].title : std::string();
}

void SegmentedControl::setTitle(const std::string& title, int index) {
    if (index >= 0 && index < numberOfSegments()) segments_[size_t(index)].title = title;
}

std::shared_ptr<Image> SegmentedControl::imageForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() ? segments_[size_t(index)].image : nullptr;
}

void SegmentedControl::setImage(std::shared_ptr<Image> image, int index) {
    if (index >= 0 && index < numberOfSegments()) segments_[size_t(index)].image = std::move(image);
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() && segments_[size_t(index)].enabled;
}

void SegmentedControl::setEnabled(bool enabled, int index) {
    if (index >= 0 && index < numberOfSegments()) segments_[size_t(index)].enabled = enabled;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index out of range clears the selection and is not clamped.
    selected_ = index >= 0 && index < numberOfSegments() ? index : noSegment;
}

Rect SegmentedControl::rectForSegmentAtIndex(int index) const {
    if (segments_.empty()) return Rect{};
    double w = bounds().width() / double(segments_.size());
    return Rect::make(w * index, 0, w, bounds().height());
}

void SegmentedControl::didTapInside(Point location) {
    if (segments_.empty() || bounds().width() <= 0) return;
    // With 3 segments across 300 points, x = 250 gives 2. The right edge, x = 300, would give 3
    // and is clamped to 2.
    int index = std::clamp(int(std::floor(location.x / (bounds().width() / double(segments_.size())))), 0,
                           numberOfSegments() - 1);
    if (!segments_[size_t(index)].enabled) return;
    // Stored before the event goes out, so a handler reads the new value.
    selected_ = momentary_ ? noSegment : index;
    sendActionsForControlEvents(ControlEventValueChanged);
}

std::string SegmentedControl::displayedText() const {
    std::string out;
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (i) out += " | ";
        out += segments_[i].title;
    }
    return out;
}

}  // namespace platform
