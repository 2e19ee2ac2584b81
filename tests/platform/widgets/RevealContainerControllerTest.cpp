/*
 * Drives a container whose front view slides aside to uncover a rear one, by toggle, by drag, by
 * hiding the front altogether and by replacing it. Time passes only when a test advances the
 * clock, so each stage of a move can be examined: callbacks from the journal, the position, the
 * front's left edge and whether the rear is hidden. The front rests at 0 when closed, 260 when
 * open and 320 when hidden aside. Opening and closing take 0.25 seconds, hiding the front or
 * bringing it back 0.125.
 */
#include "platform/widgets/RevealContainerController.h"

#include <gtest/gtest.h>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

// Writes every callback into a journal; answers the should-questions as told.
class JournalDelegate : public RevealContainerDelegate {
public:
    std::vector<std::string> calls;
    bool allowReveal = true;
    bool allowHide = true;

    bool shouldRevealRearViewController(RevealContainerController&, ViewController&) override {
        // A question is recorded even when the answer is no, so a test can tell a refusal from a
        // question that was not asked.
        calls.push_back("shouldReveal");
        return allowReveal;
    }
    bool shouldHideRearViewController(RevealContainerController&, ViewController&) override {
        calls.push_back("shouldHide");
        return allowHide;
    }
    void willRevealRearViewController(RevealContainerController&, ViewController&) override {
        calls.push_back("willReveal");
    }
    void didRevealRearViewController(RevealContainerController&, ViewController&) override {
        calls.push_back("didReveal");
    }
    void willHideRearViewController(RevealContainerController&, ViewController&) override {
        calls.push_back("willHide");
    }
    void didHideRearViewController(RevealContainerController&, ViewController&) override { calls.push_back("didHide"); }
    void willEnterPresentationMode(RevealContainerController&) override { calls.push_back("willEnter"); }
    void didEnterPresentationMode(RevealContainerController&) override { calls.push_back("didEnter"); }
    void willLeavePresentationMode(RevealContainerController&) override { calls.push_back("willLeave"); }
    void didLeavePresentationMode(RevealContainerController&) override { calls.push_back("didLeave"); }

    // Hands over the journal and leaves it empty, so each check sees just the callbacks since the
    // last one. Tests that only want to look without clearing read calls directly.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

class RevealContainerTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        front = ViewController::create();
        rear = ViewController::create();
        reveal = RevealContainerController::create(front, rear);
        delegate = std::make_shared<JournalDelegate>();
        reveal->setDelegate(delegate);
        window = Window::create();
        window->setRootViewController(reveal);
        window->makeKeyAndVisible();
        // Showing the container puts nothing in the journal: the first toggle test finds only the
        // callbacks of its own toggle.
        runUntilIdle();
    }
    void TearDown() override {
        window.reset();
        PlatformTest::TearDown();
    }

    FrontViewPosition position() const { return reveal->currentFrontViewPosition(); }
    double frontX() { return reveal->frontView()->frame().minX(); }

    std::shared_ptr<ViewController> front, rear;
    std::shared_ptr<RevealContainerController> reveal;
    std::shared_ptr<JournalDelegate> delegate;
    std::shared_ptr<Window> window;
};

TEST_F(RevealContainerTest, ToggleOpensAndClosesWithCallbacksAfterTheAnimation) {
    EXPECT_EQ(reveal->frontView()->layer().shadowRadius(), 2.5);
    EXPECT_TRUE(front->view()->isDescendantOfView(reveal->frontView().get()));
    EXPECT_TRUE(rear->view()->isDescendantOfView(reveal->rearView().get()));

    reveal->revealToggle();
    EXPECT_EQ(delegate->take(), (Calls{"shouldReveal", "willReveal"}));
    // The position still names the old place during the move and changes when the animation ends.
    EXPECT_EQ(position(), FrontViewPosition::Left);
    // 0.24 seconds is just short of the 0.25 the move takes; the next 0.01 completes it.
    advance(0.24);
    EXPECT_TRUE(delegate->calls.empty());
    advance(0.01);
    EXPECT_EQ(delegate->take(), (Calls{"didReveal"}));
    EXPECT_EQ(position(), FrontViewPosition::Right);
    EXPECT_EQ(frontX(), 260);

    // The same call now closes, since the container is open, and so it asks the hide question
    // instead.
    reveal->revealToggle();
    EXPECT_EQ(delegate->take(), (Calls{"shouldHide", "willHide"}));
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"didHide"}));
    EXPECT_EQ(position(), FrontViewPosition::Left);
    EXPECT_EQ(frontX(), 0);
}

