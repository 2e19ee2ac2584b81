#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

namespace platform {

// The remote-image loader's cache: decoded images in memory and their downloaded bytes on disk, both kept at most
// `maxCacheAge` seconds of clock time from when they were stored. An older entry counts as absent (and is
// dropped), so the loader fetches it again. Disk entries live in the data home's caches folder under
// "RemoteImages", each in a file named by a hash of its address (outside text never becomes a path); the file's
// modification time is the time it was stored. Main thread only.
class RemoteImageCache : public Object {
public:
    static constexpr double defaultMaxCacheAge = 60 * 60 * 24 * 7;  // one week
    static constexpr const char* folderName = "RemoteImages";

    static std::shared_ptr<RemoteImageCache> shared();
    // A cache over `folder` (created when first written).
    static std::shared_ptr<RemoteImageCache> create(std::filesystem::path folder);

    double maxCacheAge() const { return maxCacheAge_; }
    void setMaxCacheAge(double seconds) { maxCacheAge_ = seconds; }
    const std::filesystem::path& folder() const { return folder_; }

    // Stores the image in memory and, when `bytes` are given, on disk.
    void storeImage(const std::shared_ptr<Image>& image, const std::string& bytes, const std::string& key);
    std::shared_ptr<Image> imageFromMemoryCache(const std::string& key);
    // Reads and decodes the disk entry (and keeps the image in memory); none when absent, too old or unreadable.
    std::shared_ptr<Image> imageFromDiskCache(const std::string& key);
    // Memory first, then disk.
    std::shared_ptr<Image> imageFromCache(const std::string& key);
    void removeImage(const std::string& key);

    void clearMemory() { memory_.clear(); }
    void clearDisk();
    // Removes the disk entries older than the maximum age.
    void cleanDisk();
    size_t diskCount() const;

    // The file of a key's disk entry.
    std::filesystem::path pathForKey(const std::string& key) const;

protected:
    explicit RemoteImageCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

private:
    struct Entry {
        std::shared_ptr<Image> image;
        double storedAt;
    };
    bool isExpired(double storedAt) const;

    std::filesystem::path folder_;
    double maxCacheAge_ = defaultMaxCacheAge;
    std::map<std::string, Entry> memory_;
};

}  // namespace platform
