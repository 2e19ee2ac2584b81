#pragma once
// The reference for the numeric date reader: what ICU's own strict parser reads from a text, for the tests and the
// dates fuzz target.
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <optional>
#include <string>

#include "platform/foundation/Locale.h"

namespace testsupport {

// What ICU's strict parser reads from the text in the locale and the zone (seconds since 1970), none when it
// refuses it or leaves part of it unread.
inline std::optional<double> readByICU(const std::string& pattern, const std::string& text, const std::string& zone,
                                       const std::string& locale = platform::Locale::kPosixIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    format.setLenient(false);
    icu::ParsePosition position(0);
    const auto input = icu::UnicodeString::fromUTF8(text);
    const UDate date = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace testsupport