TEST_F(RevealContainerTest, ShouldRevealNoKeepsTheRearShut) {
    delegate->allowReveal = false;
    reveal->revealToggle();
    // A full second is far longer than an opening, so a move started in spite of the refusal would
    // have shown itself.
    advance(1);
    EXPECT_EQ(delegate->take(), (Calls{"shouldReveal"}));
    EXPECT_EQ(position(), FrontViewPosition::Left);
    EXPECT_EQ(frontX(), 0);
}

TEST_F(RevealContainerTest, HideAndShowCompletely) {
    reveal->revealToggle();
    advance(0.25);
    delegate->take();

    // Hiding the front from the open position is reported as entering presentation mode, not as
    // another reveal.
    reveal->hideFrontView();
    EXPECT_EQ(delegate->take(), (Calls{"willEnter"}));
    advance(0.125);
    EXPECT_EQ(delegate->take(), (Calls{"didEnter"}));
    EXPECT_EQ(position(), FrontViewPosition::RightMost);
    EXPECT_EQ(frontX(), 320);

    // With false the front returns to the open position and stops there.
    reveal->showFrontViewCompletely(false);
    advance(0.125);
    EXPECT_EQ(delegate->take(), (Calls{"willLeave", "didLeave"}));
    EXPECT_EQ(position(), FrontViewPosition::Right);
    EXPECT_EQ(frontX(), 260);

    // Not hidden completely: nothing happens.
    reveal->showFrontViewCompletely(true);
    advance(1);
    EXPECT_TRUE(delegate->take().empty());
    EXPECT_EQ(position(), FrontViewPosition::Right);

    reveal->hideFrontView();
    advance(0.125);
    delegate->take();
    // With true two moves run in a row: 0.125 seconds back to open, where the position reads
    // Right, then 0.25 to close. The hide question is asked only after presentation mode has been
    // left.
    reveal->showFrontViewCompletely(true);
    advance(0.125);
    EXPECT_EQ(position(), FrontViewPosition::Right);
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"willLeave", "didLeave", "shouldHide", "willHide", "didHide"}));
    EXPECT_EQ(position(), FrontViewPosition::Left);
}

TEST_F(RevealContainerTest, ANewMoveCompletesTheRunningOne) {
    reveal->revealToggle();
    // The running opening is completed inside this call, so didReveal comes before shouldHide and
    // the toggle acts on an open container.
    reveal->revealToggle();  // before the opening ended
    EXPECT_EQ(delegate->take(), (Calls{"shouldReveal", "willReveal", "didReveal", "shouldHide", "willHide"}));
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"didHide"}));
    advance(1);  // the first move's timer finds nothing left to do
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(position(), FrontViewPosition::Left);
}

TEST_F(RevealContainerTest, DragOpensPastHalfOrOnAFlickAndStaysWithinTheOverdraw) {
    // The handler holds the container weakly, so a recognizer sitting on the front's own view does
    // not keep the container alive.
    auto pan = PanGestureRecognizer::create(reveal, [weak = std::weak_ptr(reveal)](GestureRecognizer& r) {
        if (auto me = weak.lock()) me->revealGesture(static_cast<PanGestureRecognizer&>(r));
    });
    front->view()->addGestureRecognizer(pan);
    TestDriver driver(window);

    driver.drag(front->view(), Point{100, 0});  // slow and short: settles back closed
    advance(0.25);
    // 100 is less than half of the 260 an opening covers, so the drag asks its question but no
    // reveal is announced.
    EXPECT_EQ(delegate->take(), (Calls{"shouldReveal"}));
    EXPECT_EQ(position(), FrontViewPosition::Left);
    EXPECT_EQ(frontX(), 0);

    // 200 is past the halfway mark of 130, so the release carries on to fully open.
    driver.drag(front->view(), Point{200, 0});
    EXPECT_EQ(delegate->take(), (Calls{"shouldReveal", "willReveal"}));
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"didReveal"}));
    EXPECT_EQ(frontX(), 260);

    // A release beyond the overdraw is held at 320 while dragging, then settles open.
    pan->handleTouchBegan(Point{280, 100});
    pan->handleTouchMoved(Point{400, 100});
    pan->handleTouchMoved(Point{600, 100});
    EXPECT_EQ(frontX(), 320);
    pan->handleTouchEnded(Point{600, 100});
    advance(0.25);
    EXPECT_EQ(position(), FrontViewPosition::Right);
    EXPECT_EQ(frontX(), 260);
}

