/*
 * Gives the root record typed access to its related records: two single ones and three
 * collections. The class keeps no pointers of its own; each accessor passes a text key to an
 * inherited helper such as toOne or addToMany. A getter and its setters meet only through that
 * key, so a misspelled one still compiles but reaches a different relation. The includes supply
 * complete types, which converting these record pointers to the base class needs.
 */
#include "data/AppData.h"

#include "data/Cache.h"
#include "data/Configuration.h"
#include "data/Location.h"
#include "data/News.h"
#include "data/Subscription.h"

// Uses new because the constructor is protected: std::make_shared would construct from outside the
// class and fail to compile.
std::shared_ptr<AppData> AppData::create() { return std::shared_ptr<AppData>(new AppData()); }

// May be null; configurationForKey tests the result before reading settings.
std::shared_ptr<Configuration> AppData::configuration() const { return toOne<Configuration>("configuration"); }
void AppData::setConfiguration(const std::shared_ptr<Configuration>& object) { setToOne("configuration", object); }

std::shared_ptr<Subscription> AppData::BasicInfo() const { return toOne<Subscription>("BasicInfo"); }
void AppData::setBasicInfo(const std::shared_ptr<Subscription>& object) { setToOne("BasicInfo", object); }

std::vector<std::shared_ptr<Location>> AppData::Content() const { return toMany<Location>("Content"); }
void AppData::addContentObject(const std::shared_ptr<Location>& object) { addToMany("Content", object); }
void AppData::removeContentObject(const std::shared_ptr<Location>& object) { removeFromMany("Content", object); }
void AppData::addContent(const std::vector<std::shared_ptr<Location>>& objects) {
    // A vector of Location pointers does not convert to a vector of base pointers, though its
    // elements do. The range constructor converts them one by one; an empty input gives an empty
    // vector.
    addToMany("Content", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void AppData::removeContent(const std::vector<std::shared_ptr<Location>>& objects) {
    removeFromMany("Content", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

// The vector is returned by value, so adding to or erasing from it leaves the relation unchanged;
// use the add and remove methods for that.
std::vector<std::shared_ptr<Cache>> AppData::ImageCache() const { return toMany<Cache>("ImageCache"); }
void AppData::addImageCacheObject(const std::shared_ptr<Cache>& object) { addToMany("ImageCache", object); }
void AppData::removeImageCacheObject(const std::shared_ptr<Cache>& object) { removeFromMany("ImageCache", object); }
void AppData::addImageCache(const std::vector<std::shared_ptr<Cache>>& objects) {
    addToMany("ImageCache", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void AppData::removeImageCache(const std::vector<std::shared_ptr<Cache>>& objects) {
    removeFromMany("ImageCache", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

std::vector<std::shared_ptr<News>> AppData::ReadedNews() const { return toMany<News>("ReadedNews"); }
void AppData::addReadedNewsObject(const std::shared_ptr<News>& object) { addToMany("ReadedNews", object); }
void AppData::removeReadedNewsObject(const std::shared_ptr<News>& object) { removeFromMany("ReadedNews", object); }
void AppData::addReadedNews(const std::vector<std::shared_ptr<News>>& objects) {
    addToMany("ReadedNews", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void AppData::removeReadedNews(const std::vector<std::shared_ptr<News>>& objects) {
    removeFromMany("ReadedNews", std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
