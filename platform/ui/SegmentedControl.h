#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"

namespace platform {

// Segments of equal width with titles or images. A tap on a segment selects it and sends ValueChanged;
// setting the selection from code sends nothing.
class SegmentedControl : public Control {
public:
    static constexpr int noSegment = -1;
    static std::shared_ptr<SegmentedControl> create(std::vector<std::string> titles = {});
    explicit SegmentedControl(std::vector<std::string> titles = {});

    int numberOfSegments() const { return int(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    std::string titleForSegmentAtIndex(int index) const;
    void setTitle(const std::string& title, int index);
    std::shared_ptr<Image> imageForSegmentAtIndex(int index) const;
    void setImage(std::shared_ptr<Image> image, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    void setEnabled(bool enabled, int index);
    using Control::setEnabled;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }
    // The frame of a segment in the control's bounds.
    Rect rectForSegmentAtIndex(int index) const;

    std::string displayedText() const override;

protected:
    void didTapInside(Point location) override;

private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        bool enabled = true;
    };
    std::vector<Segment> segments_;
    int selected_ = noSegment;
    bool momentary_ = false;
};

}  // namespace platform
