/*
 * Hands out temporary keys, converts identifiers to and from their URI text, and keeps one
 * process-wide copy of each store identifier. Because every ObjectID points at such a copy,
 * equality can compare pointers instead of text.
 */
#include "platform/store/ObjectID.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <unordered_set>

namespace platform {

namespace {
constexpr std::string_view kScheme = "x-store://";
}

const std::string* ObjectID::interned(const std::string& storeIdentifier) {
    static const std::string* const empty = new std::string;
    if (storeIdentifier.empty()) return empty;
    // Identifiers come store by store: the last one found answers most look-ups without the lock.
    thread_local const std::string* last = nullptr;
    if (last && *last == storeIdentifier) return last;
    static std::mutex mutex;
    // Nothing is erased and a rehash leaves the elements where they are, so a pointer handed out
    // stays valid.
    static auto* const identifiers = new std::unordered_set<std::string>;
    std::lock_guard<std::mutex> lock(mutex);
    last = &*identifiers->insert(storeIdentifier).first;
    return last;
}

ObjectID ObjectID::makeTemporary(const std::string& entityName) {
    static std::atomic<std::int64_t> counter{0};
    return ObjectID(entityName, ++counter, true);
}

std::string ObjectID::uriRepresentation() const {
    return std::string(kScheme) + *storeIdentifier_ + "/" + entityName_ + "/" + (temporary_ ? "t" : "p") +
           std::to_string(key_);
}

ObjectID ObjectID::fromURIRepresentation(const std::string& uri) {
    std::string_view text(uri);
    if (text.substr(0, kScheme.size()) != kScheme) return {};
    text.remove_prefix(kScheme.size());
    auto slash = text.find('/');
    auto last = text.rfind('/');
    // For "A/Note/p7" the slashes are at 1 and 6, and 6 + 2 fits the 9 characters.
    if (slash == std::string_view::npos || last == slash || last + 2 > text.size()) return {};
    std::string store(text.substr(0, slash));
    std::string entity(text.substr(slash + 1, last - slash - 1));
    char kind = text[last + 1];
    auto digits = text.substr(last + 2);
    std::int64_t key = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    // The number must fill the rest of the text: "p7x", a bare "p" and a key too large for 64 bits
    // are all refused.
    if (ec != std::errc() || end != digits.data() + digits.size() || entity.empty() || (kind != 'p' && kind != 't'))
        return {};
    // A temporary identifier drops the store text, so it compares equal to the one makeTemporary
    // built.
    return ObjectID(entity, key, kind == 't', kind == 't' ? "" : store);
}

}  // namespace platform
