#include <gtest/gtest.h>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// What a scroll view tells its delegate, in order.
class ScrollJournal : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& v) override {
        calls.push_back("didScroll " + std::to_string(int(v.contentOffset().y)));
    }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    std::vector<std::string> calls;
};

// A horizontally paged scroll view of two pages; the first page holds a vertical scroll view of 1000 points
// with a 20-point inset at its top.
class ScrollViewWheelTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto controller = ViewController::create();
        pages = ScrollView::create(Rect::make(0, 0, 320, 568));
        pages->setContentSize(Size{640, 568});
        pages->setPagingEnabled(true);
        list = ScrollView::create(Rect::make(0, 0, 320, 568));
        list->setContentSize(Size{320, 1000});
        list->setContentInset(EdgeInsets{20, 0, 0, 0});
        list->setContentOffset(Point{0, -20});
        row = View::create(Rect::make(0, 100, 320, 44));
        list->addSubview(row);
        pages->addSubview(list);
        controller->view()->addSubview(pages);
        journal = std::make_shared<ScrollJournal>();
        list->setDelegate(journal);
        pageJournal = std::make_shared<ScrollJournal>();
        pages->setDelegate(pageJournal);
        window = showInKeyWindow(controller);
        runUntilIdle();
    }
    std::shared_ptr<ScrollView> pages, list;
    std::shared_ptr<View> row;
    std::shared_ptr<ScrollJournal> journal, pageJournal;
    std::shared_ptr<Window> window;
};

TEST_F(ScrollViewWheelTest, AWheelTurnIsAShortDragOfTheScrollViewThatCanMoveThatWay) {
    TestDriver driver;
    // Down the list: the delegate hears a whole drag, as from a finger.
    ASSERT_TRUE(driver.scrollWheel(row, Point{0, -40}));
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"willBeginDragging", "didScroll 20", "didEndDragging"}));
    EXPECT_FALSE(list->isDragging());
    EXPECT_EQ(pages->contentOffset(), (Point{0, 0}));

    // Back up past the top: it stops at the inset, and a turn at the top moves nothing at all.
    EXPECT_TRUE(driver.scrollWheel(row, Point{0, 400}));
    EXPECT_EQ(list->contentOffset().y, -20);
    journal->calls.clear();
    EXPECT_FALSE(driver.scrollWheel(row, Point{0, 40}));
    EXPECT_TRUE(journal->calls.empty());

    // Sideways the list cannot move: the pages take the turn, a whole page, and settle there.
    EXPECT_TRUE(driver.scrollWheel(row, Point{-40, 0}));
    EXPECT_EQ(list->contentOffset().x, 0);
    EXPECT_EQ(pages->contentOffset().x, 320);
    EXPECT_EQ(pageJournal->calls.front(), "willBeginDragging");
    advance(ScrollView::scrollAnimationDuration);
    EXPECT_EQ(pageJournal->calls.back(), "didEndDecelerating");
    EXPECT_FALSE(driver.scrollWheel(pages, Point{-40, 0})) << "no page after the last";
}

TEST_F(ScrollViewWheelTest, AWheelTurnDuringAFingersDragMovesAlongWithinThatDrag) {
    list->beginDragging();
    list->scrollWithWheel(Point{0, -40});
    EXPECT_TRUE(list->isDragging());
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"willBeginDragging", "didScroll 20"}));
    list->endDragging();
    EXPECT_EQ(journal->calls.back(), "didEndDragging");
}

}  // namespace
