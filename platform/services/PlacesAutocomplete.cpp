/*
 * Turns typed text and a position into requests for place suggestions, and a chosen suggestion
 * into a placemark with an address. Both operations follow one path: build the address from the
 * stored settings, send it, then check the transport error, the HTTP status and the body in that
 * order. The bodies go to static readers that need no query object, so an answer can be read after
 * the query is gone. Each operation has its own task slot, so looking up a place leaves a running
 * fetch alone.
 */
#include "platform/services/PlacesAutocomplete.h"

#include <algorithm>

#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLEscaping.h"

namespace platform {

namespace {

constexpr const char* kAutocompletePath = "/autocomplete/json";
constexpr const char* kDetailsPath = "/details/json";

// Only the value is escaped. The name goes in as it stands, so it must need no escaping.
std::string parameter(const char* name, std::string_view value) {
    return std::string(name) + "=" + urlescaping::escapeQueryValue(value);
}

// The first component of the given type: its long name.
std::optional<std::string> component(const Value& components, const char* type) {
    // Anything but an array has no components, so the caller gets none rather than an error.
    if (!components.is_array()) return std::nullopt;
    for (auto& entry : components) {
        auto types = values::array(entry, "types");
        if (!types) continue;
        bool match =
            std::any_of(types->begin(), types->end(), [&](const Value& t) { return t.is_string() && t == type; });
        // The first entry of the type settles the answer, even when it has no long_name; later
        // ones are not tried.
        if (match) return values::string(entry, "long_name");
    }
    return std::nullopt;
}

// A failed status with the service's message when it gives one: "REQUEST_DENIED: the key is not valid".
std::string statusError(const Value& document) {
    auto status = values::string(document, "status").value_or("no status");
    auto message = values::string(document, "error_message");
    // An empty message counts as none, which leaves the bare status without a trailing colon.
    return message && !message->empty() ? status + ": " + *message : status;
}

}  // namespace

std::shared_ptr<PlacesAutocompleteQuery> PlacesAutocompleteQuery::create(std::string apiKey,
                                                                         std::optional<std::string> serviceURL) {
    // The constructor is private, which std::make_shared cannot reach, hence the plain new. The
    // object must be held by a shared_ptr because the requests take a weak reference to it.
    return std::shared_ptr<PlacesAutocompleteQuery>(
        new PlacesAutocompleteQuery(std::move(apiKey), std::move(serviceURL)));
}

std::optional<std::string> PlacesAutocompleteQuery::endpoint(const char* path) const {
    if (!serviceURL_ || serviceURL_->empty()) return std::nullopt;
    // Trailing slashes go because each path starts with its own: a service address ending in
    // "/api//" gives "/api/autocomplete/json?". The closing "?" lets callers append parameters
    // directly.
    auto base = *serviceURL_;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path + "?";
}

std::optional<std::string> PlacesAutocompleteQuery::autocompleteURL() const {
    auto url = endpoint(kAutocompletePath);
    if (!url) return std::nullopt;
    // Latitude comes before longitude, and the pair with its comma is escaped together as one
    // value.
    return *url + parameter("input", input_) + "&" + parameter("sensor", "true") + "&" + parameter("key", apiKey_) +
           "&" +
           parameter("location",
                     text::formatFixed(location_.latitude, 6) + "," + text::formatFixed(location_.longitude, 6)) +
           "&" + parameter("radius", text::formatShortest(radius_));
}

std::optional<std::string> PlacesAutocompleteQuery::detailsURL(const Place& place) const {
    auto url = endpoint(kDetailsPath);
    if (!url) return std::nullopt;
    return *url + parameter("placeid", place.placeID) + "&" + parameter("sensor", "true") + "&" +
           parameter("key", apiKey_);
}

// Three outcomes are kept apart: none for an unreadable body, a reply with an error for a refused
// query, and a reply with a list, possibly empty.
std::optional<PlacesAutocompleteQuery::PlacesReply> PlacesAutocompleteQuery::placesFromReply(const std::string& body) {
    auto document = platform::parseJSON(body);
    if (!document.is_object()) return std::nullopt;
    auto status = values::string(document, "status");
    if (!status) return std::nullopt;
    PlacesReply reply;
    // Finding nothing is a normal answer, so the list is empty and no error is set.
    if (*status == "ZERO_RESULTS") return reply;
    if (*status != "OK") {
        reply.error = statusError(document);
        return reply;
    }
    auto predictions = values::array(document, "predictions");
    // An OK status without a predictions array counts as unreadable, not as an empty list.
    if (!predictions) return std::nullopt;
    for (auto& entry : *predictions) {
        auto name = values::string(entry, "description");
        // A suggestion without text has nothing to show and is dropped. One without a place_id
        // stays with an empty one, which resolvePlace() later turns down.
        if (!name) continue;
        reply.places.push_back({*name, values::string(entry, "place_id").value_or("")});
    }
    return reply;
}

std::optional<PlacesAutocompleteQuery::DetailsReply> PlacesAutocompleteQuery::detailsFromReply(
    const std::string& body) {
    auto document = platform::parseJSON(body);
    if (!document.is_object()) return std::nullopt;
    auto status = values::string(document, "status");
    if (!status) return std::nullopt;
    DetailsReply reply;
    // Unlike in placesFromReply(), ZERO_RESULTS is an error here, since a lookup must yield one
    // place.
    if (*status != "OK") {
        reply.error = statusError(document);
        return reply;
    }
    auto result = values::dictionary(document, "result");
    // Each step passes a null on, so a gap at any level ends as a missing lat and lng.
    const Value* geometry = result ? values::dictionary(*result, "geometry") : nullptr;
    const Value* location = geometry ? values::dictionary(*geometry, "location") : nullptr;
    auto lat = location ? values::number(*location, "lat") : std::nullopt;
    auto lng = location ? values::number(*location, "lng") : std::nullopt;
    // This tests presence, not value, so a latitude of 0 is accepted. Getting past it also proves
    // that `result` is not null, which the dereferences below rely on.
    if (!lat || !lng) {
        reply.error = "the place has no position";
        return reply;
    }
    Placemark placemark;
    placemark.coordinate = {*lat, *lng};
    const Value* list = values::array(*result, "address_components");
    // Without a component list the fields all stay none, and the placemark still carries its
    // coordinate.
    Value components = list ? *list : Value::array();
    placemark.thoroughfare = component(components, "route");
    placemark.subThoroughfare = component(components, "street_number");
    placemark.locality = component(components, "locality");
    placemark.subLocality = component(components, "sublocality");
    placemark.administrativeArea = component(components, "administrative_area_level_1");
    placemark.subAdministrativeArea = component(components, "administrative_area_level_2");
    placemark.postalCode = component(components, "postal_code");
    placemark.country = component(components, "country");
    reply.placemark = std::move(placemark);
    reply.address = values::string(*result, "formatted_address").value_or("");
    return reply;
}

void PlacesAutocompleteQuery::fetchPlaces(FetchCompletion completion) {
    // Cancelling comes before the checks, so clearing the input also stops the request for the
    // earlier text.
    cancelFetch();
    if (input_.empty()) {
        // Posted to the run loop so that the completion does not run before this method has
        // returned.
        dispatchAfter(0, [completion] { completion({}, std::nullopt); });
        return;
    }
    auto url = autocompleteURL();
    if (!url) {
        dispatchAfter(0, [completion] { completion({}, std::string("no places service")); });
        return;
    }
    HttpRequest request(*url);
    request.setHeader("Accept", "application/json");
    request.setMaximumBodyLength(ReplyLimits::kJSON);
    // A weak reference, so a pending request does not keep the query alive. The completion is held
    // by the callback itself and can run without the query.
    std::weak_ptr<PlacesAutocompleteQuery> weakSelf = self<PlacesAutocompleteQuery>();
    fetchTask_ = HttpClient::shared()->send(request, [weakSelf, completion](const HttpResponse& response,
                                                                            const std::optional<HttpError>& error) {
        // The slot is cleared before the completion runs. A completion may start a new fetch, and
        // clearing afterwards would throw away that new task.
        if (auto query = weakSelf.lock()) query->fetchTask_.reset();
        if (error) return completion({}, error->description());
        // The whole 2xx range goes on to the reader; a 304, for example, is refused.
        if (response.statusCode() < 200 || response.statusCode() > 299)
            return completion({}, "places refused: status " + std::to_string(response.statusCode()));
        auto reply = placesFromReply(response.body());
        if (!reply) return completion({}, std::string("unreadable places reply"));
        completion(reply->places, reply->error);
    });
}

void PlacesAutocompleteQuery::cancelFetch() {
    if (fetchTask_) fetchTask_->cancel();
    // Dropping the task makes isFetching() false at once, whatever state the cancelled task is in.
    fetchTask_.reset();
}

bool PlacesAutocompleteQuery::isFetching() const {
    // Holding a task is not enough: it may have ended before its callback has cleared the slot.
    return fetchTask_ && !fetchTask_->isFinished() && !fetchTask_->isCancelled();
}

void PlacesAutocompleteQuery::resolvePlace(const Place& place, ResolveCompletion completion) {
    // A new lookup replaces the previous one; a fetch for suggestions keeps running.
    if (resolveTask_) resolveTask_->cancel();
    auto url = detailsURL(place);
    // An empty placeID comes from a suggestion that arrived without one, and is refused here
    // without a request.
    if (!url || place.placeID.empty()) {
        dispatchAfter(0, [completion] { completion(std::nullopt, "", std::string("the place cannot be looked up")); });
        return;
    }
    HttpRequest request(*url);
    request.setHeader("Accept", "application/json");
    request.setMaximumBodyLength(ReplyLimits::kJSON);
    std::weak_ptr<PlacesAutocompleteQuery> weakSelf = self<PlacesAutocompleteQuery>();
    resolveTask_ = HttpClient::shared()->send(request, [weakSelf, completion](const HttpResponse& response,
                                                                              const std::optional<HttpError>& error) {
        if (auto query = weakSelf.lock()) query->resolveTask_.reset();
        if (error) return completion(std::nullopt, "", error->description());
        if (response.statusCode() < 200 || response.statusCode() > 299)
            return completion(std::nullopt, "", "places refused: status " + std::to_string(response.statusCode()));
        auto reply = detailsFromReply(response.body());
        if (!reply) return completion(std::nullopt, "", std::string("unreadable place details"));
        // When the reader set an error, the placemark is none and the address empty.
        completion(reply->placemark, reply->address, reply->error);
    });
}

}  // namespace platform
