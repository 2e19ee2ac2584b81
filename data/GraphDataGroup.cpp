/*
 * Reads and changes the group's links to its data points and its subscription through the generic
 * relation calls of ManagedObject, which are given the relation's name as a string.
 */
#include "data/GraphDataGroup.h"

#include "data/DataPoint.h"
#include "data/Subscription.h"

std::shared_ptr<GraphDataGroup> GraphDataGroup::create() {
    return std::shared_ptr<GraphDataGroup>(new GraphDataGroup());
}

std::vector<std::shared_ptr<DataPoint>> GraphDataGroup::dataPoints() const { return toMany<DataPoint>("dataPoints"); }
void GraphDataGroup::addDataPointsObject(const std::shared_ptr<DataPoint>& object) { addToMany("dataPoints", object); }
void GraphDataGroup::removeDataPointsObject(const std::shared_ptr<DataPoint>& object) {
    removeFromMany("dataPoints", object);
}
void GraphDataGroup::addDataPoints(const std::vector<std::shared_ptr<DataPoint>>& objects) {
    // A vector of DataPoint pointers does not convert to one of ManagedObject pointers, so the
    // range constructor converts element by element; the copies share ownership, and an empty
    // input gives an empty vector.
    addToMany("dataPoints", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void GraphDataGroup::removeDataPoints(const std::vector<std::shared_ptr<DataPoint>>& objects) {
    removeFromMany("dataPoints", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<Subscription> GraphDataGroup::subscription() const { return toOne<Subscription>("subscription"); }
void GraphDataGroup::setSubscription(const std::shared_ptr<Subscription>& object) { setToOne("subscription", object); }
