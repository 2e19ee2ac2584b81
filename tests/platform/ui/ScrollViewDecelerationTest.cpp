#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// 200 rows of 44 points, and what the table tells its delegate.
class LongList : public Object, public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRowsInSection(TableView&, int) override { return 200; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = TableViewCell::create(TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(ip.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, IndexPath) override { return 44; }
    void scrollViewDidScroll(ScrollView& v) override { offsets.push_back(v.contentOffset().y); }
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
        if (snapTo) target.y = std::round(target.y / *snapTo) * *snapTo;
        targets.push_back(target.y);
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { willDecelerate.push_back(decelerate); }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++endedDecelerating; }
    void didSelectRowAtIndexPath(TableView&, IndexPath ip) override { selected.push_back(ip.row); }

    void reset() {
        snapTo.reset();
        offsets.clear();
        targets.clear();
        willDecelerate.clear();
        selected.clear();
        endedDecelerating = 0;
    }

    std::optional<double> snapTo;  // the delegate moves the resting place to a multiple of this
    std::vector<double> offsets, targets;
    std::vector<bool> willDecelerate;
    std::vector<int> selected;
    int endedDecelerating = 0;
};

class ScrollViewDecelerationTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        auto controller = ViewController::create();
        table = TableView::create(Rect::make(0, 0, 320, 568));
        list = std::make_shared<LongList>();
        table->setDataSource(list);
        table->setDelegate(list);
        controller->view()->addSubview(table);
        window = showInKeyWindow(controller);
        runUntilIdle();
    }

    // A finger drags the table by `step` points three times, 20 ms apart, and lifts at once (or after `pause`).
    void flick(double step, double pause = 0) {
        ASSERT_TRUE(driver.press(table));
        for (int i = 1; i <= 3; ++i) {
            driver.advance(0.02);
            driver.moveTouch(Point{0, step * i});
        }
        if (pause > 0) driver.advance(pause);
        driver.release();
    }

    // Lets the clock run until the table stops (at most ten seconds), a display frame at a time.
    void runUntilStopped() {
        for (int i = 0; i < 600 && table->isDecelerating(); ++i) driver.advance(1.0 / 60);
        EXPECT_FALSE(table->isDecelerating());
    }

    std::shared_ptr<TableView> table;
    std::shared_ptr<LongList> list;
    std::shared_ptr<Window> window;
    TestDriver driver;
};

// Up by 3,000 points a second: the content goes on about 1,500 points more (the speed falls by 0.998 a
// millisecond), each step shorter than the one before, and comes to rest where it told the delegate it would.
TEST_F(ScrollViewDecelerationTest, AFlickGoesOnAndSlowsToARest) {
    auto animator = PresentationAnimator::shared();
    animator->setEnabled(true);  // as in a shown window
    flick(-60);
    const double released = table->contentOffset().y;
    ASSERT_EQ(released, 180);
    ASSERT_EQ(list->willDecelerate, std::vector<bool>{true});
    EXPECT_TRUE(table->isDecelerating());
    EXPECT_EQ(list->endedDecelerating, 0);
    list->offsets.clear();
    driver.advance(1);
    EXPECT_TRUE(animator->isAnimating()) << "a window goes on drawing frames while the content moves";

    runUntilStopped();
    ASSERT_GT(list->offsets.size(), 30u) << "it moves over many frames, not in one jump";
    double previous = released, previousStep = INFINITY;
    for (size_t i = 0; i + 1 < list->offsets.size(); ++i) {  // (the last step settles on a whole point)
        const double step = list->offsets[i] - previous;
        EXPECT_GT(step, 0) << "step " << i;
        EXPECT_LT(step, previousStep) << "step " << i;
        previous = list->offsets[i];
        previousStep = step;
    }
    EXPECT_LT(list->offsets.front() - released, 60) << "the first frame moves about as fast as the finger did";
    const double rest = table->contentOffset().y;
    EXPECT_NEAR(rest, released + 3000 / (-1000 * std::log(ScrollView::decelerationRate)), 1);
    EXPECT_EQ(list->targets, std::vector<double>{rest});
    EXPECT_EQ(list->endedDecelerating, 1);
    table->layoutIfNeeded();
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, int(rest / 44)) << "the rows there are shown";
    driver.advance(2);
    EXPECT_EQ(table->contentOffset().y, rest);
    EXPECT_EQ(list->endedDecelerating, 1);
    EXPECT_FALSE(animator->isAnimating());
}

