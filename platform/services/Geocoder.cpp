/*
 * Looks up the addresses of a coordinate with one HTTP GET. reverseGeocodeLocation() drops the
 * request under way, builds the query and keeps the new task, through which cancelGeocode() and
 * isGeocoding() work. The reply goes through placemarksFromReply(), and the completion gets either
 * placemarks or an error text with an empty list.
 */
#include "platform/services/Geocoder.h"

#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLEscaping.h"

namespace platform {

Placemark Placemark::fromValue(const Value& entry) {
    Placemark p;
    // A missing coordinate reads as 0, while missing texts stay none.
    p.coordinate = {values::number(entry, "latitude").value_or(0), values::number(entry, "longitude").value_or(0)};
    p.thoroughfare = values::string(entry, "thoroughfare");
    p.subThoroughfare = values::string(entry, "subThoroughfare");
    p.locality = values::string(entry, "locality");
    p.subLocality = values::string(entry, "subLocality");
    p.administrativeArea = values::string(entry, "administrativeArea");
    p.subAdministrativeArea = values::string(entry, "subAdministrativeArea");
    p.postalCode = values::string(entry, "postalCode");
    p.country = values::string(entry, "country");
    return p;
}

std::shared_ptr<Geocoder> Geocoder::create(std::optional<std::string> serviceURL) {
    return std::shared_ptr<Geocoder>(new Geocoder(std::move(serviceURL)));
}

std::optional<std::vector<Placemark>> Geocoder::placemarksFromReply(const std::string& body) {
    auto document = platform::parseJSON(body);
    auto list = values::array(document, "placemarks");
    if (!list) return std::nullopt;
    std::vector<Placemark> placemarks;
    // Entries that are not objects are skipped. A list holding nothing else gives an empty vector,
    // reported as "no result", whereas none means an unreadable reply.
    for (auto& entry : *list)
        if (entry.is_object()) placemarks.push_back(Placemark::fromValue(entry));
    return placemarks;
}

void Geocoder::reverseGeocodeLocation(Coordinate location, Completion completion) {
    cancelGeocode();
    if (!serviceURL_ || serviceURL_->empty()) {
        // Deferred so that the completion does not run before this call has returned.
        dispatchAfter(0, [completion] { completion({}, std::string("no geocoding service")); });
        return;
    }
    // A service address that already has a query is continued with "&", which keeps its own
    // parameters.
    auto separator = serviceURL_->find('?') == std::string::npos ? "?" : "&";
    HttpRequest request(*serviceURL_ + separator +
                        "lat=" + urlescaping::escapeQueryValue(text::formatFixed(location.latitude, 7)) +
                        "&lon=" + urlescaping::escapeQueryValue(text::formatFixed(location.longitude, 7)));
    request.setHeader("Accept", "application/json");
    request.setMaximumBodyLength(ReplyLimits::kJSON);
    // Weak, because this object holds the task and a strong reference in its callback could keep
    // both alive.
    std::weak_ptr<Geocoder> weakSelf = std::static_pointer_cast<Geocoder>(shared_from_this());
    task_ = HttpClient::shared()->send(request, [weakSelf, completion](const HttpResponse& response,
                                                                       const std::optional<HttpError>& error) {
        // Cleared before the completion runs: a completion that starts another look-up stores a
        // new task, which a later reset would drop. The completion is called even when the
        // geocoder is gone.
        if (auto self = weakSelf.lock()) self->task_.reset();
        if (error) return completion({}, error->description());
        if (response.statusCode() < 200 || response.statusCode() > 299)
            return completion({}, "geocoding refused: status " + std::to_string(response.statusCode()));
        auto placemarks = placemarksFromReply(response.body());
        if (!placemarks) return completion({}, std::string("unreadable geocoding reply"));
        if (placemarks->empty()) return completion({}, std::string("no result"));
        completion(*placemarks, std::nullopt);
    });
}

void Geocoder::cancelGeocode() {
    if (task_) task_->cancel();
    task_.reset();
}

bool Geocoder::isGeocoding() const { return task_ && !task_->isFinished() && !task_->isCancelled(); }

}  // namespace platform
