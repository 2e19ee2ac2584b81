// The date operations of SelfServiceFormatting.
#include "data/SelfServiceFormatting.h"

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

using platform::Calendar;
using platform::DateFormatter;
using platform::Locale;
using platform::TimeZone;

namespace {

// The back end's shapes, in the order they are tried.
constexpr const char* kBackEndPatterns[] = {"yyyy-MM-dd+HH:mm", "yyyy-MM-dd", "yyyy-MM-dd'T'HH:mm:ssZ"};

std::string format(double date, const std::string& pattern) {
    DateFormatter formatter;
    formatter.setDateFormat(pattern);
    return formatter.stringFromDate(date);
}

// "DATE_FORMAT" put into `outer`; without a brand pattern the formatter has none either.
std::string patternAround(const char* outer) {
    auto brand = SelfServiceFormatting::dateFormat();
    if (brand.empty()) return "";
    return platform::text::fillPlaceholder(outer, brand);
}

}  // namespace

std::string SelfServiceFormatting::dateFormat() {
    return platform::UserDefaults::standard()->stringForKey(kDateFormatKey).value_or("");
}

std::optional<double> SelfServiceFormatting::dateFromSelfServiceString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    DateFormatter formatter;
    formatter.setLocale(Locale::posix());
    formatter.setTimeZone(TimeZone::current());
    for (const char* pattern : kBackEndPatterns) {
        formatter.setDateFormat(pattern);
        if (auto date = formatter.dateFromString(text)) return date;
    }
    return std::nullopt;
}

std::optional<double> SelfServiceFormatting::dateFromSelfServiceString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return dateFromSelfServiceString(std::string_view(*text));
}

std::string SelfServiceFormatting::selfServiceFormattedStringFromDate(double date) {
    return format(date, dateFormat());
}

std::string SelfServiceFormatting::selfServiceFormattedStringFullFromDate(double date) {
    return format(date, patternAround("%@ HH:mm:ss"));
}

std::string SelfServiceFormatting::selfServiceFormattedForLastUpdatedFromDate(double date) {
    DateFormatter formatter;
    formatter.setDateFormat(patternAround("HH:mm, %@"));
    formatter.setTimeZone(TimeZone::current());
    return formatter.stringFromDate(date);
}

int SelfServiceFormatting::daysLeftToDate(double date) {
    return Calendar::gregorian().daysBetweenDays(platform::Clock::current()->now(), date);
}

std::string SelfServiceFormatting::onlyDayFromDate(double date) { return format(date, "dd"); }

std::string SelfServiceFormatting::onlyMonthFromDate(double date) { return format(date, "MMMM"); }

std::string SelfServiceFormatting::stringFromDateToDate(double start, double end) {
    Calendar calendar = Calendar::gregorian();
    bool sameYear = calendar.components(start).year == calendar.components(end).year;
    std::string endText = format(end, "dd.MM.yyyy");
    std::string startText = format(start, sameYear ? "dd.MM" : "dd.MM.yyyy");
    return startText + " - " + endText;
}
