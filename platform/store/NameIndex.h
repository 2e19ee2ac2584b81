#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// A name's hash for tables of a few dozen names that differ in their length or in a few characters: its length, its
// first and last characters and two between them, mixed so that the high bits vary. The
// table's names are the program's own; a name looked up may come from anywhere.
inline std::uint64_t shortNameHash(std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return 0;
    auto at = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])); };
    return (n | at(0) << 8 | at(n - 1) << 16 | at(n / 2) << 24 | at(n / 4) << 32) * 0x9E3779B97F4A7C15ull;
}

// Named items of a model (an entity's properties, a model's entities) by name. Record classes look a property up
// by its name at every read and write, so the look-up is a few instructions: open addressing over a table kept at
// most a quarter full, the slot found by shortNameHash (the names of one entity nearly always differ there), each
// probe comparing the whole name. Items are only added, and outlive the index.
template <class T>
class NameIndex {
public:
    // False when the name is there already.
    bool emplace(std::string_view name, const T* item) {
        if (find(name)) return false;
        if ((count_ + 1) * 4 > slots_.size()) grow();
        place(name, item);
        ++count_;
        return true;
    }
    const T* find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = slotOf(name);; i = (i + 1) & mask) {
            const T* item = slots_[i];
            if (!item) return nullptr;
            if (nameOf(item) == name) return item;
        }
    }
    std::size_t count(std::string_view name) const { return find(name) ? 1 : 0; }

private:
    static std::string_view nameOf(const T* item) {
        if constexpr (std::is_member_function_pointer_v<decltype(&T::name)>) return item->name();
        else
            return item->name;
    }
    std::size_t slotOf(std::string_view name) const { return static_cast<std::size_t>(shortNameHash(name) >> shift_); }
    void place(std::string_view name, const T* item) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slotOf(name);
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = item;
    }
    void grow() {
        std::vector<const T*> old = std::move(slots_);
        const std::size_t size = old.empty() ? 16 : old.size() * 2;
        slots_.assign(size, nullptr);
        shift_ = 64;
        for (std::size_t s = size; s > 1; s >>= 1) --shift_;
        for (const T* item : old)
            if (item) place(nameOf(item), item);
    }

    std::vector<const T*> slots_;  // a power of two in size
    std::size_t count_ = 0;
    int shift_ = 64;  // 64 - log2(slots_.size())
};

}  // namespace platform
