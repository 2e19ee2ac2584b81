#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"

namespace platform {

// What to fetch: the objects of an entity (and, unless turned off, of its sub-entities) that satisfy the
// predicate, sorted by the descriptors (insertion order without them), at most fetchLimit of them (0: all).
class FetchRequest {
public:
    explicit FetchRequest(std::string entityName) : entityName_(std::move(entityName)) {}

    const std::string& entityName() const { return entityName_; }

    const Predicate::Ptr& predicate() const { return predicate_; }
    FetchRequest& setPredicate(Predicate::Ptr predicate) {
        predicate_ = std::move(predicate);
        return *this;
    }

    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    FetchRequest& setSortDescriptors(std::vector<SortDescriptor> sortDescriptors) {
        sortDescriptors_ = std::move(sortDescriptors);
        return *this;
    }

    std::size_t fetchLimit() const { return fetchLimit_; }
    FetchRequest& setFetchLimit(std::size_t limit) {
        fetchLimit_ = limit;
        return *this;
    }

    bool includesSubentities() const { return includesSubentities_; }
    FetchRequest& setIncludesSubentities(bool includes) {
        includesSubentities_ = includes;
        return *this;
    }

private:
    std::string entityName_;
    Predicate::Ptr predicate_;
    std::vector<SortDescriptor> sortDescriptors_;
    std::size_t fetchLimit_ = 0;
    bool includesSubentities_ = true;
};

}  // namespace platform
