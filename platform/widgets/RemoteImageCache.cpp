/*
 * Keeps images by key in a memory map and as files in one folder, dating both by the same clock so
 * that one age rule serves them. Storing fills memory first and then the disk; a disk hit goes
 * back into memory with its original date. A lookup that meets an expired entry removes it, while
 * cleanDisk sweeps the folder for entries nobody asks for. File errors are not passed to callers:
 * a lookup turns them into a miss.
 */
#include "platform/widgets/RemoteImageCache.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

double now() { return Clock::current()->now(); }

// The basis is a parameter so that one function can give two different hashes of the same text.
// The multiplication wraps modulo 2^64 by design. Changing either constant renames every disk
// entry, so files already written would no longer be found.
std::uint64_t fnv1a(const std::string& text, std::uint64_t basis) {
    std::uint64_t hash = basis;
    // Reading bytes as unsigned keeps values above 127 from being sign-extended into the upper
    // bits of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The clock's seconds as a file time, and back.
fs::file_time_type toFileTime(double seconds) {
    auto sys = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    return fs::file_time_type::clock::from_sys(sys);
}

double fromFileTime(fs::file_time_type time) {
    auto sys = fs::file_time_type::clock::to_sys(time);
    return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<RemoteImageCache> RemoteImageCache::shared() {
    static SharedInstance<RemoteImageCache> instance;
    return instance.get([] { return create(Paths::caches() / folderName); });
}

std::shared_ptr<RemoteImageCache> RemoteImageCache::create(std::filesystem::path folder) {
    return std::shared_ptr<RemoteImageCache>(new RemoteImageCache(std::move(folder)));
}

// The comparison is strict: at the default limit an entry 604800 seconds old still counts and one
// of 604801 does not. The limit is read at each check, so a new one also applies to entries
// already stored.
bool RemoteImageCache::isExpired(double storedAt) const { return now() - storedAt > maxCacheAge_; }

fs::path RemoteImageCache::pathForKey(const std::string& key) const {
    // Two independent 64-bit hashes: a name of hex digits only, with collisions out of practical reach.
    char name[40];
    // Zero padding fixes each half at 16 digits, so a name has 32 characters and needs 33 bytes
    // with its terminator.
    std::snprintf(name, sizeof name, "%016llx%016llx", (unsigned long long)fnv1a(key, 14695981039346656037ULL),
                  (unsigned long long)fnv1a(key, 0x84222325cbf29ce4ULL));
    return folder_ / name;
}

void RemoteImageCache::storeImage(const std::shared_ptr<Image>& image, const std::string& bytes,
                                  const std::string& key) {
    if (!image) return;
    memory_[key] = Entry{image, now()};
    if (bytes.empty()) return;
    if (!Paths::ensurePrivateFolder(folder_)) return;
    fs::path path = pathForKey(key);
    // A cache entry is replaced, not synced: the main thread does not wait for the disk, and an entry a power cut
    // leaves unreadable is dropped when next read and fetched again.
    if (!writeFileAtomically(path, bytes, 0600, WriteDurability::Replaceable)) {
        Log::error("RemoteImageCache: could not write a cache entry");
        return;
    }
    std::error_code ec;
    // Expiry compares this time with the app's clock, so the file is stamped from that clock
    // instead of keeping the time the write gave it.
    fs::last_write_time(path, toFileTime(now()), ec);
}

std::shared_ptr<Image> RemoteImageCache::imageFromMemoryCache(const std::string& key) {
    auto it = memory_.find(key);
    if (it == memory_.end()) return nullptr;
    if (isExpired(it->second.storedAt)) {
        memory_.erase(it);
        return nullptr;
    }
    return it->second.image;
}

std::shared_ptr<Image> RemoteImageCache::imageFromDiskCache(const std::string& key) {
    fs::path path = pathForKey(key);
    std::error_code ec;
    auto modified = fs::last_write_time(path, ec);
    if (ec) return nullptr;
    double storedAt = fromFileTime(modified);
    if (isExpired(storedAt)) {
        fs::remove(path, ec);
        return nullptr;
    }
    auto bytes = readFile(path);
    auto image = bytes ? Image::fromData(*bytes) : nullptr;
    if (!image) {
        fs::remove(path, ec);
        return nullptr;
    }
    // Keeping the file's date stops a reload from renewing the entry: one stored six days ago has
    // one day left in memory under a one-week limit.
    memory_[key] = Entry{image, storedAt};
    return image;
}

std::shared_ptr<Image> RemoteImageCache::imageFromCache(const std::string& key) {
    if (auto image = imageFromMemoryCache(key)) return image;
    return imageFromDiskCache(key);
}

void RemoteImageCache::removeImage(const std::string& key) {
    memory_.erase(key);
    std::error_code ec;
    fs::remove(pathForKey(key), ec);
}

void RemoteImageCache::clearDisk() {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(folder_, ec)) fs::remove(entry.path(), ec);
}

void RemoteImageCache::cleanDisk() {
    std::error_code ec;
    // Paths are collected first because deleting files during the walk could affect what the
    // iterator still returns.
    std::vector<fs::path> old;
    for (auto& entry : fs::directory_iterator(folder_, ec)) {
        std::error_code timeError;
        auto modified = entry.last_write_time(timeError);
        // A file whose time cannot be read is removed like an old one.
        if (timeError || isExpired(fromFileTime(modified))) old.push_back(entry.path());
    }
    for (auto& path : old) fs::remove(path, ec);
}

size_t RemoteImageCache::diskCount() const {
    std::error_code ec;
    size_t count = 0;
    for (auto it = fs::directory_iterator(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++count;
    return count;
}

}  // namespace platform