TEST_F(RevealContainerTest, TheRearIsHiddenWheneverTheClosedFrontCoversIt) {
    // Nothing of the rear may show around the front (a strip the front leaves uncovered, a shadow's edge) while
    // it is closed; during every move and drag, and while open or hidden aside, the rear is there.
    auto rearShown = [&] { return !reveal->rearView()->isHidden(); };
    EXPECT_FALSE(rearShown());

    reveal->revealToggle();
    EXPECT_TRUE(rearShown());  // from the start of the move
    advance(0.25);
    EXPECT_TRUE(rearShown());
    reveal->hideFrontView();
    advance(0.125);
    EXPECT_TRUE(rearShown());
    reveal->showFrontViewCompletely(true);  // back to open, then closed
    advance(0.125);
    EXPECT_TRUE(rearShown());
    // The 0.125 seconds above only brought the front back to open; the closing move that followed
    // takes 0.25, and this stops just before its end.
    advance(0.24);
    EXPECT_TRUE(rearShown());  // still closing
    advance(0.01);
    EXPECT_EQ(position(), FrontViewPosition::Left);
    EXPECT_FALSE(rearShown());

    // A drag shows the rear from its start; one that settles back closed hides it again at the end.
    auto pan = PanGestureRecognizer::create(reveal, [weak = std::weak_ptr(reveal)](GestureRecognizer& r) {
        if (auto me = weak.lock()) me->revealGesture(static_cast<PanGestureRecognizer&>(r));
    });
    front->view()->addGestureRecognizer(pan);
    // The finger moves 50 in all, short of the halfway mark, so the release has to settle back
    // closed.
    pan->handleTouchBegan(Point{10, 100});
    pan->handleTouchMoved(Point{40, 100});
    pan->handleTouchMoved(Point{60, 100});
    EXPECT_TRUE(rearShown());
    pan->handleTouchEnded(Point{60, 100});
    // The front still has to slide back after the release, so the rear stays until that has ended.
    EXPECT_TRUE(rearShown());
    advance(0.25);
    EXPECT_EQ(position(), FrontViewPosition::Left);
    EXPECT_FALSE(rearShown());

    // A closing move cut short by a new one leaves the rear as the new position needs it.
    reveal->revealToggle();
    reveal->revealToggle();  // completes the opening, starts closing
    EXPECT_TRUE(rearShown());
    // Completing the closing hides the rear, and the new move has to show it again in the same
    // call because the front leaves its place once more.
    reveal->hideFrontView();  // completes the closing first: nothing to hide from there but the front
    EXPECT_TRUE(rearShown());
    advance(0.125);
    EXPECT_EQ(position(), FrontViewPosition::RightMost);
    EXPECT_TRUE(rearShown());
}

TEST_F(RevealContainerTest, ReplacingTheFront) {
    auto journal = std::make_shared<std::vector<std::string>>();
    auto second = ViewController::create();
    // Without animation the whole swap is finished on return: parents, appearance states and views
    // are all checked without advancing the clock.
    reveal->setFrontViewController(second, false);
    EXPECT_EQ(reveal->frontViewController(), second);
    EXPECT_EQ(second->parentViewController(), reveal);
    EXPECT_EQ(front->parentViewController(), nullptr);
    EXPECT_EQ(front->appearanceState(), AppearanceState::Disappeared);
    EXPECT_EQ(second->appearanceState(), AppearanceState::Appeared);
    EXPECT_TRUE(second->view()->isDescendantOfView(reveal->frontView().get()));
    EXPECT_EQ(front->view()->superview(), nullptr);

    reveal->revealToggle();
    advance(0.25);
    delegate->take();

    // Animated from the open menu: slides out, swaps, slides in closed.
    auto third = ViewController::create();
    // Replacing the front from an open menu announces the hide without asking shouldHide first.
    reveal->setFrontViewController(third, true);
    EXPECT_EQ(delegate->take(), (Calls{"willHide"}));
    // The frame holds the target of the slide as soon as it starts, so 320 is read before any time
    // has passed.
    EXPECT_EQ(frontX(), 320);
    advance(0.125);
    EXPECT_EQ(reveal->frontViewController(), third);
    // The swap came after 0.125 seconds and the frame already holds the closed place, though the
    // new front still has 0.25 seconds to slide in.
    EXPECT_EQ(frontX(), 0);
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"didHide"}));
    EXPECT_EQ(position(), FrontViewPosition::Left);

    // The same front again only closes an open menu.
    reveal->revealToggle();
    advance(0.25);
    delegate->take();
    // With no swap to make there is no slide out first: the front closes directly in 0.25 seconds.
    reveal->setFrontViewController(third, true);
    advance(0.25);
    EXPECT_EQ(delegate->take(), (Calls{"willHide", "didHide"}));
    EXPECT_EQ(reveal->frontViewController(), third);
}

}  // namespace
