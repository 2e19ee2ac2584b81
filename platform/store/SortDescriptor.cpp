/*
 * Orders managed objects by the values at their key paths, either one pair at a time or as a whole
 * list, where the values are read up front and a permutation of indices is sorted in place of the
 * objects.
 */
#include "platform/store/SortDescriptor.h"

#include <algorithm>

#include "platform/store/AttributeValues.h"
#include "platform/store/ManagedObject.h"

namespace platform {

int SortDescriptor::compare(const ManagedObject& a, const ManagedObject& b) const {
    int c = attributevalues::compare(a.valueForKeyPath(keyPath_), b.valueForKeyPath(keyPath_), caseInsensitive_);
    return ascending_ ? c : -c;
}

void SortDescriptor::sort(std::vector<std::shared_ptr<ManagedObject>>& objects, const std::vector<SortDescriptor>& by) {
    if (by.empty() || objects.size() < 2) return;
    // Read each sort value once, then sort indices.
    std::vector<std::vector<Value>> keys(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (auto& d : by) {
            auto v = objects[i]->valueForKeyPath(d.keyPath_);
            // Folded once here, so the comparisons below pass no case flag.
            if (d.caseInsensitive_ && v.is_string()) v = attributevalues::folded(v.get<std::string>(), true, false);
            keys[i].push_back(std::move(v));
        }
    std::vector<std::size_t> order(objects.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        for (std::size_t k = 0; k < by.size(); ++k) {
            int c = attributevalues::compare(keys[x][k], keys[y][k]);
            // The first differing key decides. Descending flips the test instead of reversing the
            // result, so ties keep their order: keys 1, 2, 2 give indices 1, 2, 0.
            if (c != 0) return by[k].ascending_ ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<std::shared_ptr<ManagedObject>> sorted;
    sorted.reserve(objects.size());
    // Each index occurs once in the order, so no pointer is moved from twice.
    for (auto i : order) sorted.push_back(std::move(objects[i]));
    objects = std::move(sorted);
}

}  // namespace platform
