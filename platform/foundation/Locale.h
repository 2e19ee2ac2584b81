#pragma once
#include <optional>
#include <string>

namespace platform {

// A locale by ICU identifier ("da_DK", "de_DE", "en_US_POSIX").
// The process default ("current") is the device locale, read from the environment (LC_ALL, LC_MESSAGES,
// LANG; "C"/"POSIX" and nothing mean "en_US"); tests pin it with setCurrent. Pinned values are dropped with
// the shared instances.
class Locale {
public:
    static constexpr const char* kPosixIdentifier = "en_US_POSIX";

    explicit Locale(std::string identifier);

    static Locale current();
    static void setCurrent(std::optional<Locale> locale);  // nullopt: back to the device locale
    static Locale device();
    // The fixed locale for texts exchanged with the back end.
    static Locale posix() { return Locale(kPosixIdentifier); }

    // "da_DK.UTF-8@euro" -> "da_DK"; "C", "POSIX" and "" -> "en_US".
    static std::string identifierFromEnvironmentValue(const std::string& value);

    const std::string& identifier() const { return identifier_; }
    std::string languageCode() const;  // "da"
    std::string countryCode() const;   // "DK"; empty when the locale names no region
    bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

private:
    std::string identifier_;
};

// A time zone by Olson name ("Europe/Copenhagen", "UTC"). The process default is the device zone
// (TZ, else the system's); tests pin it with setCurrent.
class TimeZone {
public:
    explicit TimeZone(std::string name);

    static TimeZone current();
    static void setCurrent(std::optional<TimeZone> zone);
    static TimeZone device();
    static TimeZone utc() { return TimeZone("UTC"); }
    // Absent when ICU does not know the name.
    static std::optional<TimeZone> named(const std::string& name);

    const std::string& name() const { return name_; }
    // Offset from UTC in seconds at `unixSeconds` (daylight saving included).
    int secondsFromGMT(double unixSeconds) const;
    bool operator==(const TimeZone& other) const { return name_ == other.name_; }

private:
    std::string name_;
};

}  // namespace platform
