/*
 * Holds one record of the device's location state for the whole process, which all manager objects
 * and static methods share. Setters that post store the new value first, so an observer reading it
 * back sees the change; they post even when the value is the same.
 */
#include "platform/services/LocationManager.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedInstance.h"

namespace platform {

namespace {

struct LocationState {
    bool enabled = true;
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    AuthorizationStatus answer = AuthorizationStatus::AuthorizedWhenInUse;
    int requests = 0;
    std::optional<Coordinate> location;
};

LocationState& locationState() {
    static SharedInstance<LocationState> shared;
    return *shared.get([] { return std::make_shared<LocationState>(); });
}

void postChange() { NotificationCenter::defaultCenter().post(LocationManager::kDidChangeNotification); }

}  // namespace

void LocationManager::requestWhenInUseAuthorization() {
    auto& s = locationState();
    // Counts every request, including those made after the status is settled.
    ++s.requests;
    if (s.status != AuthorizationStatus::NotDetermined) return;
    // Applied within the call itself. With NotDetermined as the answer, the status stays open and
    // the next request asks again.
    s.status = s.answer;
    postChange();
}

bool LocationManager::locationServicesEnabled() { return locationState().enabled; }

void LocationManager::setLocationServicesEnabled(bool enabled) {
    locationState().enabled = enabled;
    postChange();
}

AuthorizationStatus LocationManager::authorizationStatus() { return locationState().status; }

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    locationState().status = status;
    postChange();
}

// Posts nothing, since the status does not change until a request takes this answer.
void LocationManager::setAuthorizationAnswer(AuthorizationStatus answer) { locationState().answer = answer; }

int LocationManager::authorizationRequestCount() { return locationState().requests; }

std::optional<Coordinate> LocationManager::deviceLocation() { return locationState().location; }

void LocationManager::setDeviceLocation(std::optional<Coordinate> location) {
    locationState().location = location;
    postChange();
}

// Says nothing about a position being known: deviceLocation() can still be none.
bool LocationManager::canLocate() {
    auto status = authorizationStatus();
    return locationServicesEnabled() &&
           (status == AuthorizationStatus::Authorized || status == AuthorizationStatus::AuthorizedWhenInUse);
}

}  // namespace platform
