#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ManagedObject;

// Orders objects by the value at a key path ("orderNumber", "RelatedLocation.Page"). None sorts first
// (last when descending), numbers numerically, texts in code-point order, or without regard to case when asked.
class SortDescriptor {
public:
    SortDescriptor(std::string keyPath, bool ascending = true, bool caseInsensitive = false)
        : keyPath_(std::move(keyPath)), ascending_(ascending), caseInsensitive_(caseInsensitive) {}

    const std::string& keyPath() const { return keyPath_; }
    bool ascending() const { return ascending_; }
    bool caseInsensitive() const { return caseInsensitive_; }

    // Negative, zero or positive, as a sorts before, with or after b under this descriptor.
    int compare(const ManagedObject& a, const ManagedObject& b) const;

    // Stable sort by the descriptors in turn (equal objects keep their order).
    static void sort(std::vector<std::shared_ptr<ManagedObject>>& objects, const std::vector<SortDescriptor>& by);

private:
    std::string keyPath_;
    bool ascending_;
    bool caseInsensitive_;
};

}  // namespace platform
