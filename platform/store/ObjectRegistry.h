#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class ManagedObject;

// A context's objects by key (a record's key, or a new object's temporary key), holding them. Kept in one block
// (open addressing, linear probing, at most half full) so that registering an object allocates nothing beyond the
// block, which only grows; a node-based map would allocate one node per object.
class ObjectRegistry {
public:
    struct Key {
        std::int64_t key = 0;
        bool temporary = false;
        bool operator==(const Key& other) const { return key == other.key && temporary == other.temporary; }
    };
    struct Entry {
        Key key;
        std::shared_ptr<ManagedObject> object;  // null: an empty place
    };

    std::size_t size() const { return size_; }
    // The object under `key`, or none.
    ManagedObject* find(const Key& key) const {
        auto at = place(key);
        return at == kNone ? nullptr : entries_[at].object.get();
    }
    // Puts `object` under `key`, in place of any object there.
    void assign(const Key& key, std::shared_ptr<ManagedObject> object) {
        if (!object) return;
        if ((size_ + 1) * 2 > entries_.size()) rehash(entries_.empty() ? kMinimumCapacity : entries_.size() * 2);
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key);; i = (i + 1) & mask) {
            auto& e = entries_[i];
            if (!e.object) {
                e.key = key;
                e.object = std::move(object);
                ++size_;
                return;
            }
            if (e.key == key) {
                e.object = std::move(object);
                return;
            }
        }
    }
    // Takes the object under `key` out when it is `object`; its reference, or none.
    std::shared_ptr<ManagedObject> take(const Key& key, const ManagedObject* object) {
        auto hole = place(key);
        if (hole == kNone || entries_[hole].object.get() != object) return nullptr;
        auto taken = std::move(entries_[hole].object);
        // Later entries of the same run move back into the hole when their home allows it, so that every entry
        // stays reachable from its home without markers of removed ones.
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = (hole + 1) & mask; entries_[i].object; i = (i + 1) & mask) {
            std::size_t h = home(entries_[i].key);
            bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
            if (stays) continue;
            entries_[hole] = std::move(entries_[i]);
            hole = i;
        }
        --size_;
        return taken;
    }
    // Every object, in no order.
    template <class F>
    void forEach(F&& f) const {
        for (auto& e : entries_)
            if (e.object) f(e.object);
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMinimumCapacity = 64;

    std::size_t home(const Key& key) const {
        auto bits = static_cast<std::uint64_t>(key.key) * 2 + (key.temporary ? 1 : 0);
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::size_t place(const Key& key) const {
        if (entries_.empty()) return kNone;
        const std::size_t mask = entries_.size() - 1;
        for (std::size_t i = home(key); entries_[i].object; i = (i + 1) & mask)
            if (entries_[i].key == key) return i;
        return kNone;
    }
    void rehash(std::size_t capacity) {
        std::vector<Entry> old(capacity);
        old.swap(entries_);
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
        size_ = 0;
        for (auto& e : old)
            if (e.object) assign(e.key, std::move(e.object));
    }

    std::vector<Entry> entries_;  // a power of two long, at most half full
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace platform
