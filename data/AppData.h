/*
 * Declares the record from which the other stored data is reached, with single relations read and
 * set as shared pointers and collections read as vectors. Collections have no setter for the
 * whole: they change through adding or removing, one object or a vector at a time. Code starts
 * from DataStorage's cachedData, as configurationForKey does, and follows these accessors.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Forward declarations are enough for shared pointers and vectors in signatures. They also avoid
// an include cycle, since records such as Cache refer back to AppData.
class Cache;
class Configuration;
class Location;
class News;
class Subscription;

// The root record: exactly one in the store. The configuration, the content file's locations, the data cache and the
// read-news marks hang from it.
class AppData : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "AppData";
    static std::shared_ptr<AppData> create();

    std::shared_ptr<Configuration> configuration() const;
    void setConfiguration(const std::shared_ptr<Configuration>& object);
    std::shared_ptr<Subscription> BasicInfo() const;
    void setBasicInfo(const std::shared_ptr<Subscription>& object);
    std::vector<std::shared_ptr<Location>> Content() const;
    void addContentObject(const std::shared_ptr<Location>& object);
    void removeContentObject(const std::shared_ptr<Location>& object);
    void addContent(const std::vector<std::shared_ptr<Location>>& objects);
    void removeContent(const std::vector<std::shared_ptr<Location>>& objects);
    std::vector<std::shared_ptr<Cache>> ImageCache() const;
    void addImageCacheObject(const std::shared_ptr<Cache>& object);
    void removeImageCacheObject(const std::shared_ptr<Cache>& object);
    void addImageCache(const std::vector<std::shared_ptr<Cache>>& objects);
    void removeImageCache(const std::vector<std::shared_ptr<Cache>>& objects);
    std::vector<std::shared_ptr<News>> ReadedNews() const;
    void addReadedNewsObject(const std::shared_ptr<News>& object);
    void removeReadedNewsObject(const std::shared_ptr<News>& object);
    void addReadedNews(const std::vector<std::shared_ptr<News>>& objects);
    void removeReadedNews(const std::vector<std::shared_ptr<News>>& objects);

protected:
    // Protected, so outside code has to go through create and the object is held by a shared
    // pointer from the start.
    AppData() = default;
};
