/*
 * Answers problem reports, reverse geocoding and address search from a small fixed table of demo
 * places. The reply functions are static and keep nothing between requests, so they can be called
 * in any order; a place_id from an autocomplete answer leads placeDetailsReply to the same table
 * row. installOn binds each function to its path and passes the finished answer through the
 * optional fault before the server gets it.
 */
#include "sandbox/operator/FeedbackBackEnd.h"

#include <cmath>

#include "platform/foundation/Value.h"

namespace sandbox {

using platform::Value;

namespace {

// Compared with latitude and longitude separately, so the area is a box: about 111 m each way
// north to south, but only about 60 m east to west at 57 degrees north.
constexpr double kNearDegrees = 0.001;  // about 100 m

// "Strandvejen 4, 9400 Nordby, Denmark"
std::string formattedAddress(const FeedbackBackEnd::DemoPlace& place) {
    // Autocomplete searches this text as well as showing it, so a change here also changes which
    // inputs match.
    return std::string(place.street) + " " + place.number + ", " + place.postalCode + " " + place.town + ", Denmark";
}

// The position is the one asked for, not the table's, so a caller gets its own coordinates back.
// Without a municipality the name is built from the town: "Nordby" gives "Nordby Kommune".
Value placemarkOf(const FeedbackBackEnd::DemoPlace& place, double lat, double lon) {
    return {{"latitude", lat},
            {"longitude", lon},
            {"thoroughfare", place.street},
            {"subThoroughfare", place.number},
            {"locality", place.town},
            {"subLocality", place.district},
            {"administrativeArea", place.region},
            {"subAdministrativeArea",
             place.municipality ? std::string(place.municipality) : std::string(place.town) + " Kommune"},
            {"postalCode", place.postalCode},
            {"country", "Denmark"}};
}

// Stands outside demoPlaces, so the places routes do not offer it. Its zero coordinates are not
// read, since placemarkOf takes the asked position.
const FeedbackBackEnd::DemoPlace kDemoStreet = {"", "Havnegade", "12", "9400", "Nordby", 0, 0};

// Holds a reply when the request must be refused and nothing when it may go on. The key's value is
// not compared with anything; being non-empty is enough.
std::optional<SandboxReply> refusedWithoutKey(const SandboxRequest& request) {
    auto key = request.queryValue("key");
    if (key && !key->empty()) return std::nullopt;
    return SandboxReply::json({{"status", "REQUEST_DENIED"}, {"error_message", "a key is required"}});
}

}  // namespace

const std::vector<FeedbackBackEnd::DemoPlace>& FeedbackBackEnd::demoPlaces() {
    static const std::vector<DemoPlace> places = {
        {"nordby-strandvejen-4", "Strandvejen", "4", "9400", "Nordby", 57.4512, 9.9871},
        {"nordby-torvet-1", "Torvet", "1", "9400", "Nordby", 57.4478, 9.9932},
        {"nordby-stationsvej-22", "Stationsvej", "22", "9400", "Nordby", 57.4431, 9.9987},
        {"sonderby-skolegade-7", "Skolegade", "7", "9500", "Sønderby", 57.3904, 10.0416},
        {"kobenhavn-nyhavn-2", "Nyhavn", "2", "1051", "København K", 55.6795, 12.5880, "Indre By", "Region Hovedstaden",
         "Københavns Kommune"},
        {"kobenhavn-amagertorv-1", "Amagertorv", "1", "1160", "København K", 55.6787, 12.5794, "Indre By",
         "Region Hovedstaden", "Københavns Kommune"},
        {"kobenhavn-vesterbrogade-3", "Vesterbrogade", "3", "1620", "København V", 55.6736, 12.5655, "Vesterbro",
         "Region Hovedstaden", "Københavns Kommune"},
    };
    return places;
}

SandboxReply FeedbackBackEnd::issueReply(const std::string& body) {
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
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
        // The whole text must be a number: "57.45x" stops before its end and is refused, and so
        // are "nan" and "inf", which strtod itself accepts.
        if (end == text->c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
        return value;
    };
    auto lat = read("lat");
    auto lon = read("lon");
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
        return SandboxReply::json({{"placemarks", Value::array()}});
    const DemoPlace* found = &kDemoStreet;
    // The loop runs to the end, so where boxes overlap the later row wins. 57.4515, 9.9868 is
    // 0.0003 degrees off Strandvejen 4 both ways and finds it.
    for (auto& place : demoPlaces())
        if (std::abs(place.latitude - *lat) < kNearDegrees && std::abs(place.longitude - *lon) < kNearDegrees)
            found = &place;
    return SandboxReply::json({{"placemarks", Value::array({placemarkOf(*found, *lat, *lon)})}});
}

SandboxReply FeedbackBackEnd::autocompleteReply(const SandboxRequest& request) {
    if (auto refused = refusedWithoutKey(request)) return *refused;
    auto input = platform::text::lowercased(request.queryValue("input").value_or(""));
    Value predictions = Value::array();
    for (auto& place : demoPlaces()) {
        auto text = formattedAddress(place);
        // An empty input is tested by itself because find would report it in every address.
        // "nordby" gives three predictions.
        if (input.empty() || platform::text::lowercased(text).find(input) == std::string::npos) continue;
        predictions.push_back({{"description", text}, {"place_id", place.placeID}});
    }
    return SandboxReply::json({{"status", predictions.empty() ? "ZERO_RESULTS" : "OK"}, {"predictions", predictions}});
}

SandboxReply FeedbackBackEnd::placeDetailsReply(const SandboxRequest& request) {
    if (auto refused = refusedWithoutKey(request)) return *refused;
    auto id = request.queryValue("placeid").value_or("");
    for (auto& place : demoPlaces()) {
        if (id != place.placeID) continue;
        // The table has no abbreviations, so the long and short names are the same.
        auto component = [](const std::string& name, const char* type) {
            return Value{{"long_name", name}, {"short_name", name}, {"types", Value::array({type})}};
        };
        Value components = Value::array({component(place.number, "street_number"), component(place.street, "route"),
                                         component(place.town, "locality"), component(place.postalCode, "postal_code"),
                                         component("Denmark", "country")});
        Value result = {{"formatted_address", formattedAddress(place)},
                        {"place_id", place.placeID},
                        {"geometry", {{"location", {{"lat", place.latitude}, {"lng", place.longitude}}}}},
                        {"address_components", components}};
        return SandboxReply::json({{"status", "OK"}, {"result", result}});
    }
    return SandboxReply::json({{"status", "NOT_FOUND"}});
}

void FeedbackBackEnd::installOn(SandboxServer& server, Fault fault) {
    auto route = [&server, fault](const char* method, const char* path, SandboxReply (*reply)(const SandboxRequest&)) {
        server.addRoute(method, path, [fault, reply](const SandboxRequest& request) {
            // The answer is made first so that the fault can alter any part of it. Each handler
            // holds its own copy of the fault, which may therefore outlive the caller's.
            SandboxReply answer = reply(request);
            if (fault) fault(request.path, answer);
            return answer;
        });
    };
    // issueReply needs only the body; this lambda captures nothing, so it converts to the plain
    // function pointer that route takes.
    route("POST", kIssuePath, [](const SandboxRequest& request) { return issueReply(request.body); });
    route("GET", kReverseGeocodePath, reverseGeocodeReply);
    route("GET", kAutocompletePath, autocompleteReply);
    route("GET", kPlaceDetailsPath, placeDetailsReply);
}

}  // namespace sandbox
