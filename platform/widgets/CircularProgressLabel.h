#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/Label.h"

namespace platform {

// A label that draws a ring behind its text: a track from the start degree to the end degree and a progress
// arc over the same span filled to `progress` (0 .. 1). Degrees count clockwise from the top. An animated
// change moves the progress linearly on the clock from its current value after `delay`, over `duration`;
// progress() reads the value of the moment and the completion runs on the main loop at the end. Setting the
// progress without animation ends a running animation (its completion is told it did not finish).
class CircularProgressLabel : public Label {
public:
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<CircularProgressLabel> create(Rect frame = {});
    explicit CircularProgressLabel(Rect frame = {});

    double progress() const;
    void setProgress(double progress);
    void setProgressLinear(double progress, double duration, double delay = 0, Completion completion = {});
    bool isAnimating() const { return animation_.has_value(); }

    double startDegree() const { return startDegree_; }
    void setStartDegree(double degrees) {
        startDegree_ = degrees;
        setNeedsDisplay();
    }
    double endDegree() const { return endDegree_; }
    void setEndDegree(double degrees) {
        endDegree_ = degrees;
        setNeedsDisplay();
    }
    double trackWidth() const { return trackWidth_; }
    void setTrackWidth(double width) {
        trackWidth_ = width;
        setNeedsDisplay();
    }
    double progressWidth() const { return progressWidth_; }
    void setProgressWidth(double width) {
        progressWidth_ = width;
        setNeedsDisplay();
    }
    Color trackColor() const { return trackColor_; }
    void setTrackColor(Color color) {
        trackColor_ = color;
        setNeedsDisplay();
    }
    Color progressColor() const { return progressColor_; }
    void setProgressColor(Color color) {
        progressColor_ = color;
        setNeedsDisplay();
    }
    bool roundedCorners() const { return roundedCorners_; }
    void setRoundedCorners(bool rounded) {
        roundedCorners_ = rounded;
        setNeedsDisplay();
    }

    // The degree the progress arc reaches now.
    double progressEndDegree() const;

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    struct Animation {
        double from, to, start, duration;
        unsigned long long generation;
        Completion completion;
    };
    void endAnimation(bool finished);

    double progress_ = 0;
    std::optional<Animation> animation_;
    unsigned long long generation_ = 0;
    double startDegree_ = 0;
    double endDegree_ = 360;
    double trackWidth_ = 5;
    double progressWidth_ = 5;
    Color trackColor_ = Color::lightGray();
    Color progressColor_ = Color::black();
    bool roundedCorners_ = false;
};

}  // namespace platform
