#include "sandbox/operator/FeedbackBackEnd.h"

#include <cmath>

namespace sandbox {

using platform::Value;

SandboxReply FeedbackBackEnd::issueReply(const std::string& body) {
    auto document = Value::parse(body, nullptr, false);
    auto issue = platform::values::dictionary(document, "issue");
    if (!issue) return SandboxReply::json({{"error", "a report needs an \"issue\" object"}}, 400);
    if (!platform::values::dictionary(*issue, "device_attributes"))
        return SandboxReply::json({{"error", "\"device_attributes\" missing"}}, 400);
    return SandboxReply::json({{"accepted", true}}, 201);
}

SandboxReply FeedbackBackEnd::reverseGeocodeReply(const SandboxRequest& request) {
    auto read = [&](const char* name) -> std::optional<double> {
        auto text = request.queryValue(name);
        if (!text || text->empty()) return std::nullopt;
        char* end = nullptr;
        double value = std::strtod(text->c_str(), &end);
        if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
        return value;
    };
    auto lat = read("lat");
    auto lon = read("lon");
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) return SandboxReply::json({{"placemarks", Value::array()}});
    Value placemark = {{"latitude", *lat},
                       {"longitude", *lon},
                       {"thoroughfare", "Havnegade"},
                       {"subThoroughfare", "12"},
                       {"locality", "Nordby"},
                       {"subLocality", "Centrum"},
                       {"administrativeArea", "Region Nord"},
                       {"subAdministrativeArea", "Nordby Kommune"},
                       {"postalCode", "9400"},
                       {"country", "Denmark"}};
    return SandboxReply::json({{"placemarks", Value::array({placemark})}});
}

void FeedbackBackEnd::installOn(SandboxServer& server) {
    server.addRoute("POST", kIssuePath, [](const SandboxRequest& request) { return issueReply(request.body); });
    server.addRoute("GET", kReverseGeocodePath, [](const SandboxRequest& request) { return reverseGeocodeReply(request); });
}

}  // namespace sandbox
