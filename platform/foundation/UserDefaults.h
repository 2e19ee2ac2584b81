#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

// The user-defaults store: the application domain, persisted as a property list in the data home's
// preferences folder, laid over the registration domain (registerDefaults, kept in memory only).
//
// Typed reads follow the platform's conversions:
//   stringForKey   a text as is, a number or bool as its text ("42", "3.5", "1"); absent otherwise;
//   integerForKey  a number truncated, a text through text::integerValue (" 12abc" -> 12), a bool as 1/0; else 0;
//   double/float   likewise through text::doubleValue;
//   boolForKey     a bool, a number other than 0, a text through text::boolValue ("YES", "true", "1"); else false.
// objectForKey answers absent for a missing key. The file is written when the domain has changed: the changes of
// one run-loop turn are handed, as one property list, to the background FileWriter at the end of the turn, which
// replaces the file atomically (mode 0600). synchronize() writes what is pending now, waits for it and answers
// whether the file is up to date; the instance does so when it goes away.
// Setting a null value removes the key. Data values are Value binaries (see PropertyList).
class UserDefaults : public Object {
public:
    static constexpr const char* kFileName = "UserDefaults.plist";
    static constexpr const char* kDidChangeNotification = "NSUserDefaultsDidChangeNotification";

    // The shared instance, over Paths::preferences()/kFileName; reset with the other shared instances.
    static std::shared_ptr<UserDefaults> standard();
    // An instance over the given file (read at once; a missing or malformed file gives an empty domain).
    static std::shared_ptr<UserDefaults> create(std::filesystem::path file);

    void registerDefaults(const Value& dictionary);

    std::optional<Value> objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    long long integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    std::optional<Value> dictionaryForKey(const std::string& key) const;
    std::optional<Value> arrayForKey(const std::string& key) const;
    // A list whose elements are all texts.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> dataForKey(const std::string& key) const;

    void setObject(const std::string& key, Value value);
    void setString(const std::string& key, const std::string& value) { setObject(key, value); }
    void setInteger(const std::string& key, long long value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void setFloat(const std::string& key, float value) { setObject(key, static_cast<double>(value)); }
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
        setObject(key, Value::binary(bytes));
    }
    void removeObjectForKey(const std::string& key);

    bool synchronize();

    // A stamp of what this instance answers: it moves on with every change of either domain (a value set,
    // removed or registered) and is never shared by two instances. A reader may keep what it read beside the
    // stamp it read first, and read again once the stamp differs. Any thread.
    std::uint64_t changeStamp() const { return stamp_.load(std::memory_order_acquire); }

    // Both domains merged, application values winning.
    Value dictionaryRepresentation() const;
    // The application domain alone, as persisted.
    Value persistentDomain() const;
    const std::filesystem::path& file() const { return file_; }

    ~UserDefaults() override;

protected:
    explicit UserDefaults(std::filesystem::path file);

private:
    const Value* find(const std::string& key) const;  // under mutex_
    void changed();                                   // schedules the write and notifies; called without mutex_
    bool handOffLocked();                             // gives a changed domain to the writer
    void stampLocked();                               // a new stamp, after a change under mutex_

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    Value application_ = Value::object();
    Value registration_ = Value::object();
    bool dirty_ = false;
    bool handOffScheduled_ = false;
    std::atomic<std::uint64_t> stamp_{0};
};

}  // namespace platform