// A finger that moves slowly, or stands still before it lifts, leaves the content where it is.
TEST_F(ScrollViewDecelerationTest, ASlowReleaseStaysWhereItIs) {
    struct Case {
        const char* what;
        double step, pause;
    };
    const Case cases[] = {{"a slow drag", -1.5, 0}, {"a quick drag held still", -60, 0.2}};
    for (const auto& c : cases) {
        table->setContentOffset(Point{});
        list->reset();
        flick(c.step, c.pause);
        const double released = table->contentOffset().y;
        EXPECT_GT(released, 0) << c.what;
        EXPECT_FALSE(table->isDecelerating()) << c.what;
        driver.advance(2);
        EXPECT_EQ(table->contentOffset().y, released) << c.what;
        EXPECT_EQ(list->willDecelerate, std::vector<bool>{false}) << c.what;
        EXPECT_EQ(list->endedDecelerating, 0) << c.what;
    }

    // A quick move that a recogniser on the table takes (as a row's reorder grip does) moves no content,
    // during the drag or after it.
    table->setContentOffset(Point{});
    list->reset();
    table->addGestureRecognizer(PanGestureRecognizer::create());
    flick(-60);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->isDecelerating());
    driver.advance(2);
    EXPECT_EQ(table->contentOffset().y, 0);
}

// A finger on the moving content holds it where it is; that touch selects nothing, the next tap does.
// A drag from there moves the content on from where it stopped.
TEST_F(ScrollViewDecelerationTest, ATouchStopsTheMotionWithoutSelecting) {
    flick(-60);
    driver.advance(0.3);
    const double stopped = table->contentOffset().y;
    ASSERT_TRUE(table->isDecelerating());
    ASSERT_TRUE(driver.press(table));
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_EQ(list->endedDecelerating, 1);
    EXPECT_NEAR(table->contentOffset().y, stopped, 0.25);
    EXPECT_EQ(std::fmod(table->contentOffset().y * 2, 1), 0) << "it stands on a whole pixel";
    const double held = table->contentOffset().y;
    driver.advance(1);
    EXPECT_EQ(table->contentOffset().y, held);
    driver.release();
    EXPECT_TRUE(list->selected.empty());
    driver.advance(1);
    EXPECT_EQ(table->contentOffset().y, held);

    EXPECT_TRUE(driver.tap(table));
    EXPECT_EQ(list->selected.size(), 1u);

    flick(-60);
    driver.advance(0.3);
    ASSERT_TRUE(driver.press(table));
    const double pressed = table->contentOffset().y;
    driver.advance(0.5);
    driver.moveTouch(Point{0, -30});
    driver.advance(0.5);
    driver.release();
    EXPECT_EQ(table->contentOffset().y, pressed + 30);
    EXPECT_FALSE(table->isDecelerating());
}

// Near an end the content stops at its edge (either way); a delegate that moves the resting place has the
// content glide there instead.
TEST_F(ScrollViewDecelerationTest, TheContentStopsAtItsEdgeOrWhereTheDelegatePutsIt) {
    const double bottom = table->maximumContentOffset().y;
    ASSERT_EQ(bottom, 200 * 44 - 568);
    struct Case {
        const char* what;
        double from, step;
        std::optional<double> snapTo;
        double rest;
    };
    const Case cases[] = {
        {"towards the end", bottom - 400, -60, {}, bottom},
        {"towards the top", 400, 60, {}, 0},
        {"to the delegate's place", 1000, -20, 100, 1600},
    };
    for (const auto& c : cases) {
        list->reset();
        list->snapTo = c.snapTo;
        table->setContentOffset(Point{0, c.from});
        flick(c.step);
        runUntilStopped();
        EXPECT_EQ(table->contentOffset().y, c.rest) << c.what;
        EXPECT_EQ(list->targets, std::vector<double>{c.rest}) << c.what;
        EXPECT_EQ(list->endedDecelerating, 1) << c.what;
        for (double offset : list->offsets) {
            EXPECT_GE(offset, 0) << c.what;
            EXPECT_LE(offset, bottom) << c.what;
        }
    }
}

}  // namespace
