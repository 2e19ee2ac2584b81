/*
 * Answers the process's locale and time zone: the pinned value if there is one, otherwise what the
 * host's settings give, with en_US and UTC as last resorts. Both pins share one mutex, and the
 * first setCurrent of either type registers a reset that clears both. ICU works out language,
 * country and offset from the stored identifier or name at each call.
 */
#include "platform/foundation/Locale.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/foundation/SharedInstance.h"

namespace platform {

namespace {

std::mutex defaultsMutex;
std::optional<Locale> pinnedLocale;
std::optional<TimeZone> pinnedZone;

void registerLocaleReset() {
    static std::once_flag once;
    std::call_once(once, [] {
        SharedInstances::addReset([] {
            std::lock_guard lock(defaultsMutex);
            pinnedLocale.reset();
            pinnedZone.reset();
        });
    });
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

std::string Locale::identifierFromEnvironmentValue(const std::string& value) {
    // Cuts off encoding and modifier: "de_DE.UTF-8" becomes "de_DE", while ".UTF-8" leaves nothing
    // and so falls to en_US.
    std::string id = value.substr(0, value.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") return "en_US";
    return id;
}

Locale Locale::device() {
    // The first of these that isn't empty wins; an empty one counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = environment(name);
        if (!value.empty()) return Locale(identifierFromEnvironmentValue(value));
    }
    return Locale("en_US");
}

Locale Locale::current() {
    {
        std::lock_guard lock(defaultsMutex);
        if (pinnedLocale) return *pinnedLocale;
    }
    return device();
}

void Locale::setCurrent(std::optional<Locale> locale) {
    registerLocaleReset();
    std::lock_guard lock(defaultsMutex);
    pinnedLocale = std::move(locale);
}

std::string Locale::languageCode() const { return icu::Locale(identifier_.c_str()).getLanguage(); }
std::string Locale::countryCode() const { return icu::Locale(identifier_.c_str()).getCountry(); }

TimeZone::TimeZone(std::string name) : name_(std::move(name)) {}

std::optional<TimeZone> TimeZone::named(const std::string& name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // ICU answers its unknown zone, not null, for a name it doesn't recognise.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return TimeZone(name);
}

TimeZone TimeZone::device() {
    // Reading the host's zone means reading and matching its zone files: it is done once for each value of TZ.
    static std::mutex deviceMutex;
    static std::optional<std::pair<std::string, TimeZone>> known;  // TZ as read, and the zone it gave
    auto tz = environment("TZ");
    std::lock_guard lock(deviceMutex);
    if (known && known->first == tz) return known->second;
    std::string wanted = tz;
    // ":Europe/Paris" is looked up as "Europe/Paris"; `tz` keeps its colon, since `known` is
    // compared with TZ as read.
    if (!wanted.empty() && wanted[0] == ':') wanted.erase(0, 1);
    std::optional<TimeZone> zone;
    if (!wanted.empty()) zone = named(wanted);
    // Reached when TZ is unset, empty or names no zone ICU knows.
    if (!zone) {
        std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString id;
        if (detected) detected->getID(id);
        std::string name;
        id.toUTF8String(name);
        if (name.empty() || name == "Etc/Unknown") name = "UTC";
        zone = TimeZone(name);
    }
    // Replaces the pair held before, so only the latest TZ is remembered: going from one value to
    // another and back detects again.
    known.emplace(tz, *zone);
    return *zone;
}

TimeZone TimeZone::current() {
    {
        std::lock_guard lock(defaultsMutex);
        if (pinnedZone) return *pinnedZone;
    }
    return device();
}

void TimeZone::setCurrent(std::optional<TimeZone> zone) {
    registerLocaleReset();
    std::lock_guard lock(defaultsMutex);
    pinnedZone = std::move(zone);
}

int TimeZone::secondsFromGMT(double unixSeconds) const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name_)));
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, dst = 0;
    // ICU counts in milliseconds, and false marks the time as UTC rather than local. A raw offset
    // of 3600000 with 3600000 of daylight saving gives 7200.
    zone->getOffset(unixSeconds * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return (raw + dst) / 1000;
}

}  // namespace platform
