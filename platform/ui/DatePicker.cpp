/*
 * Keeps a chosen date within its limits and draws it as a row of wheels. The setters for the date
 * and its limits, and userSetDate, pass the date through constrained and ask for a redraw; of
 * these, userSetDate alone reports a change to listeners. drawRect turns the mode into columns,
 * each a width share and a function that titles a row by its distance from the selected one, and
 * hands the finished wheels to PickerView. The count-down mode draws from countDownDuration_ and
 * leaves date_ out.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/PickerView.h"

namespace platform {

std::shared_ptr<DatePicker> DatePicker::create(Rect frame) { return std::make_shared<DatePicker>(frame); }

DatePicker::DatePicker(Rect frame) : Control(frame), date_(Clock::current()->now()) {}

// Rounds first and clamps second, so a limit that is off the interval is still returned exactly:
// with 15 minutes the step is 900, 1000 becomes 900, and a minimum of 950 then gives 950. If the
// minimum lies above the maximum, the maximum wins because it is applied last.
double DatePicker::constrained(double date) const {
    if (mode_ != DatePickerMode::Date && minuteInterval_ > 1) {
        double step = minuteInterval_ * 60.0;
        // floor moves dates before 1970 to the earlier step as well (-100 becomes -900), where a
        // cast to an integer would move them later.
        date = std::floor(date / step) * step;
    }
    if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_) date = *maximumDate_;
    return date;
}

void DatePicker::setDate(double date, bool) {
    date_ = constrained(date);
    setNeedsDisplay();
}

// Passing no value removes the limit; a date that the old limit had already moved stays where it
// is.
void DatePicker::setMinimumDate(std::optional<double> date) {
    minimumDate_ = date;
    date_ = constrained(date_);
    setNeedsDisplay();
}

void DatePicker::setMaximumDate(std::optional<double> date) {
    maximumDate_ = date;
    date_ = constrained(date_);
    setNeedsDisplay();
}

// The range test comes before the remainder, so 0 never reaches the division. 15 is kept, while 7,
// 45 and 60 fall back to 1.
void DatePicker::setMinuteInterval(int minutes) {
    // The platform accepts divisors of 60 only.
    minuteInterval_ = minutes >= 1 && minutes <= 30 && 60 % minutes == 0 ? minutes : 1;
    setNeedsDisplay();
}

void DatePicker::userSetDate(double date) {
    // Holds a reference for the whole call, since an action handler may drop the last outside one.
    auto keep = self<DatePicker>();
    double old = date_;
    date_ = constrained(date);
    setNeedsDisplay();
    // Compares the constrained result, not the request: with a 15-minute interval, choosing 10:07
    // while 10:00 is set sends nothing.
    if (date_ != old) sendActionsForControlEvents(ControlEventValueChanged);
}

namespace {

constexpr double kDateRowHeight = 32;

// A column of the date picker: its share of the width, and its title `offset` rows from the selected one.
struct DateColumn {
    double weight;
    std::function<std::string(int offset)> title;
};

// The date stepped by `amount` of `unit` and written with `pattern` (an LDML pattern).
std::function<std::string(int)> steppedDate(double date, Calendar::Unit unit, int amount, const char* pattern) {
    auto formatter = DateFormatter::create();
    formatter->setDateFormat(pattern);
    // Every row is stepped from the captured date, not from its neighbour; the formatter is shared
    // by all copies of the function.
    return [date, unit, amount, formatter](int offset) {
        return formatter->stringFromDate(Calendar().adding(unit, offset * amount, date));
    };
}

// A count from 0 to `last` stepped by `step`, the selected one `value`, with the unit after it.
std::function<std::string(int)> countColumn(int value, int step, int last, const std::string& unit) {
    return [value, step, last, unit](int offset) {
        const int shown = value + offset * step;
        // Rows past either end are blank, so the wheel stops instead of wrapping: 45 with a step
        // of 15 has nothing after it, as 60 exceeds 59.
        return shown < 0 || shown > last ? std::string() : std::to_string(shown) + " " + unit;
    };
}

}  // namespace

void DatePicker::drawRect(GraphicsContext& context, Rect) {
    std::vector<DateColumn> columns;
    switch (mode_) {
        case DatePickerMode::Date:
            columns = {{1, steppedDate(date_, Calendar::Day, 1, "d")},
                       {2, steppedDate(date_, Calendar::Month, 1, "MMMM")},
                       {1.3, steppedDate(date_, Calendar::Year, 1, "y")}};
            break;
        case DatePickerMode::Time:
            columns = {{1, steppedDate(date_, Calendar::Hour, 1, "HH")},
                       {1, steppedDate(date_, Calendar::Minute, minuteInterval_, "mm")}};
            break;
        case DatePickerMode::DateAndTime:
            columns = {{2.4, steppedDate(date_, Calendar::Day, 1, "EEE d MMM")},
                       {1, steppedDate(date_, Calendar::Hour, 1, "HH")},
                       {1, steppedDate(date_, Calendar::Minute, minuteInterval_, "mm")}};
            break;
        case DatePickerMode::CountDownTimer: {
            // A negative duration counts as zero and spare seconds are dropped: 5400 seconds give
            // 90 minutes, shown as 1 h and 30 min.
            const int minutes = std::max(0, int(countDownDuration_ / 60));
            // Hours stop at 23, the wheel's last row. Minutes are rounded down to the interval, so
            // 47 with an interval of 15 selects 45.
            columns = {{1, countColumn(std::min(23, minutes / 60), 1, 23, "h")},
                       {1, countColumn(minutes % 60 / minuteInterval_ * minuteInterval_, minuteInterval_, 59, "min")}};
            break;
        }
    }
    const Rect b = bounds();
    double total = 0;
    for (const auto& column : columns) total += column.weight;
    std::vector<PickerView::Wheel> wheels;
    double x = b.minX();
    for (const auto& column : columns) {
        // Dividing by the total makes the columns fill the width whatever their weights: at 320
        // points, weights 1, 2 and 1.3 give about 74, 149 and 97.
        const double width = b.width() * column.weight / total;
        wheels.push_back(
            PickerView::Wheel{Rect::make(x, b.midY() - kDateRowHeight / 2, width, kDateRowHeight), column.title});
        x += width;
    }
    PickerView::drawWheels(context, b, wheels, true);
}

}  // namespace platform
