#pragma once
// The member table of a dictionary Value: the members in the order they were added (as they arrived, as they are
// written), with an index by key beside them once there are more than a few, so that a look-up or an insert costs
// the same in a dictionary of ten thousand members as in one of ten. Small dictionaries are searched in order and
// carry nothing but an empty pointer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

namespace valuemap {

// Open addressing over the members' positions: a slot holds position + 1 (0: empty). Kept at most half full, so
// that it takes 8 to 16 bytes a member.
struct KeyIndex {
    std::vector<std::uint32_t> slots;  // a power of two in size
    std::size_t count = 0;             // the members indexed: positions [0, count)

    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
};

}  // namespace valuemap

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class ValueMap : public std::vector<std::pair<const Key, T>, Allocator> {
public:
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<std::pair<const Key, T>, Allocator>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    // Keys are looked up as texts: anything a std::string_view is made from.
    template <class K>
    using IfKey = std::enable_if_t<std::is_convertible_v<const K&, std::string_view>, int>;

    // Up to this many members a look-up reads the members in order; above it the index answers.
    static constexpr size_type kIndexedAbove = 8;

    ValueMap() noexcept : Container{} {}
    explicit ValueMap(const Allocator& allocator) noexcept : Container{allocator} {}
    template <class It>
    ValueMap(It first, It last, const Allocator& allocator = Allocator()) : Container{first, last, allocator} {
        reindex();
    }
    ValueMap(std::initializer_list<value_type> init, const Allocator& allocator = Allocator())
        : Container{init, allocator} {
        reindex();
    }
    ValueMap(const ValueMap& other)
        : Container(other), index_(other.index_ ? std::make_unique<valuemap::KeyIndex>(*other.index_) : nullptr) {}
    ValueMap(ValueMap&& other) noexcept : Container(std::move(other)), index_(std::move(other.index_)) {}
    ValueMap& operator=(const ValueMap& other) {
        if (this != &other) {
            ValueMap copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ValueMap& operator=(ValueMap&& other) noexcept {
        Container::operator=(std::move(other));
        index_ = std::move(other.index_);
        return *this;
    }
    ~ValueMap() = default;

    void swap(ValueMap& other) noexcept {
        Container::swap(other);
        index_.swap(other.index_);
    }

    // MARK: look-up

    template <class K, IfKey<std::decay_t<K>> = 0>
    iterator find(const K& key) {
        return this->begin() + static_cast<std::ptrdiff_t>(positionOf(std::string_view(key)));
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    const_iterator find(const K& key) const {
        return this->begin() + static_cast<std::ptrdiff_t>(positionOf(std::string_view(key)));
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    size_type count(const K& key) const {
        return positionOf(std::string_view(key)) < this->size() ? 1 : 0;
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    T& at(const K& key) {
        auto it = find(key);
        if (it == this->end()) throw std::out_of_range("key not found");
        return it->second;
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    const T& at(const K& key) const {
        auto it = find(key);
        if (it == this->end()) throw std::out_of_range("key not found");
        return it->second;
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    T& operator[](K&& key) {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    template <class K, IfKey<std::decay_t<K>> = 0>
    const T& operator[](const K& key) const {
        return at(key);
    }

    // MARK: adding (a key present keeps its member and place)

    template <class K, IfKey<std::decay_t<K>> = 0>
    std::pair<iterator, bool> emplace(K&& key, T&& value) {
        size_type position = positionOf(std::string_view(key));
        if (position < this->size()) return {this->begin() + static_cast<std::ptrdiff_t>(position), false};
        append(std::forward<K>(key), std::forward<T>(value));
        return {std::prev(this->end()), true};
    }
    std::pair<iterator, bool> insert(value_type&& member) { return emplace(member.first, std::move(member.second)); }
    std::pair<iterator, bool> insert(const value_type& member) {
        size_type position = positionOf(std::string_view(member.first));
        if (position < this->size()) return {this->begin() + static_cast<std::ptrdiff_t>(position), false};
        append(member);
        return {std::prev(this->end()), true};
    }
    template <class InputIt, class = std::enable_if_t<std::is_convertible_v<
                                 typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last) {
        for (auto it = first; it != last; ++it) insert(*it);
    }

    // Appends without looking for the key (a builder that knows its keys are new). A key met again is still
    // found at its first place.
    template <class... Args>
    value_type& emplace_back(Args&&... args) {
        append(std::forward<Args>(args)...);
        return this->back();
    }
    void push_back(const value_type& member) { append(member); }
    void push_back(value_type&& member) { append(std::move(member)); }
    void reserve(size_type capacity) {
        if (capacity > this->capacity()) moveTo(capacity);
    }

    // MARK: removing

    template <class K, IfKey<K> = 0>
    size_type erase(const K& key) {
        size_type position = positionOf(std::string_view(key));
        if (position >= this->size()) return 0;
        erase(this->begin() + static_cast<std::ptrdiff_t>(position));
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(iterator first, iterator last) {
        if (first == last) return first;
        const auto removed = std::distance(first, last);
        const auto offset = std::distance(this->begin(), first);
        // The keys are const: the members after the gap are made again in place, one step forward.
        for (auto it = first; std::next(it, removed) != this->end(); ++it) {
            it->~value_type();
            new (&*it) value_type{std::move(*std::next(it, removed))};
        }
        for (auto i = removed; i > 0; --i) Container::pop_back();
        reindex();
        return this->begin() + offset;
    }
    void pop_back() {
        Container::pop_back();
        reindex();
    }
    using Container::operator[];
    void clear() noexcept {
        Container::clear();
        index_.reset();
    }

private:
    // Changes that would move members behind the index's back.
    using Container::assign;
    using Container::resize;
    // Growth goes through moveTo: the vector's own would copy every member (a pair with a const key has no
    // move that cannot throw, so the vector keeps its old members whole until the new ones are made).
    using Container::shrink_to_fit;

    // Adds a member at the end, made from `args`, and indexes it.
    template <class... Args>
    void append(Args&&... args) {
        if (this->size() < this->capacity()) {
            Container::emplace_back(std::forward<Args>(args)...);
        } else {
            // Made before the members move: `args` may name one of them.
            value_type added(std::forward<Args>(args)...);
            moveTo(this->empty() ? 1 : 2 * this->size(), &added);
        }
        appended();
    }

    // Moves the members to new room for `capacity` of them (and `added` after them): each key is copied, each value
    // moved. Should a key's copy fail, the values go back where they were and nothing has changed.
    void moveTo(size_type capacity, value_type* added = nullptr) {
        static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>);
        Container grown(this->get_allocator());
        grown.reserve(capacity);
        auto& members = static_cast<Container&>(*this);
        size_type moved = 0;
        try {
            for (; moved < members.size(); ++moved)
                grown.emplace_back(std::piecewise_construct, std::forward_as_tuple(members[moved].first),
                                   std::forward_as_tuple(std::move(members[moved].second)));
            if (added)
                grown.emplace_back(std::piecewise_construct, std::forward_as_tuple(added->first),
                                   std::forward_as_tuple(std::move(added->second)));
        } catch (...) {
            for (size_type i = 0; i < moved; ++i) members[i].second = std::move(grown[i].second);
            throw;
        }
        Container::swap(grown);
    }

    static bool sameKey(const Key& a, std::string_view b) { return std::string_view(a) == b; }

    // The position of `key`, or size() when absent.
    size_type positionOf(std::string_view key) const {
        const size_type n = this->size();
        if (!index_ || index_->count != n) {
            for (size_type i = 0; i < n; ++i)
                if (sameKey(Container::operator[](i).first, key)) return i;
            return n;
        }
        const auto& slots = index_->slots;
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = valuemap::KeyIndex::hashOf(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots[i];
            if (slot == 0) return n;
            if (sameKey(Container::operator[](slot - 1).first, key)) return slot - 1;
        }
    }

    // Puts the member at `position` into the index unless its key is there already (the first one wins).
    static void place(valuemap::KeyIndex& index, const Container& members, size_type position) {
        std::string_view key(members[position].first);
        const std::size_t mask = index.slots.size() - 1;
        for (std::size_t i = valuemap::KeyIndex::hashOf(key) & mask;; i = (i + 1) & mask) {
            std::uint32_t& slot = index.slots[i];
            if (slot == 0) {
                slot = static_cast<std::uint32_t>(position + 1);
                return;
            }
            if (sameKey(members[slot - 1].first, key)) return;
        }
    }

    void reindex() {
        const size_type n = this->size();
        if (n <= kIndexedAbove) {
            index_.reset();
            return;
        }
        std::size_t capacity = 32;
        while (capacity < 2 * n) capacity *= 2;
        if (!index_) index_ = std::make_unique<valuemap::KeyIndex>();
        index_->slots.assign(capacity, 0);
        for (size_type i = 0; i < n; ++i) place(*index_, *this, i);
        index_->count = n;
    }

    // After one member was added at the end.
    void appended() {
        const size_type n = this->size();
        if (n <= kIndexedAbove) return;
        if (!index_ || index_->count + 1 != n || 2 * n > index_->slots.size()) return reindex();
        place(*index_, *this, n - 1);
        index_->count = n;
    }

    std::unique_ptr<valuemap::KeyIndex> index_;
};

}  // namespace platform
