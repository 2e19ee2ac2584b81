// The back end's date shapes: what the numeric reader takes it reads as ICU's strict parser of the same pattern
// reads it (same instant, or refused by both), in zones with and without daylight saving.
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"

namespace {

std::optional<double> icuReads(const char* pattern, const std::string& text, const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale(platform::Locale::kPosixIdentifier),
                                 status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    format.setLenient(false);
    icu::ParsePosition position(0);
    const auto input = icu::UnicodeString::fromUTF8(text);
    const UDate date = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return date / 1000.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    if (size > 64) return 0;  // the shapes are 10 to 24 characters
    const std::string text(fuzzsupport::text(data, size));
    static const char* const kPatterns[] = {"yyyy-MM-dd+HH:mm", "yyyy-MM-dd", "yyyy-MM-dd'T'HH:mm:ssZ"};
    static const char* const kZones[] = {"Europe/Copenhagen", "America/Sao_Paulo", "UTC", "Pacific/Apia"};
    for (const char* pattern : kPatterns)
        for (const char* zone : kZones) {
            const auto read = platform::DateFormatter::readNumericShape(pattern, text, platform::TimeZone(zone));
            if (!read) continue;  // left to ICU
            const auto reference = icuReads(pattern, text, zone);
            if (!reference || *reference != *read) __builtin_trap();
        }
    return 0;
}
