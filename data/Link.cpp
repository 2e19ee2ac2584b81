/*
 * Creates link records and ties each to its location through the single relation
 * "RelatedLocation".
 */
#include "data/Link.h"

#include "data/Location.h"

std::shared_ptr<Link> Link::create() { return std::shared_ptr<Link>(new Link()); }

std::shared_ptr<Location> Link::RelatedLocation() const { return toOne<Location>("RelatedLocation"); }
void Link::setRelatedLocation(const std::shared_ptr<Location>& object) { setToOne("RelatedLocation", object); }
