/*
 * Creates cache entries and links them to the root record through the "RelatedAppData" key.
 */
#include "data/Cache.h"

#include "data/AppData.h"

std::shared_ptr<Cache> Cache::create() { return std::shared_ptr<Cache>(new Cache()); }

std::shared_ptr<AppData> Cache::RelatedAppData() const { return toOne<AppData>("RelatedAppData"); }
void Cache::setRelatedAppData(const std::shared_ptr<AppData>& object) { setToOne("RelatedAppData", object); }
