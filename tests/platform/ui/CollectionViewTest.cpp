/*
 * Checks how a collection view lays out, reuses, scrolls and selects its cells, and how a page
 * control places its dots. Pages acts as data source and delegate at once: it fills dequeued cells
 * with text, counts the requests and writes scroll and selection events to a journal. The fixture
 * builds a horizontal view with one item per page and lays it out before each test, so tests begin
 * with page 0 on screen. After changing the count a test calls reloadData and layoutIfNeeded
 * before it looks at cells, and it advances the clock before it expects the end of a scroll.
 */
#include "platform/ui/CollectionView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/widgets/PageControl.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

// One page per item, the size of the collection view, with a label naming the item.
class Pages : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int count = 3;
    std::vector<std::string> journal;
    // Tells how many cells the view requested, which shows whether it stays with what is in view.
    int cellsAsked = 0;

    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, IndexPath ip) override {
        ++cellsAsked;
        // Cells registered as "Page" must carry a Label with tag 7 in their content view, since it
        // is looked up here and used directly. A reused cell still has the text of its former
        // item, so the text is set on each request.
        auto cell = view.dequeueReusableCellWithReuseIdentifier("Page", ip);
        auto label = std::dynamic_pointer_cast<Label>(cell->contentView()->viewWithTag(7));
        label->setText("page " + std::to_string(ip.item()));
        return cell;
    }
    // Makes each item as large as the view. This applies where Pages is set as the delegate; the
    // grid test sets it as the data source alone and uses the layout's item size.
    std::optional<Size> sizeForItemAtIndexPath(CollectionView& view, CollectionViewFlowLayout&, IndexPath) override {
        return view.frame().size;
    }
    void scrollViewDidEndScrollingAnimation(ScrollView& view) override {
        journal.push_back("endScrolling x=" + std::to_string(int(view.contentOffset().x)));
    }
    void scrollViewDidEndDecelerating(ScrollView& view) override {
        journal.push_back("endDecelerating x=" + std::to_string(int(view.contentOffset().x)));
    }
    void didSelectItemAtIndexPath(CollectionView&, IndexPath ip) override {
        journal.push_back("select " + std::to_string(ip.item()));
    }
};

std::shared_ptr<CollectionViewCell> makePageCell() {
    auto cell = CollectionViewCell::create();
    auto label = Label::create(Rect::make(0, 0, 200, 20));
    label->setTag(7);
    cell->contentView()->addSubview(label);
    return cell;
}

class CollectionViewTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto layout = CollectionViewFlowLayout::create();
        layout->setScrollDirection(CollectionViewScrollDirection::Horizontal);
        // With both spacings at zero, pages start exactly one view width apart, at 0, 320 and 640,
        // and so match the paging steps.
        layout->setMinimumInteritemSpacing(0);
        layout->setMinimumLineSpacing(0);
        collection = CollectionView::create(Rect::make(0, 0, 320, 400), layout);
        collection->setPagingEnabled(true);
        // Has to come before the layout at the end, which asks the data source for its first cell
        // and so needs the identifier to be known.
        collection->registerCellClass("Page", makePageCell);
        pages = std::make_shared<Pages>();
        collection->setDataSource(pages);
        collection->setDelegate(pages);
        collection->layoutIfNeeded();
    }

    // Gives an empty text when the view has no cell for the item, so a wrong path fails the
    // comparison and does not crash.
    std::string labelOf(IndexPath ip) {
        auto cell = collection->cellForItemAtIndexPath(ip);
        return cell ? cell->contentView()->viewWithTag(7)->displayedText() : "";
    }

    std::shared_ptr<CollectionView> collection;
    std::shared_ptr<Pages> pages;
};

