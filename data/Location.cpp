/*
 * Implements a location's links and its application data on the managed object's generic to-one
 * and to-many calls, each addressed by relationship name.
 */
#include "data/Location.h"

#include "data/AppData.h"
#include "data/Link.h"

// std::make_shared cannot reach the protected constructor, hence the direct new.
std::shared_ptr<Location> Location::create() { return std::shared_ptr<Location>(new Location()); }

std::vector<std::shared_ptr<Link>> Location::Links() const { return toMany<Link>("Links"); }
void Location::addLinksObject(const std::shared_ptr<Link>& object) { addToMany("Links", object); }
void Location::removeLinksObject(const std::shared_ptr<Link>& object) { removeFromMany("Links", object); }
void Location::addLinks(const std::vector<std::shared_ptr<Link>>& objects) {
    // Vectors of different pointer types do not convert into each other, so the list is copied
    // into one of base pointers.
    addToMany("Links", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void Location::removeLinks(const std::vector<std::shared_ptr<Link>>& objects) {
    removeFromMany("Links", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::shared_ptr<AppData> Location::RelatedAppData() const { return toOne<AppData>("RelatedAppData"); }
void Location::setRelatedAppData(const std::shared_ptr<AppData>& object) { setToOne("RelatedAppData", object); }
