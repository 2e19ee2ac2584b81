/*
 * Chooses where the device position comes from and passes it to LocationManager. begin() takes a
 * given position, or starts the system service, whose callbacks are moved to the main loop and end
 * in systemFix() or systemFailed(). origin_ records the source in use and decides whether the
 * fallback may still step in.
 */
#include "platform/services/LocationSource.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A whole decimal number (an optional sign, digits, an optional point and exponent); none for anything else.
std::optional<double> decimal(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts no leading plus, so one is removed here: "+5" reads as 5 and "++5" is
    // refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    // from_chars reads "inf", "nan" and hexadecimal only when asked to; degrees are plain decimals.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return std::nullopt;
    double value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be used up: "55-6" stops at the minus and is refused, as is "1e999",
    // which is out of range.
    if (status != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Coordinate> LocationSource::parseCoordinate(std::string_view text, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<Coordinate> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const std::string shown(text);
    auto comma = text.find(',');
    // Exactly one comma is allowed, so decimal commas as in "55,6794,12,5866" are refused instead
    // of being misread.
    if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
        return fail("\"" + shown + "\" is not LAT,LON in decimal degrees (e.g. 55.6794,12.5866)");
    auto latitude = decimal(text.substr(0, comma));
    auto longitude = decimal(text.substr(comma + 1));
    if (!latitude || !longitude)
        return fail("\"" + shown + "\" is not LAT,LON in decimal degrees (e.g. 55.6794,12.5866)");
    // The limits themselves are valid: 90 passes, 90.1 does not.
    if (std::abs(*latitude) > 90)
        return fail("latitude " + std::string(trimmed(text.substr(0, comma))) + " is not within -90 to 90");
    if (std::abs(*longitude) > 180)
        return fail("longitude " + std::string(trimmed(text.substr(comma + 1))) + " is not within -180 to 180");
    return Coordinate{*latitude, *longitude};
}

std::shared_ptr<LocationSource> LocationSource::start(Options options) {
    auto source = std::shared_ptr<LocationSource>(new LocationSource(std::move(options)));
    // Kept out of the constructor because begin() takes a weak reference to this object, which
    // needs a shared_ptr that already owns it.
    source->begin();
    return source;
}

LocationSource::~LocationSource() { stop(); }

void LocationSource::begin() {
    if (options_.given) {
        origin_ = Origin::Given;
        LocationManager::setDeviceLocation(*options_.given);
        return;
    }
    if (!options_.askSystem) return useFallback();
    // A block may still be queued when the source is dropped; the weak reference then fails to
    // lock and the block does nothing.
    std::weak_ptr<LocationSource> weak = weakSelf<LocationSource>();
    // The service's thread hands everything to the main loop.
    system_ = std::make_unique<SystemLocationService>(
        options_.connection,
        [weak](Coordinate coordinate) {
            dispatchMain([weak, coordinate] {
                if (auto source = weak.lock()) source->systemFix(coordinate);
            });
        },
        [weak](const std::string& why) {
            dispatchMain([weak, why] {
                if (auto source = weak.lock()) source->systemFailed(why);
            });
        });
    // The timer is not cancelled by a fix; it checks origin_ when it fires. After a fix at 3
    // seconds it finds Origin::System and leaves the position alone.
    if (options_.fallback)
        dispatchAfter(options_.firstFixTimeout, [weak] {
            auto source = weak.lock();
            if (source && source->origin_ == Origin::None) {
                Log::info("location: the system's location service has given no position yet");
                source->useFallback();
            }
        });
}

// Ends the service but leaves origin_ and the device position as they are.
void LocationSource::stop() { system_.reset(); }

void LocationSource::systemFix(Coordinate coordinate) {
    // A fix queued before stop() can arrive after it and is dropped here.
    if (!system_) return;
    // Also replaces a fallback taken earlier, and clears the failure since the service works
    // again.
    origin_ = Origin::System;
    systemFailure_.reset();
    LocationManager::setDeviceLocation(coordinate);
}

void LocationSource::systemFailed(const std::string& why) {
    systemFailure_ = why;
    Log::info("location: " + why);
    // A position the service gave before it stopped stays the device's last known one.
    if (origin_ == Origin::None) useFallback();
}

void LocationSource::useFallback() {
    // Without a fallback, origin_ and the device position stay untouched.
    if (!options_.fallback) return;
    origin_ = Origin::Fallback;
    LocationManager::setDeviceLocation(*options_.fallback);
}

}  // namespace platform
