/*
 * Reads the settings dictionary out of the main bundle and answers single texts from it. Each
 * accessor goes through stringForKey to settings, which runs loadTable only while the shared
 * instance is empty. Whichever accessor is called first therefore does the file read, and it is
 * the one that may raise.
 */
#include "framework/core/QuarvoSettings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedInstance.h"

namespace {

// The holder is a function-local static, built on the first call, so settings can be read even
// while other files' statics are being initialised.
platform::SharedInstance<platform::Value>& table() {
    static platform::SharedInstance<platform::Value> instance;
    return instance;
}

std::shared_ptr<platform::Value> loadTable() {
    auto path =
        platform::Bundle::mainBundle()->pathForResource(QuarvoSettings::kResourceName, QuarvoSettings::kResourceType);
    // A path that was not found becomes an empty Result, so an absent file and an unreadable one
    // meet in the same check below.
    auto result = path ? platform::PropertyList::readDictionary(*path) : platform::PropertyList::Result{};
    if (!result) platform::raise(QuarvoSettings::kExceptionName, QuarvoSettings::kNotFoundMessage);
    // Relies on the check above: value is dereferenced without another test.
    return std::make_shared<platform::Value>(std::move(*result.value));
}

}  // namespace

const platform::Value& QuarvoSettings::settings() {
    // The shared instance's lock is held while loading; a raise leaves it unloaded, so the next read retries.
    // The table is never replaced once loaded (only the test fixture drops it), so the reference stays valid.
    return *table().get(loadTable);
}

std::optional<std::string> QuarvoSettings::stringForKey(const char* key) {
    return platform::values::string(settings(), key);
}

std::optional<std::string> QuarvoSettings::mixpanelToken() { return stringForKey(kMixpanelTokenKey); }
std::optional<std::string> QuarvoSettings::contentURL() { return stringForKey(kContentURLKey); }
std::optional<std::string> QuarvoSettings::configURL() { return stringForKey(kConfigURLKey); }
std::optional<std::string> QuarvoSettings::serviceURL() { return stringForKey(kServiceURLKey); }
std::optional<std::string> QuarvoSettings::speedtestUploadURL() { return stringForKey(kSpeedtestUploadURLKey); }
std::optional<std::string> QuarvoSettings::speedtestDownloadURL() { return stringForKey(kSpeedtestDownloadURLKey); }
std::optional<std::string> QuarvoSettings::quarvoVersion() { return stringForKey(kQuarvoVersionKey); }
std::optional<std::string> QuarvoSettings::analyticsURL() { return stringForKey(kAnalyticsURLKey); }
