/*
 * Keeps settings in two in-memory dictionaries and saves the application one to its property list.
 * Reads go through objectForKey, which copies the value out under mutex_, so the typed getters
 * convert their own copy without a lock. A write changes application_ under the lock, marks it
 * dirty and takes a new stamp; changed() then queues one hand-off to FileWriter and posts the
 * notification. mutex_ is not recursive, so it must be released before changed() or synchronize()
 * is called.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileWriter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"

namespace platform {

namespace {

// Makes the protected constructor reachable for make_shared.
struct UserDefaultsMaker : UserDefaults {
    explicit UserDefaultsMaker(std::filesystem::path file) : UserDefaults(std::move(file)) {}
};

// Stamps are drawn from one counter for every instance, so that two instances never share one.
std::uint64_t nextStamp() {
    static std::atomic<std::uint64_t> counter{0};
    // Only uniqueness matters, so relaxed order is enough. The first stamp is 1, which keeps it
    // apart from the initial 0 of stamp_.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    stamp_.store(nextStamp(), std::memory_order_release);
    auto result = PropertyList::readDictionary(file_);
    if (result.value) application_ = std::move(*result.value);
    else if (result.error != PropertyList::Error::Missing)
        Log::error("UserDefaults: " + file_.filename().string() + " is " + PropertyList::describe(result.error) +
                   "; starting empty");
}

// The queued hand-off cannot do this job: its weak pointer no longer locks once destruction has
// begun.
UserDefaults::~UserDefaults() { synchronize(); }

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    static SharedInstance<UserDefaults> instance;
    return instance.get([] { return create(Paths::preferences() / kFileName); });
}

std::shared_ptr<UserDefaults> UserDefaults::create(std::filesystem::path file) {
    return std::make_shared<UserDefaultsMaker>(std::move(file));
}

void UserDefaults::registerDefaults(const Value& dictionary) {
    if (!dictionary.is_object()) return;
    std::lock_guard lock(mutex_);
    // Merges key by key, so earlier registrations of other keys stay. dirty_ is untouched because
    // this domain is not saved.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) registration_[it.key()] = it.value();
    stampLocked();
}

void UserDefaults::stampLocked() { stamp_.store(nextStamp(), std::memory_order_release); }

// The pointer leads into one of the domains and is good only while mutex_ is held.
const Value* UserDefaults::find(const std::string& key) const {
    if (auto value = values::find(application_, key)) return value;
    return values::find(registration_, key);
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto value = find(key);
    if (!value || value->is_null()) return std::nullopt;
    return *value;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    return values::textOf(*value);
}

long long UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (value->is_string()) return text::integerValue(value->get_ref<const std::string&>());
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // Wrapped in a dictionary to reuse the range checks of values::integer: 3.9 gives 3, while
    // 1e19 does not fit and gives 0.
    Value holder = {{"v", *value}};
    return values::integer(holder, "v").value_or(0);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (value->is_string()) return text::doubleValue(value->get_ref<const std::string&>());
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    return value->is_number() ? value->get<double>() : 0;
}

float UserDefaults::floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    // Texts and numbers differ for fractions: the number 0.5 is true, but the text "0.5" is false,
    // because boolValue skips the zero and stops at the point.
    if (value->is_string()) return text::boolValue(value->get_ref<const std::string&>());
    if (value->is_boolean()) return value->get<bool>();
    return value->is_number() && value->get<double>() != 0;
}

std::optional<Value> UserDefaults::dictionaryForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<Value> UserDefaults::arrayForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
    auto list = arrayForKey(key);
    if (!list) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& element : *list) {
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<std::vector<std::uint8_t>> UserDefaults::dataForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value || !value->is_binary()) return std::nullopt;
    return std::vector<std::uint8_t>(value->get_binary().begin(), value->get_binary().end());
}

void UserDefaults::setObject(const std::string& key, Value value) {
    if (value.is_null()) {
        removeObjectForKey(key);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        auto& slot = application_[key];
        // A new key starts as null in slot and so differs from value. Setting an equal value
        // causes no write and no new stamp, but changed() still notifies.
        if (slot != value) {
            slot = std::move(value);
            dirty_ = true;
            stampLocked();
        }
    }
    changed();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        // An absent key ends here without a notification. After an erase, a registered value for
        // the key shows through again.
        if (!application_.contains(key)) return;
        application_.erase(key);
        dirty_ = true;
        stampLocked();
    }
    changed();
}

// True means nothing is left to hand over, not that the file is written. Running under mutex_
// keeps the writer's input in the order of the changes.
bool UserDefaults::handOffLocked() {
    if (!dirty_) return true;
    auto bytes = PropertyList::serialize(application_, PropertyList::Format::XML);
    // On failure dirty_ stays set, so a later hand-off tries again.
    if (!bytes) {
        Log::error("UserDefaults: could not serialise " + file_.filename().string());
        return false;
    }
    FileWriter::shared().write(file_, std::move(*bytes), 0600);
    dirty_ = false;
    return true;
}

void UserDefaults::changed() {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        // Three values set in one turn queue one task: the first sets handOffScheduled_, and the
        // others find it set.
        if (dirty_ && !handOffScheduled_) schedule = handOffScheduled_ = true;
    }
    if (schedule) {
        // The changes of this turn go to the file together, once the turn's work is done.
        std::weak_ptr<UserDefaults> weak = self<UserDefaults>();
        dispatchMain([weak] {
            auto defaults = weak.lock();
            if (!defaults) return;
            // Declared after defaults, so the mutex is released before that reference goes. Were
            // it the last one, the destructor would lock the same mutex in synchronize().
            std::lock_guard lock(defaults->mutex_);
            defaults->handOffScheduled_ = false;
            defaults->handOffLocked();
        });
    }
    NotificationCenter::defaultCenter().post(kDidChangeNotification, self<Object>());
}

bool UserDefaults::synchronize() {
    bool handedOff;
    {
        std::lock_guard lock(mutex_);
        handedOff = handOffLocked();
    }
    // Flushed without mutex_, so that other threads are not held up by the disk.
    if (FileWriter::shared().flush(file_)) return handedOff;
    // The last write failed (a folder not writable, a full disk): try once more with the current domain.
    {
        std::lock_guard lock(mutex_);
        // A hand-off clears dirty_ before the outcome of the write is known; unless it is set
        // again, handOffLocked returns at once without writing.
        dirty_ = true;
        if (!handOffLocked()) return false;
    }
    return FileWriter::shared().flush(file_);
}

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    Value merged = registration_;
    for (auto it = application_.begin(); it != application_.end(); ++it) merged[it.key()] = it.value();
    return merged;
}

Value UserDefaults::persistentDomain() const {
    std::lock_guard lock(mutex_);
    return application_;
}

}  // namespace platform
