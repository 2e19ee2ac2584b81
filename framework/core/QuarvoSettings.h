#pragma once
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// The framework's settings file "QuarvoSettings.plist" of the main bundle: addresses, the analytics token and
// the framework version. Read once, on first use, under a lock; a missing or malformed file raises on every
// read until it can be read (a failure is never cached).
class QuarvoSettings {
public:
    static constexpr const char* kResourceName = "QuarvoSettings";
    static constexpr const char* kResourceType = "plist";
    static constexpr const char* kExceptionName = "QuarvoSettingsNotFoundException";
    static constexpr const char* kNotFoundMessage = "QuarvoSettings.plist is not found in main bundle!";

    static constexpr const char* kMixpanelTokenKey = "MIXPANEL_TOKEN";
    static constexpr const char* kContentURLKey = "CONTENT_URL";
    static constexpr const char* kConfigURLKey = "CONFIG_URL";
    static constexpr const char* kServiceURLKey = "SERVICE_URL";
    static constexpr const char* kSpeedtestUploadURLKey = "SPEEDTEST_UPLOAD_URL";
    static constexpr const char* kSpeedtestDownloadURLKey = "SPEEDTEST_DOWNLOAD_URL";
    static constexpr const char* kQuarvoVersionKey = "QUARVO_VERSION";
    // Where the analytics clients post their events; without it events are only recorded.
    static constexpr const char* kAnalyticsURLKey = "ANALYTICS_URL";

    // The whole table (a dictionary). Raises platform::Exception with kNotFoundMessage when the file is
    // absent or not a dictionary.
    static const platform::Value& settings();

    // The text under each key; none when the key is absent or not a text.
    static std::optional<std::string> mixpanelToken();
    static std::optional<std::string> contentURL();
    static std::optional<std::string> configURL();
    static std::optional<std::string> serviceURL();
    static std::optional<std::string> speedtestUploadURL();
    static std::optional<std::string> speedtestDownloadURL();
    static std::optional<std::string> quarvoVersion();
    static std::optional<std::string> analyticsURL();

private:
    static std::optional<std::string> stringForKey(const char* key);
};
