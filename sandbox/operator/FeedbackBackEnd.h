#pragma once
#include <string>

#include "platform/foundation/Value.h"
#include "sandbox/server/SandboxReply.h"
#include "sandbox/server/SandboxServer.h"

namespace sandbox {

// The framework's network-report services for demos and tests:
//   POST /quarvo/issues              a report {"issue": {...}}: 201 {"accepted": true}, else 400 {"error"}
//   GET  /quarvo/geocode/reverse     ?lat=&lon= (degrees): {"placemarks": [one demo address]}; a missing or
//                                    out-of-range position answers {"placemarks": []}
// Install before the operator back end, whose routes take every path.
class FeedbackBackEnd {
public:
    static constexpr const char* kIssuePath = "/quarvo/issues";
    static constexpr const char* kReverseGeocodePath = "/quarvo/geocode/reverse";

    static void installOn(SandboxServer& server);

    static SandboxReply issueReply(const std::string& body);
    static SandboxReply reverseGeocodeReply(const SandboxRequest& request);
};

}  // namespace sandbox
