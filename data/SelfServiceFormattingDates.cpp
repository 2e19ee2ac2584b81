// The date operations of SelfServiceFormatting.
#include "data/SelfServiceFormatting.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// The back end's shapes, in the order they are tried, each with the character a text must hold to be read by
// it and the one it can never read (strict parsing reads a pattern's literals as they stand): a reply holds
// hundreds of dates, and a failed parse costs as much as one that succeeds.
struct BackEndShape {
    const char* pattern;
    char needs;    // 0: none
    char refuses;  // 0: none
};
constexpr BackEndShape kBackEndShapes[] = {{"yyyy-MM-dd+HH:mm", '+', 'T'},
                                           {"yyyy-MM-dd", 0, 'T'},
                                           {"yyyy-MM-dd'T'HH:mm:ssZ", 'T', 0}};
constexpr std::size_t kBackEndShapeCount = sizeof kBackEndShapes / sizeof kBackEndShapes[0];

// This thread's formatters, made once for each pattern and remade when the time zone or the locale they were made
// for is no longer current (tests and the device may change them). The texts read last are remembered with their
// dates until then: the replies of an account's numbers carry the same few dates over and over, and each read
// costs a parse.
struct BackEndFormatters {
    std::string zone;
    std::vector<std::unique_ptr<DateFormatter>> formatters;
    struct Read {
        std::string text;
        std::optional<double> date;
    };
    static constexpr std::size_t kRemembered = 8;
    static constexpr std::size_t kLongestRemembered = 40;
    std::vector<Read> remembered;
    std::size_t nextPlace = 0;

    const Read* recall(std::string_view text) const {
        for (const Read& read : remembered)
            if (read.text == text) return &read;
        return nullptr;
    }
    void remember(std::string_view text, std::optional<double> date) {
        if (text.size() > kLongestRemembered) return;  // no date is that long
        if (remembered.size() < kRemembered) {
            remembered.push_back(Read{std::string(text), date});
            return;
        }
        remembered[nextPlace] = Read{std::string(text), date};
        nextPlace = (nextPlace + 1) % kRemembered;
    }

    const std::vector<std::unique_ptr<DateFormatter>>& current() {
        const TimeZone zoneNow = TimeZone::current();
        if (formatters.empty() || zone != zoneNow.name()) {
            formatters.clear();
            remembered.clear();
            nextPlace = 0;
            for (const BackEndShape& shape : kBackEndShapes) {
                auto formatter = std::make_unique<DateFormatter>();
                formatter->setLocale(Locale::posix());
                formatter->setTimeZone(zoneNow);
                formatter->setDateFormat(shape.pattern);
                formatters.push_back(std::move(formatter));
            }
            zone = zoneNow.name();
        }
        return formatters;
    }
};

// A display formatter of the pattern in the current locale and time zone, kept by this thread for the next call.
const DateFormatter& displayFormatter(const std::string& pattern) {
    thread_local std::map<std::string, std::unique_ptr<DateFormatter>> made;
    constexpr std::size_t kMostKept = 32;
    const Locale locale = Locale::current();
    const TimeZone zone = TimeZone::current();
    std::string key = pattern + '\x1f' + locale.identifier() + '\x1f' + zone.name();
    auto found = made.find(key);
    if (found != made.end()) return *found->second;
    if (made.size() >= kMostKept) made.clear();
    auto formatter = std::make_unique<DateFormatter>();
    formatter->setLocale(locale);
    formatter->setTimeZone(zone);
    formatter->setDateFormat(pattern);
    return *made.emplace(std::move(key), std::move(formatter)).first->second;
}

std::string format(double date, const std::string& pattern) { return displayFormatter(pattern).stringFromDate(date); }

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
    thread_local BackEndFormatters backEnd;
    const auto& formatters = backEnd.current();
    if (const auto* known = backEnd.recall(text)) return known->date;
    std::optional<double> date;
    for (std::size_t i = 0; i < kBackEndShapeCount && !date; ++i) {
        const BackEndShape& shape = kBackEndShapes[i];
        if (shape.needs && text.find(shape.needs) == std::string_view::npos) continue;
        if (shape.refuses && text.find(shape.refuses) != std::string_view::npos) continue;
        date = formatters[i]->dateFromString(text);
    }
    backEnd.remember(text, date);
    return date;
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
    return format(date, patternAround("HH:mm, %@"));
}

int SelfServiceFormatting::daysLeftToDate(double date) {
    return Calendar::gregorian().daysBetweenDays(platform::Clock::current()->now(), date);
}

int SelfServiceFormatting::daysToNextInvoice(double date) { return std::max(0, daysLeftToDate(date)); }

std::string SelfServiceFormatting::onlyDayFromDate(double date) { return format(date, "dd"); }

std::string SelfServiceFormatting::onlyMonthFromDate(double date) { return format(date, "MMMM"); }

std::string SelfServiceFormatting::stringFromDateToDate(double start, double end) {
    Calendar calendar = Calendar::gregorian();
    bool sameYear = calendar.components(start).year == calendar.components(end).year;
    std::string endText = format(end, "dd.MM.yyyy");
    std::string startText = format(start, sameYear ? "dd.MM" : "dd.MM.yyyy");
    return startText + " - " + endText;
}