TEST_F(CollectionViewTest, PagedLayoutScrollsToAnItemAndReportsTheEndOfTheAnimation) {
    // Three pages of 320 make 960, and item 2 starts at 2 * 320 = 640.
    EXPECT_EQ(collection->contentSize(), (Size{960, 400}));
    EXPECT_EQ(collection->frameForItemAtIndexPath({0, 2}), Rect::make(640, 0, 320, 400));
    EXPECT_EQ(collection->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(pages->cellsAsked, 1);  // only what is in view
    EXPECT_EQ(labelOf({0, 0}), "page 0");

    collection->scrollToItemAtIndexPath({0, 2}, CollectionViewScrollPosition::None, true);
    // The offset and the visible cells change at once even for an animated scroll; the report to
    // the delegate is what waits for the animation's duration.
    EXPECT_EQ(collection->contentOffset(), (Point{640, 0}));
    EXPECT_EQ(collection->indexPathsForVisibleItems(), (std::vector<IndexPath>{{0, 2}}));
    EXPECT_EQ(labelOf({0, 2}), "page 2");
    EXPECT_TRUE(pages->journal.empty());
    advance(ScrollView::scrollAnimationDuration);
    EXPECT_EQ(pages->journal, (std::vector<std::string>{"endScrolling x=640"}));

    // The first page's cell went back to the queue and served the third page.
    EXPECT_EQ(collection->visibleCells().size(), 1u);
    EXPECT_EQ(collection->reuseQueueSize("Page"), 0u);
    // One request for page 0 and one for page 2: page 1 was passed over without a cell.
    EXPECT_EQ(pages->cellsAsked, 2);
}

TEST_F(CollectionViewTest, DraggingPastHalfAPageSettlesOnTheNextPage) {
    collection->beginDragging();
    // Dragging the content left by 170 moves the offset to 170, past the half page of 160, so it
    // settles at 320. At 150 it would be nearer to page 0.
    collection->dragBy(Point{-170, 0});
    collection->endDragging();
    collection->layoutIfNeeded();
    EXPECT_EQ(collection->contentOffset(), (Point{320, 0}));
    advance(ScrollView::scrollAnimationDuration);
    // The end of a drag is reported as deceleration, while a scroll started by code reports the
    // end of its animation.
    EXPECT_EQ(pages->journal, (std::vector<std::string>{"endDecelerating x=320"}));
    EXPECT_EQ(labelOf({0, 1}), "page 1");
}

TEST_F(CollectionViewTest, ReloadAsksAgainAndReusesCells) {
    pages->count = 1;
    collection->reloadData();
    collection->layoutIfNeeded();
    EXPECT_EQ(collection->numberOfItemsInSection(0), 1);
    EXPECT_EQ(collection->contentSize(), (Size{320, 400}));
    EXPECT_EQ(collection->visibleCells().size(), 1u);
    EXPECT_EQ(collection->reuseQueueSize("Page"), 0u);  // the old cell came back for the new first page
    // With a count of 1, item 0 is the last one, so a path to item 2 is refused with an exception,
    // as is an identifier that was not registered.
    EXPECT_THROW(collection->scrollToItemAtIndexPath({0, 2}, CollectionViewScrollPosition::None, false), Exception);
    EXPECT_THROW(collection->dequeueReusableCellWithReuseIdentifier("Unknown", {0, 0}), Exception);
}

TEST_F(CollectionViewTest, CellsFromAnInterfaceFileAndSelection) {
    InterfaceFile::registerFile("", "PageCell", [](InterfaceBuilder& b) {
        auto cell = b.make<CollectionViewCell>(Rect::make(0, 0, 10, 10));
        auto label = Label::create(Rect::make(0, 0, 100, 20));
        label->setTag(7);
        cell->contentView()->addSubview(label);
        b.addTopLevel(cell);
    });
    // Binds "Page" to the interface file in place of the factory from SetUp, so the file's cell
    // must have the same tagged label.
    collection->registerNib("PageCell", "", "Page");
    pages->count = 2;
    collection->reloadData();
    collection->layoutIfNeeded();
    EXPECT_EQ(labelOf({0, 0}), "page 0");
    // Item 1 starts at x = 320, just outside the view, so this selects by path without the cell
    // being on screen.
    collection->userSelectItemAtIndexPath({0, 1});
    EXPECT_EQ(collection->indexPathForSelectedItem(), (IndexPath{0, 1}));
    EXPECT_EQ(pages->journal, (std::vector<std::string>{"select 1"}));
    // The registration is static and would outlast this test, so it is taken back here.
    InterfaceFile::unregisterFile("", "PageCell");
}

TEST(FlowLayoutTest, VerticalGridWrapsItemsIntoRowsWithInsetsAndSpacing) {
    auto layout = CollectionViewFlowLayout::create();
    layout->setItemSize(Size{100, 50});
    layout->setMinimumInteritemSpacing(5);
    layout->setMinimumLineSpacing(8);
    layout->setSectionInset(EdgeInsets{10, 10, 10, 10});
    auto view = CollectionView::create(Rect::make(0, 0, 320, 100), layout);
    auto source = std::make_shared<Pages>();
    source->count = 5;
    view->registerCellClass("Page", makePageCell);
    view->setDataSource(source);
    // Two items fit a row of 300 (100 + 5 + 100 + 5 + 100 = 310 does not).
    EXPECT_EQ(view->frameForItemAtIndexPath({0, 1}), Rect::make(115, 10, 100, 50));
    // The third item wraps to the left inset, one row down: 10 + 50 + 8 = 68. The fifth follows at
    // 68 + 50 + 8 = 126.
    EXPECT_EQ(view->frameForItemAtIndexPath({0, 2}), Rect::make(10, 68, 100, 50));
    EXPECT_EQ(view->frameForItemAtIndexPath({0, 4}), Rect::make(10, 126, 100, 50));
    EXPECT_EQ(view->numberOfSections(), 1);
    // The height is the last row's top, its height and the bottom inset: 126 + 50 + 10 = 186.
    EXPECT_EQ(view->contentSize(), (Size{320, 186}));
}

TEST(PageControlTest, DotsOfTheGivenDiameterAndColours) {
    auto control = PageControl::create(Rect::make(0, 0, 320, 36));
    control->setNumberOfPages(3);
    control->setDotDiameter(6);
    control->setCurrentPageIndicatorTintColor(Color::rgba255(128, 0, 128));
    control->setPageIndicatorTintColor(Color::gray());
    control->setCurrentPage(2);
    auto dots = control->dotRects();
    ASSERT_EQ(dots.size(), 3u);
    for (auto& dot : dots) EXPECT_EQ(dot.size, (Size{6, 6}));
    // The row of dots is centred in the control: the middle one of three lies at 320 / 2 = 160,
    // and each at half the height, 36 / 2 = 18.
    EXPECT_DOUBLE_EQ(dots[1].midX(), 160);
    EXPECT_DOUBLE_EQ(dots[0].midY(), 18);
    control->setCurrentPage(9);
    // Pages count from 0, so 2 is the last of three and a request for 9 does not go beyond it.
    EXPECT_EQ(control->currentPage(), 2);

    int changes = 0;
    control->addAction([&](Control&) { ++changes; }, ControlEventValueChanged);
    control->setCurrentPage(0);
    EXPECT_EQ(changes, 0);  // code sets pages silently

    control->setNumberOfPages(1);
    // A single page still gets its dot until hiding is switched on.
    EXPECT_EQ(control->dotRects().size(), 1u);
    control->setHidesForSinglePage(true);
    EXPECT_TRUE(control->dotRects().empty());
}

}  // namespace
