#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class ManagedObject;

// A set of objects by address, kept in one block (open addressing, linear probing): adding or removing a member
// allocates nothing beyond the block, which only grows. A relationship's members and a deletion's objects are
// kept in it, where a node-based set would allocate and free one node per member.
class ObjectSet {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t count(const ManagedObject* object) const { return object && find(object) != kNone ? 1 : 0; }
    // Room for `n` members without growing.
    void reserve(std::size_t n) {
        std::size_t wanted = kMinimumCapacity;
        while (wanted < n * 2) wanted *= 2;
        if (wanted > slots_.size()) rehash(wanted);
    }
    // False when the object was there already (or is null).
    bool insert(const ManagedObject* object) {
        if (!object) return false;
        if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? kMinimumCapacity : slots_.size() * 2);
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(object);; i = (i + 1) & mask) {
            if (slots_[i] == object) return false;
            if (!slots_[i]) {
                slots_[i] = object;
                ++size_;
                return true;
            }
        }
    }
    // False when the object was not there.
    bool erase(const ManagedObject* object) {
        if (!object) return false;
        std::size_t hole = find(object);
        if (hole == kNone) return false;
        // Later members of the same run move back into the hole when their home allows it, so that every member
        // stays reachable from its home without markers of removed ones.
        std::size_t mask = slots_.size() - 1;
        slots_[hole] = nullptr;
        for (std::size_t i = (hole + 1) & mask; slots_[i]; i = (i + 1) & mask) {
            std::size_t h = home(slots_[i]);
            bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
            if (stays) continue;
            slots_[hole] = slots_[i];
            slots_[i] = nullptr;
            hole = i;
        }
        --size_;
        return true;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMinimumCapacity = 8;

    std::size_t home(const ManagedObject* object) const {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::size_t find(const ManagedObject* object) const {
        if (slots_.empty()) return kNone;
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = home(object); slots_[i]; i = (i + 1) & mask)
            if (slots_[i] == object) return i;
        return kNone;
    }
    void rehash(std::size_t capacity) {
        std::vector<const ManagedObject*> old(capacity, nullptr);
        old.swap(slots_);
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2) --shift_;
        size_ = 0;
        for (auto o : old)
            if (o) insert(o);
    }

    std::vector<const ManagedObject*> slots_;  // a power of two long, at most half full; null: empty
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace platform
