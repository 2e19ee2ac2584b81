#include "platform/foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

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

struct DateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> format;  // none: no pattern and no style
};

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
    icu::Locale locale(locale_.identifier().c_str());
    UErrorCode status = U_ZERO_ERROR;
    if (!dateFormat_.empty()) {
        impl_->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(dateFormat_), locale, status);
    } else if (dateStyle_ != Style::None || timeStyle_ != Style::None) {
        impl_->format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
    }
    if (U_FAILURE(status)) impl_->format.reset();
    if (impl_->format) {
        impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_.name())));
        impl_->format->setLenient(lenient_);
    }
    return *impl_;
}

std::string DateFormatter::stringFromDate(double date) const {
    auto& format = impl().format;
    if (!format) return "";
    icu::UnicodeString text;
    format->format(date * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> DateFormatter::dateFromString(std::string_view text) const {
    auto& format = impl().format;
    if (!format || text.empty()) return std::nullopt;
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::ParsePosition position(0);
    UDate date = format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace platform
