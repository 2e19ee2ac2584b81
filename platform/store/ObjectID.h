#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Identifies one record: its entity and a key. A new object has a temporary identifier until its first
// successful save gives it the store's permanent one (the record's key in the file, unique across the store).
class ObjectID {
public:
    ObjectID() = default;
    ObjectID(std::string entityName, std::int64_t key, bool temporary, const std::string& storeIdentifier = {})
        : entityName_(std::move(entityName)),
          storeIdentifier_(interned(storeIdentifier)),
          key_(key),
          temporary_(temporary) {}

    // A fresh temporary identifier for a new object of `entityName`.
    static ObjectID makeTemporary(const std::string& entityName);
    // Reads back a permanent uriRepresentation(); an empty identifier when the text is not one.
    static ObjectID fromURIRepresentation(const std::string& uri);

    bool isValid() const { return !entityName_.empty(); }
    bool isTemporaryID() const { return temporary_; }
    const std::string& entityName() const { return entityName_; }
    const std::string& storeIdentifier() const { return *storeIdentifier_; }
    std::int64_t key() const { return key_; }

    // "x-store://<store>/<Entity>/p<key>" (permanent) or "x-store:///<Entity>/t<key>" (temporary).
    std::string uriRepresentation() const;

    bool operator==(const ObjectID& other) const {
        return key_ == other.key_ && temporary_ == other.temporary_ && storeIdentifier_ == other.storeIdentifier_ &&
               entityName_ == other.entityName_;
    }

private:
    // The one copy of a store identifier that every identifier of the store points at (a process opens few
    // stores; the copies live as long as the process).
    static const std::string* interned(const std::string& storeIdentifier);

    std::string entityName_;
    const std::string* storeIdentifier_ = interned({});
    std::int64_t key_ = 0;
    bool temporary_ = false;
};

struct ObjectIDHash {
    std::size_t operator()(const ObjectID& id) const {
        return std::hash<std::int64_t>()(id.key()) * 31 + (id.isTemporaryID() ? 1 : 0);
    }
};

}  // namespace platform
