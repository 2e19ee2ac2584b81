#include "platform/foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <unordered_map>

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
    std::string key;  // the settings, as the cache key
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

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
    auto format = this->format();
    if (!format || text.empty()) return std::nullopt;
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate date = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace platform
