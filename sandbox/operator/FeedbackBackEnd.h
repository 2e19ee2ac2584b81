#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "sandbox/server/SandboxReply.h"
#include "sandbox/server/SandboxServer.h"

namespace sandbox {

// The framework's network-report services for demos and tests:
//   POST /quarvo/issues              a report {"issue": {...}}: 201 {"accepted": true}, else 400 {"error"}
//   GET  /quarvo/geocode/reverse     ?lat=&lon= (degrees): {"placemarks": [one demo address]}, the address of a
//                                    demo place within about 100 m, else the demo street; a missing or
//                                    out-of-range position answers {"placemarks": []}
//   GET  /quarvo/places/autocomplete/json   ?input=&key=...: the demo places whose text holds the input
//                                    (without regard to case), in the published autocomplete format
//   GET  /quarvo/places/details/json        ?placeid=&key=: the demo place's details
// The places routes refuse a request without a key ("REQUEST_DENIED").
// Install before the operator back end, whose routes take every path.
class FeedbackBackEnd {
public:
    static constexpr const char* kIssuePath = "/quarvo/issues";
    static constexpr const char* kReverseGeocodePath = "/quarvo/geocode/reverse";
    static constexpr const char* kPlacesPath = "/quarvo/places";
    static constexpr const char* kAutocompletePath = "/quarvo/places/autocomplete/json";
    static constexpr const char* kPlaceDetailsPath = "/quarvo/places/details/json";

    // One place of the demo towns (Nordby, and central Copenhagen, where the demo runs put the device).
    struct DemoPlace {
        const char* placeID;
        const char* street;
        const char* number;
        const char* postalCode;
        const char* town;
        double latitude;
        double longitude;
        const char* district = "Centrum";
        const char* region = "Region Nord";
        const char* municipality = nullptr;  // none: "<town> Kommune"
    };
    static const std::vector<DemoPlace>& demoPlaces();

    // `fault`, when given, may change each answer (the sandbox's faults per path).
    using Fault = std::function<void(const std::string& path, SandboxReply& reply)>;
    static void installOn(SandboxServer& server, Fault fault = {});

    static SandboxReply issueReply(const std::string& body);
    static SandboxReply reverseGeocodeReply(const SandboxRequest& request);
    static SandboxReply autocompleteReply(const SandboxRequest& request);
    static SandboxReply placeDetailsReply(const SandboxRequest& request);
};

}  // namespace sandbox
