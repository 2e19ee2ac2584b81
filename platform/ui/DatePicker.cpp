#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"

namespace platform {

std::shared_ptr<DatePicker> DatePicker::create(Rect frame) { return std::make_shared<DatePicker>(frame); }

DatePicker::DatePicker(Rect frame) : Control(frame), date_(Clock::current()->now()) {}

double DatePicker::constrained(double date) const {
    if (mode_ != DatePickerMode::Date && minuteInterval_ > 1) {
        double step = minuteInterval_ * 60.0;
        date = std::floor(date / step) * step;
    }
    if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_) date = *maximumDate_;
    return date;
}

void DatePicker::setDate(double date, bool) { date_ = constrained(date); }

void DatePicker::setMinimumDate(std::optional<double> date) {
    minimumDate_ = date;
    date_ = constrained(date_);
}

void DatePicker::setMaximumDate(std::optional<double> date) {
    maximumDate_ = date;
    date_ = constrained(date_);
}

void DatePicker::setMinuteInterval(int minutes) {
    // The platform accepts divisors of 60 only.
    minuteInterval_ = minutes >= 1 && minutes <= 30 && 60 % minutes == 0 ? minutes : 1;
}

void DatePicker::userSetDate(double date) {
    auto keep = self<DatePicker>();
    double old = date_;
    date_ = constrained(date);
    if (date_ != old) sendActionsForControlEvents(ControlEventValueChanged);
}

}  // namespace platform
