/*
 * Creates read marks and ties each to its application data through a to-one relationship kept by
 * name.
 */
#include "data/News.h"

#include "data/AppData.h"

std::shared_ptr<News> News::create() { return std::shared_ptr<News>(new News()); }

std::shared_ptr<AppData> News::RelatedAppData() const { return toOne<AppData>("RelatedAppData"); }
void News::setRelatedAppData(const std::shared_ptr<AppData>& object) { setToOne("RelatedAppData", object); }
