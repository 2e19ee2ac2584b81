#include <gtest/gtest.h>

#include "app/shell/ScreenTour.h"
#include "platform/ui/View.h"
#include "platform/widgets/CircularProgressLabel.h"
#include "tests/support/PlatformTest.h"

using platform::CircularProgressLabel;
using platform::Rect;
using platform::View;

namespace {

using ScreenTourTest = testsupport::PlatformTest;

// A screen holding a quota ring deep in its tree, as an overview page holds its rows' rings.
struct RingScreen {
    std::shared_ptr<View> screen = View::create(Rect::make(0, 0, 320, 568));
    std::shared_ptr<View> row = View::create(Rect::make(0, 200, 320, 140));
    std::shared_ptr<CircularProgressLabel> ring = CircularProgressLabel::create(Rect::make(200, 10, 110, 110));
    RingScreen() {
        row->addSubview(ring);
        screen->addSubview(row);
    }
};

// The tour waits for a ring to come to rest before it takes the picture: taken during the row's delay and fill,
// the picture showed a share the quota does not stand at (330 of 600 minutes left drawn as a sixth of the ring).
TEST_F(ScreenTourTest, ARingStillFillingKeepsTheScreenComingUntilItRests) {
    struct Case {
        const char* what;
        double after;  // seconds after the row started its fill (delay 0.5, duration 0.5, as the quota rows)
        bool hiddenRow;
        bool coming;
    };
    const Case cases[] = {
        {"during the delay", 0.3, false, true},
        {"while filling, past the tour's quiet time", 0.7, false, true},
        {"at rest", 1.05, false, false},
        {"filling in a hidden row", 0.7, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RingScreen page;
        page.row->setHidden(c.hiddenRow);
        EXPECT_FALSE(ScreenTour::stillComing(*page.screen));
        page.ring->setProgressLinear(0.55, 0.5, 0.5);
        advance(c.after);
        EXPECT_EQ(ScreenTour::stillComing(*page.screen), c.coming);
    }
}

TEST_F(ScreenTourTest, ARingSetAtOnceIsAtRest) {
    RingScreen page;
    page.ring->setProgressLinear(0.55, 0.5, 0.5);
    page.ring->setProgress(0.55);
    EXPECT_FALSE(ScreenTour::stillComing(*page.screen));
}

}  // namespace
