#include "platform/store/ObjectSet.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

namespace {

using platform::ManagedObject;
using platform::ObjectSet;

// Addresses stand for objects: the set never looks through them.
const ManagedObject* objectAt(std::uintptr_t n) { return reinterpret_cast<const ManagedObject*>(n * 16); }

TEST(ObjectSetTest, AnswersAsANodeSetThroughGrowthAndRemovals) {
    // Many members removed from runs that wrap round the end of the block are the case that loses members when
    // the ones after a removed member are not moved back.
    std::mt19937 random(28);
    for (std::uintptr_t range : {8u, 40u, 1000u}) {
        ObjectSet set;
        std::unordered_set<const ManagedObject*> reference;
        for (int step = 0; step < 20000; ++step) {
            auto object = objectAt(1 + random() % range);
            bool adding = random() % 3 != 0;
            if (adding) EXPECT_EQ(set.insert(object), reference.insert(object).second);
            else
                EXPECT_EQ(set.erase(object), reference.erase(object) > 0);
            ASSERT_EQ(set.size(), reference.size());
        }
        for (std::uintptr_t n = 0; n <= range + 1; ++n)
            EXPECT_EQ(set.count(objectAt(n)), reference.count(objectAt(n))) << range << " " << n;
    }
}

TEST(ObjectSetTest, NullIsNeverAMember) {
    ObjectSet set;
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_EQ(set.count(nullptr), 0u);
    EXPECT_FALSE(set.erase(nullptr));
    EXPECT_FALSE(set.erase(objectAt(1)));  // empty: nothing to remove
    set.reserve(100);
    EXPECT_TRUE(set.insert(objectAt(1)));
    EXPECT_FALSE(set.insert(objectAt(1)));
    EXPECT_EQ(set.count(nullptr), 0u);
    EXPECT_TRUE(set.erase(objectAt(1)));
    EXPECT_TRUE(set.empty());
}

}  // namespace
