// The back end's date shapes: what the numeric reader takes it reads as ICU's strict parser of the same pattern
// reads it (same instant, or refused by both), in zones with and without daylight saving.
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "tests/support/ICUDateReading.h"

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
            const auto reference = testsupport::readByICU(pattern, text, zone);
            if (!reference || *reference != *read) __builtin_trap();
        }
    return 0;
}
