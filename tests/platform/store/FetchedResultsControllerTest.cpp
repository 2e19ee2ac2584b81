/*
 * Checks that a FetchedResultsController sorts and groups its context's objects into sections and
 * keeps up with later changes. The first half reads the fetched objects by section and row; the
 * second sets a delegate and follows the object totals it is told.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/store/FetchedResultsController.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;

namespace {

// Notes the total over all sections at each notification, so the length of counts is the number of
// notifications.
class Recorder : public FetchedResultsControllerDelegate {
public:
    void controllerDidChangeContent(FetchedResultsController& controller) override {
        counts.push_back(controller.fetchedObjects().size());
    }
    std::vector<std::size_t> counts;
};

class FetchedResultsControllerTest : public storetest::StoreTest {};

TEST_F(FetchedResultsControllerTest, SectionsFollowTheKeyPathAndTheContextsChanges) {
    auto context = openContext();
    // Inserted out of order: sorting by Page, then Position gives section a with 2 and section b
    // with 1 and 3, so section 1, row 1 is Position 3.
    for (auto [page, position] : {std::pair{"b", "1"}, {"a", "2"}, {"b", "3"}}) {
        auto l = context->insertNewObject("Location");
        l->setValue("Page", page);
        l->setValue("Position", position);
    }
    auto controller = FetchedResultsController::create(
        FetchRequest("Location").setSortDescriptors({SortDescriptor("Page"), SortDescriptor("Position")}), context,
        "Page");
    ASSERT_TRUE(controller->performFetch());
    ASSERT_EQ(controller->sections().size(), 2u);
    EXPECT_EQ(controller->sections()[0].name, "a");
    EXPECT_EQ(controller->sections()[1].numberOfObjects(), 2u);
    auto last = controller->objectAt(1, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->stringValue("Position"), "3");
    EXPECT_EQ(controller->indexOf(*last), std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_EQ(controller->objectAt(2, 0), nullptr);

    auto recorder = std::make_shared<Recorder>();
    controller->setDelegate(recorder);
    context->insertNewObject("Location")->setValue("Page", "c");
    context->insertNewObject("Location")->setValue("Page", "d");
    EXPECT_TRUE(recorder->counts.empty());  // told on the next turn, once for both
    runUntilIdle();
    // Three objects plus two inserts make 5, in a single entry.
    EXPECT_EQ(recorder->counts, (std::vector<std::size_t>{5}));
    ASSERT_TRUE(context->deleteObject(last));
    ASSERT_TRUE(context->save());
    EXPECT_EQ(recorder->counts.back(), 4u);
}

}  // namespace
