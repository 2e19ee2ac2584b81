#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "platform/foundation/Locale.h"
#include "platform/foundation/Object.h"

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace platform {

// Dates as texts through ICU. Dates are seconds since 1970 (the Clock's time). A new formatter takes the
// current locale and time zone; patterns are LDML ("yyyy-MM-dd+HH:mm", "yyyy-MM-dd'T'HH:mm:ssZ", "dd.MM.yyyy").
// A pattern wins over the date and time styles. Without a pattern and with both styles None, formatting
// gives "" and parsing gives none. One formatter is used by one thread at a time.
//
// Parsing is strict unless setLenient(true): the whole text must be read by the pattern, field by field, or
// the result is none ("2015-03-01" does not read with "yyyy-MM-dd+HH:mm").
class DateFormatter : public Object {
public:
    enum class Style { None, Short, Medium, Long, Full };

    DateFormatter();
    ~DateFormatter() override;
    static std::shared_ptr<DateFormatter> create() { return std::make_shared<DateFormatter>(); }

    const std::string& dateFormat() const { return dateFormat_; }
    void setDateFormat(std::string pattern);
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale);
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone);
    Style dateStyle() const { return dateStyle_; }
    void setDateStyle(Style style);
    Style timeStyle() const { return timeStyle_; }
    void setTimeStyle(Style style);
    bool isLenient() const { return lenient_; }
    void setLenient(bool lenient);

    std::string stringFromDate(double date) const;
    std::optional<double> dateFromString(std::string_view text) const;

    // The back end's numeric shapes ("yyyy-MM-dd+HH:mm", "yyyy-MM-dd", "yyyy-MM-dd'T'HH:mm:ssZ") read without
    // ICU's parser, as a strict formatter of the pattern in `zone` reads them in a locale of the Gregorian
    // calendar and the digits 0-9 (dateFromString reads them so in such a locale). None when the pattern
    // is not one of them or the text is not one this reads in full: every digit in place, every field in range
    // and, for a local time, no change of the zone's offset within two days of it. dateFromString then asks ICU,
    // whose answer that is, reading or refusing.
    static std::optional<double> readNumericShape(std::string_view pattern, std::string_view text,
                                                  const TimeZone& zone);

private:
    struct Impl;
    Impl& impl() const;               // the settings' cache key, made on first use
    icu::DateFormat* format() const;  // this thread's ICU formatter for the settings; none when there is none

    std::string dateFormat_;
    Locale locale_;
    TimeZone timeZone_;
    Style dateStyle_ = Style::None;
    Style timeStyle_ = Style::None;
    bool lenient_ = false;
    mutable std::unique_ptr<Impl> impl_;
};

}  // namespace platform
