#include "platform/foundation/DateFormatter.h"

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::None: return icu::DateFormat::kNone;
        case DateFormatter::Style::Short: return icu::DateFormat::kShort;
        case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
        case DateFormatter::Style::Long: return icu::DateFormat::kLong;
        case DateFormatter::Style::Full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

// The ICU formatter for a formatter's settings. Making one loads locale data and time-zone rules, so each thread
// keeps the formatters it has made, by their settings, and every DateFormatter with the same settings on that
// thread uses the same one (a formatter is used by one thread at a time, and each call sets all it reads).
struct DateFormatter::Impl {
    std::string key;                         // the settings, as the cache key
    std::optional<bool> readsNumericShapes;  // whether readNumericShape reads for these settings, found on first use
};

namespace {

constexpr std::size_t kCachedFormatsPerThread = 64;

std::unique_ptr<icu::DateFormat> makeFormat(const std::string& pattern, const std::string& localeID,
                                            const std::string& zone, DateFormatter::Style dateStyle,
                                            DateFormatter::Style timeStyle, bool lenient) {
    icu::Locale locale(localeID.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format;
    if (!pattern.empty()) {
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
    } else if (dateStyle != DateFormatter::Style::None || timeStyle != DateFormatter::Style::None) {
        format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    }
    if (U_FAILURE(status)) format.reset();
    if (format) {
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        format->setLenient(lenient);
    }
    return format;
}

}  // namespace

DateFormatter::DateFormatter() : locale_(Locale::current()), timeZone_(TimeZone::current()) {}
DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateFormat(std::string pattern) {
    dateFormat_ = std::move(pattern);
    impl_.reset();
}
void DateFormatter::setLocale(Locale locale) {
    locale_ = std::move(locale);
    impl_.reset();
}
void DateFormatter::setTimeZone(TimeZone zone) {
    timeZone_ = std::move(zone);
    impl_.reset();
}
void DateFormatter::setDateStyle(Style style) {
    dateStyle_ = style;
    impl_.reset();
}
void DateFormatter::setTimeStyle(Style style) {
    timeStyle_ = style;
    impl_.reset();
}
void DateFormatter::setLenient(bool lenient) {
    lenient_ = lenient;
    impl_.reset();
}

DateFormatter::Impl& DateFormatter::impl() const {
    if (impl_) return *impl_;
    impl_ = std::make_unique<Impl>();
    impl_->key = dateFormat_ + '\x1f' + locale_.identifier() + '\x1f' + timeZone_.name() + '\x1f' +
                 std::to_string(static_cast<int>(dateStyle_)) + std::to_string(static_cast<int>(timeStyle_)) +
                 (lenient_ ? "L" : "S");
    return *impl_;
}

icu::DateFormat* DateFormatter::format() const {
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> formats;
    auto& key = impl().key;
    auto found = formats.find(key);
    if (found != formats.end()) return found->second.get();
    if (formats.size() >= kCachedFormatsPerThread) formats.clear();
    auto made = makeFormat(dateFormat_, locale_.identifier(), timeZone_.name(), dateStyle_, timeStyle_, lenient_);
    return formats.emplace(key, std::move(made)).first->second.get();
}

std::string DateFormatter::stringFromDate(double date) const {
    auto format = this->format();
    if (!format) return "";
    icu::UnicodeString text;
    format->format(date * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

enum class NumericShape { None, DayAndTime, Day, Stamp };

NumericShape numericShape(std::string_view pattern) {
    if (pattern == "yyyy-MM-dd+HH:mm") return NumericShape::DayAndTime;
    if (pattern == "yyyy-MM-dd") return NumericShape::Day;
    if (pattern == "yyyy-MM-dd'T'HH:mm:ssZ") return NumericShape::Stamp;
    return NumericShape::None;
}

// The number of `count` digits at `at`, or -1 when one of them is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days from 1970-01-01 to the Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Local date and time fields as seconds, the same fields read as UTC; none when one is out of range. Years are
// kept to those the Gregorian calendar has always covered.
std::optional<std::int64_t> fieldSeconds(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1600 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// A zone's stretches of one offset, read from its transitions: a local time two days or more inside one has that
// offset alone (no zone's offsets lie two days apart), so it is neither skipped nor repeated and converts as
// ICU's calendar converts it. Kept by each thread for the zones it reads in.
class ZoneStretches {
public:
    std::optional<std::int64_t> utcFromLocal(const std::string& zoneName, std::int64_t local) {
        Zone& zone = zoneNamed(zoneName);
        for (const Stretch& stretch : zone.stretches)
            if (const std::int64_t utc = local - stretch.offset; utc >= stretch.from && utc < stretch.until) return utc;
        if (!zone.rules) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0;
        zone.rules->getOffset(static_cast<UDate>(local) * 1000.0, true, raw, dst, status);
        if (U_FAILURE(status)) return std::nullopt;
        const std::int64_t offset = (static_cast<std::int64_t>(raw) + dst) / 1000;
        const std::int64_t utc = local - offset;
        const UDate at = static_cast<UDate>(utc) * 1000.0;
        icu::TimeZoneTransition transition;
        std::int64_t from = INT64_MIN / 2, until = INT64_MAX / 2;
        if (zone.rules->getPreviousTransition(at, true, transition))
            from = static_cast<std::int64_t>(transition.getTime() / 1000.0) + kMargin;
        if (zone.rules->getNextTransition(at, false, transition))
            until = static_cast<std::int64_t>(transition.getTime() / 1000.0) - kMargin;
        if (utc < from || utc >= until) return std::nullopt;
        zone.rules->getOffset(at, false, raw, dst, status);
        if (U_FAILURE(status) || (static_cast<std::int64_t>(raw) + dst) / 1000 != offset ||
            (static_cast<std::int64_t>(raw) + dst) % 1000 != 0)
            return std::nullopt;
        if (zone.stretches.size() >= kStretchesKept) zone.stretches.clear();
        zone.stretches.push_back({from, until, offset});
        return utc;
    }

private:
    static constexpr std::int64_t kMargin = 2 * 86400;
    static constexpr std::size_t kStretchesKept = 16;
    static constexpr std::size_t kZonesKept = 8;
    struct Stretch {
        std::int64_t from, until;  // UTC seconds, the margins taken off
        std::int64_t offset;
    };
    struct Zone {
        std::string name;
        std::unique_ptr<icu::BasicTimeZone> rules;  // none: a zone without transitions to read
        std::vector<Stretch> stretches;
    };

    Zone& zoneNamed(const std::string& name) {
        for (Zone& zone : zones_)
            if (zone.name == name) return zone;
        if (zones_.size() >= kZonesKept) zones_.clear();
        // Made as a formatter makes its zone, so that an unknown name reads as ICU's unknown zone there as here.
        std::unique_ptr<icu::TimeZone> made(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
        std::unique_ptr<icu::BasicTimeZone> rules;
        if (auto* basic = dynamic_cast<icu::BasicTimeZone*>(made.get())) {
            made.release();
            rules.reset(basic);
        }
        zones_.push_back(Zone{name, std::move(rules), {}});
        return zones_.back();
    }

    std::vector<Zone> zones_;
};

// Whether a formatter of the locale reads the numeric shapes as readNumericShape does: its calendar is the
// Gregorian one (a Buddhist or Japanese year reads otherwise) and its digits are 0-9. Asked once per locale.
bool localeReadsNumericShapes(const std::string& identifier) {
    thread_local std::unordered_map<std::string, bool> known;
    if (auto found = known.find(identifier); found != known.end()) return found->second;
    const icu::Locale locale(identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    bool reads = U_SUCCESS(status) && calendar && std::string_view(calendar->getType()) == "gregorian";
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, status));
    reads = reads && U_SUCCESS(status) && numbers && !numbers->isAlgorithmic() &&
            std::string_view(numbers->getName()) == "latn";
    if (known.size() >= kCachedFormatsPerThread) known.clear();
    known.emplace(identifier, reads);
    return reads;
}

}  // namespace

std::optional<double> DateFormatter::readNumericShape(std::string_view pattern, std::string_view text,
                                                      const TimeZone& zone) {
    const NumericShape shape = numericShape(pattern);
    if (shape == NumericShape::None) return std::nullopt;
    constexpr std::size_t kDayLength = 10;  // yyyy-MM-dd
    if (text.size() < kDayLength || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    int hour = 0, minute = 0, second = 0;
    std::int64_t offset = 0;
    bool zoneLocal = true;
    switch (shape) {
        case NumericShape::Day:
            if (text.size() != kDayLength) return std::nullopt;
            break;
        case NumericShape::DayAndTime:  // yyyy-MM-dd+HH:mm
            if (text.size() != 16 || text[10] != '+' || text[13] != ':') return std::nullopt;
            hour = digits(text, 11, 2);
            minute = digits(text, 14, 2);
            break;
        case NumericShape::Stamp: {  // yyyy-MM-ddTHH:mm:ss+HHMM
            if (text.size() != 24 || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
            if (text[19] != '+' && text[19] != '-') return std::nullopt;
            hour = digits(text, 11, 2);
            minute = digits(text, 14, 2);
            second = digits(text, 17, 2);
            const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 22, 2);
            if (offsetHours < 0 || offsetHours > 18 || offsetMinutes < 0 || offsetMinutes > 59) return std::nullopt;
            offset = (offsetHours * 3600 + offsetMinutes * 60) * (text[19] == '-' ? -1 : 1);
            zoneLocal = false;
            break;
        }
        case NumericShape::None: return std::nullopt;
    }
    const auto fields = fieldSeconds(year, month, day, hour, minute, second);
    if (!fields) return std::nullopt;
    if (!zoneLocal) return static_cast<double>(*fields - offset);
    thread_local ZoneStretches stretches;
    const auto utc = stretches.utcFromLocal(zone.name(), *fields);
    if (!utc) return std::nullopt;
    return static_cast<double>(*utc);
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    Impl& settings = impl();
    if (!settings.readsNumericShapes)
        settings.readsNumericShapes = !lenient_ && numericShape(dateFormat_) != NumericShape::None &&
                                      localeReadsNumericShapes(locale_.identifier());
    if (*settings.readsNumericShapes)
        if (auto date = readNumericShape(dateFormat_, text, timeZone_)) return date;
    auto format = this->format();
    if (!format || text.empty()) return std::nullopt;
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate date = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace platform
