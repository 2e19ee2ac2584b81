#pragma once
#include <memory>
#include <optional>

#include "platform/ui/Control.h"

namespace platform {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// A date chooser: a date (seconds since 1970) kept within the optional minimum and maximum, rounded down to
// the minute interval in the modes that show minutes. A user's choice (userSetDate) sends ValueChanged; setting
// the date in code sends nothing. Drawn as a picker's wheels at rest (PickerView::drawWheels), in the current
// time zone and locale: day, month and year for a date; the day, hour and minute for a date and time; hour and
// minute for a time; hours and minutes for a count-down. The wider columns take more of the width.
class DatePicker : public Control {
public:
    static std::shared_ptr<DatePicker> create(Rect frame = Rect::make(0, 0, 320, 216));
    explicit DatePicker(Rect frame = Rect::make(0, 0, 320, 216));

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode) {
        mode_ = mode;
        setNeedsDisplay();
    }
    double date() const { return date_; }
    void setDate(double date, bool animated = false);
    std::optional<double> minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<double> date);
    std::optional<double> maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<double> date);
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int minutes);
    double countDownDuration() const { return countDownDuration_; }
    void setCountDownDuration(double seconds) {
        countDownDuration_ = seconds;
        setNeedsDisplay();
    }

    void userSetDate(double date);

    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

private:
    double constrained(double date) const;

    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    double date_;
    std::optional<double> minimumDate_, maximumDate_;
    int minuteInterval_ = 1;
    double countDownDuration_ = 0;
};

}  // namespace platform
