/*
 * Checks when view controllers load their views, which appearance callbacks they get and in what
 * order, and how navigation bars and interface files work with them. The life-cycle tests give
 * every controller the fixture's shared journal, show a navigation controller in a key window and
 * compare the journal with the expected lines, clearing it between steps so that one comparison
 * covers one transition. Animated transitions end only when the test moves time on with advance.
 * The remaining tests look at bar titles and colours, outlets loaded by class name, and the inset
 * of a table under a translucent bar.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/foundation/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// All controllers of a test write to one journal, so its lines show the order across controllers
// and not just within one. A line reads like "A.viewDidLoad". The framework makes a new fixture
// for each test, so the journal starts empty.
class ViewControllerTest : public testsupport::PlatformTest {
protected:
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<JournalController> make(const std::string& name) {
        return std::make_shared<JournalController>(name, journal);
    }
};

TEST_F(ViewControllerTest, ViewLoadsOnFirstAccessOnly) {
    auto a = make("A");
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(journal->empty());
    // The first call loads the view and runs viewDidLoad. The second call below returns the same
    // view, and the journal still has a single line.
    auto view = a->view();
    EXPECT_TRUE(a->isViewLoaded());
    EXPECT_EQ(view, a->view());
    EXPECT_EQ(*journal, std::vector<std::string>{"A.viewDidLoad"});
    // JournalController names no interface file and builds no view of its own, so this is the size
    // of the plain default view.
    EXPECT_EQ(view->frame(), Rect::make(0, 0, 320, 568));
}

TEST_F(ViewControllerTest, PushThenPopRunsCallbacksInPlatformOrder) {
    auto a = make("A");
    auto nav = NavigationController::create(a);
    auto window = showInKeyWindow(nav);
    runUntilIdle();
    EXPECT_EQ(*journal, (std::vector<std::string>{"A.viewDidLoad", "A.viewWillAppear", "A.viewDidAppear"}));

    journal->clear();
    auto b = make("B");
    // The will-callbacks run inside the push itself, before any time passes. B's view is loaded
    // first of all, ahead of A hearing that it will disappear.
    nav->pushViewController(b, true);
    EXPECT_EQ(*journal, (std::vector<std::string>{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear"}));
    // The two steps enclose the end of the animation: at 0.34 seconds it still runs, at 0.36 it is
    // over. A change to the transition's length outside that range fails here.
    advance(0.34);
    EXPECT_EQ(journal->size(), 3u) << "the did-callbacks wait for the transition";
    advance(0.02);
    EXPECT_EQ(*journal, (std::vector<std::string>{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                                  "A.viewDidDisappear", "B.viewDidAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);

    journal->clear();
    // The pop hands back the controller it removed. No viewDidLoad is expected this time, since A
    // kept its view while B covered it.
    EXPECT_EQ(nav->popViewControllerAnimated(false), b);
    runUntilIdle();
    EXPECT_EQ(*journal, (std::vector<std::string>{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear",
                                                  "A.viewDidAppear"}));
    // A popped controller loses its link to the stack and its view leaves the window, though the
    // test still holds the controller itself.
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_FALSE(b->view()->superview());
}

TEST_F(ViewControllerTest, PopToRootLeavesOneControllerAndANewPushFinishesTheRunningTransition) {
    auto nav = NavigationController::create(make("A"));
    auto window = showInKeyWindow(nav);
    runUntilIdle();
    nav->pushViewController(make("B"), false);
    // B's push has had no idle run yet when C's begins, so this push has to complete B's callbacks
    // before starting its own.
    nav->pushViewController(make("C"), true);  // B's appearance completes first
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    // No time has passed since C's push, so the pop arrives in the middle of that animation. It
    // returns both removed controllers, B and C.
    auto popped = nav->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped.size(), 2u);
    runUntilIdle();
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController()->appearanceState(), AppearanceState::Appeared);
    EXPECT_EQ(popped[0]->appearanceState(), AppearanceState::Disappeared);
    EXPECT_EQ(popped[1]->appearanceState(), AppearanceState::Disappeared);
    // Every will has its did.
    int will = 0, did = 0;
    for (auto& line : *journal) {
        if (line.find(".viewWill") != std::string::npos) ++will;
        // viewDidLoad also contains ".viewDid" but has no will-callback to pair with, so it is
        // left out of the count.
        if (line.find(".viewDid") != std::string::npos && line.find("Load") == std::string::npos) ++did;
    }
    EXPECT_EQ(will, did);
}

// The navigation controller is never put in a window. The push changes its stack, but the journal
// stays empty even of viewDidLoad, so neither view was loaded.
TEST_F(ViewControllerTest, ControllersOffScreenGetNoAppearanceCallbacks) {
    auto nav = NavigationController::create(make("A"));
    nav->pushViewController(make("B"), false);
    runUntilIdle();
    EXPECT_TRUE(journal->empty());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(ViewControllerTest, BackButtonShowsPreviousTitleAndPops) {
    auto a = make("A");
    a->setTitle("Overview");
    auto nav = NavigationController::create(a);
    auto window = showInKeyWindow(nav);
    auto b = make("B");
    b->setTitle("Details");
    nav->pushViewController(b, false);
    runUntilIdle();
    TestDriver driver;
    ASSERT_TRUE(nav->navigationBar()->backButton());
    EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), "Overview");
    // The back button over B belongs to the screen it leads to, so the replacement is set on A's
    // item and not on B's. The bar takes it up at once: the driver finds the new title without an
    // idle run in between.
    a->navigationItem()->setBackBarButtonItem(BarButtonItem::create("Back"));
    EXPECT_TRUE(driver.tapText("Back"));
    // Long enough for the animated pop, which takes about 0.35 seconds, to finish.
    advance(0.4);
    EXPECT_EQ(nav->topViewController(), a);
}

// The bar's buttons draw their titles in the colour their item asks for, else in the bar's tint, also when the
// tint comes after the items (as a look applied when the bar enters the window does).
TEST_F(ViewControllerTest, BarButtonTitlesTakeTheirItemsColourElseTheBarsTint) {
    // Two clearly different colours, so that a title drawn in the wrong one cannot pass.
    const Color itemColour = Color::rgba255(200, 40, 40), tint = Color::rgba255(20, 140, 60);
    struct Case {
        const char* name;
        bool backItemWithColour;
    } cases[] = {{"the screen's own back item with its colour", true}, {"a back item the bar makes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = NavigationItem::create("Overview");
        if (c.backItemWithColour) {
            auto back = BarButtonItem::create("Back");
            TextAttributes attributes;
            attributes.foregroundColor = itemColour;
            back->setTitleTextAttributes(attributes, ControlStateNormal);
            // Set on the first item because the bar, showing the second, takes its back button
            // from the item before it.
            first->setBackBarButtonItem(back);
        }
        auto second = NavigationItem::create("Details");
        second->setRightBarButtonItem(BarButtonItem::create("Edit"));
        auto bar = NavigationBar::create();
        bar->setItems({first, second});
        bar->setTintColor(tint);
        ASSERT_TRUE(bar->backButton());
        EXPECT_EQ(bar->backButton()->titleLabel()->textColor(), c.backItemWithColour ? itemColour : tint);
        // The bar's subviews need not all be buttons. The cast gives null for the others, and the
        // predicate passes over them.
        auto edit = std::find_if(bar->subviews().begin(), bar->subviews().end(), [](const std::shared_ptr<View>& v) {
            auto button = std::dynamic_pointer_cast<Button>(v);
            return button && button->currentTitle() == "Edit";
        });
        ASSERT_NE(edit, bar->subviews().end());
        // "Edit" asks for no colour, so it has the tint in both cases: the back item's own colour
        // must not spread to the other buttons.
        EXPECT_EQ(std::dynamic_pointer_cast<Button>(*edit)->titleLabel()->textColor(), tint);
    }
}

// Covers one presentation and two ways of ending it: a plain dismissal, and two dismissals that
// overlap.
TEST_F(ViewControllerTest, ModalPresentationAndDismissal) {
    auto a = make("A");
    auto nav = NavigationController::create(a);
    auto window = showInKeyWindow(nav);
    runUntilIdle();
    journal->clear();
    auto m = make("M");
    bool presented = false;
    a->presentViewController(m, true, [&] { presented = true; });
    EXPECT_EQ(*journal, (std::vector<std::string>{"M.viewDidLoad", "A.viewWillDisappear", "M.viewWillAppear"}));
    // The presented view goes straight into the window, beside the navigation controller's view
    // and not inside it.
    EXPECT_EQ(m->view()->superview(), window);
    advance(0.35);
    EXPECT_TRUE(presented);
    EXPECT_EQ(a->presentedViewController(), m);
    // A made the request, but the navigation controller that contains it counts as the presenter.
    // Asking A for its presented controller still gives M.
    EXPECT_EQ(m->presentingViewController(), nav);
    EXPECT_EQ(nav->visibleViewController(), m);

    journal->clear();
    // M dismisses itself, and the callbacks mirror a pop: the leaving controller hears first, both
    // wills come before both dids, and A appears again.
    m->dismissViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_EQ(*journal, (std::vector<std::string>{"M.viewWillDisappear", "A.viewWillAppear", "M.viewDidDisappear",
                                                  "A.viewDidAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_FALSE(m->view()->superview());

    // A second dismissal while the first one is still animating does nothing more.
    a->presentViewController(m, false);
    runUntilIdle();
    journal->clear();
    int completions = 0;
    m->dismissViewControllerAnimated(true, [&] { ++completions; });
    // Comes while the first dismissal is still animating. Its completion must run all the same, or
    // a caller waiting for it would hang, but M may disappear only once: two completions, one
    // viewDidDisappear.
    m->dismissViewControllerAnimated(true, [&] { ++completions; });
    advance(0.35);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(std::count(journal->begin(), journal->end(), "M.viewDidDisappear"), 1);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

// The class name is part of the test. The constructor passes no file name, so the view is looked
// up under "OutletController", and renaming the class means renaming the registered file too.
class OutletController : public ViewController {
public:
    OutletController() { outlet("label", label); }
    std::shared_ptr<Label> label;
};

TEST_F(ViewControllerTest, LoadsTheInterfaceFileNamedLikeItsClassAndReportsAMissingOne) {
    InterfaceFile::registerFile("", "OutletController", [](InterfaceBuilder& b) {
        auto view = b.make<View>(Rect::make(0, 0, 320, 568));
        auto label = b.make<Label>(Rect::make(10, 10, 100, 20));
        label->setText("from file");
        view->addSubview(label);
        // Connecting "view" is what gives the controller its view; the label then reaches it
        // through the outlet declared in the constructor.
        b.connect("view", view);
        b.connect("label", label);
        b.addTopLevel(view);
    });
    auto controller = std::make_shared<OutletController>();
    // Creating the controller loads nothing. The outlet stays null until the call to view() below
    // runs the builder.
    ASSERT_TRUE(controller->label == nullptr);
    controller->view();
    ASSERT_TRUE(controller->label);
    EXPECT_EQ(controller->label->text(), "from file");
    EXPECT_EQ(controller->label->superview(), controller->view());
    InterfaceFile::unregisterFile("", "OutletController");

    // A file asked for by name must exist. Creating the controller succeeds and the first use of
    // its view throws, whereas a controller that names no file just gets a plain view, as in the
    // first test.
    auto missing = ViewController::createWithNib("NoSuchFile");
    EXPECT_THROW(missing->view(), Exception);
}

}  // namespace

namespace {

// A screen whose view holds a table of ten rows as its first subview, as the list screens' interface files do.
class ListScreen : public ViewController, public TableViewDataSource {
public:
    std::shared_ptr<TableView> table;
    // Builds the view in code, so no interface file is needed. The height of 504 is the 568 of the
    // screen less the 64 taken by status strip and bar.
    void loadView() override {
        setView(View::create(Rect::make(0, 0, 320, 504)));
        table = TableView::create(Rect::make(0, 0, 320, 504));
        // The view is resized when it extends under the bar or the bar is hidden. The flexible
        // width and height make the table follow it.
        table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // shared_from_this needs the screen to be held by a shared pointer, so it has to be made
        // with make_shared, as the test does.
        table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared_from_this()));
        view()->addSubview(table);
    }
    int numberOfRowsInSection(TableView&, int) override { return 10; }
    // Makes a new cell for every request instead of reusing one, which is enough for ten rows.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) override {
        auto cell = TableViewCell::create(TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row));
        return cell;
    }
};

}  // namespace

// Runs four combinations of bar and extended edges. Only a translucent bar together with a view
// extended at the top puts the view at 0 with an inset of 64; the other three start it at 64 with
// no inset.
TEST_F(ViewControllerTest, AScreenLiesUnderATranslucentBarOnlyWhenItExtendsThereAndItsTableIsInsetThen) {
    // Under the bar: the view from the top of the screen and its table inset by status strip and bar; otherwise
    // the view starts below the bar and needs no inset.
    struct Case {
        const char* name;
        bool translucent;
        unsigned edges;
        double viewTop, inset;
    };
    for (const auto& c : {Case{"translucent bar, view extended at the top", true, RectEdgeAll, 0, 64},
                          Case{"translucent bar, view extended only at the bottom", true, RectEdgeBottom, 64, 0},
                          Case{"translucent bar, view not extended", true, RectEdgeNone, 64, 0},
                          Case{"opaque bar, view extended", false, RectEdgeAll, 64, 0}}) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<ListScreen>();
        screen->setEdgesForExtendedLayout(c.edges);
        auto nav = NavigationController::create(screen);
        nav->navigationBar()->setTranslucent(c.translucent);
        auto window = showInKeyWindow(nav);
        runUntilIdle();
        // Lays the rows out now, because the checks below ask the table for the cell of its first
        // row.
        screen->table->layoutIfNeeded();
        // Converting to a null view gives window coordinates, so viewTop is measured from the top
        // of the window whatever views lie between.
        EXPECT_EQ(screen->view()->convertRectToView(screen->view()->bounds(), nullptr).minY(), c.viewTop);
        // The bottom stays at 568 in all four cases, so a view that starts at 64 is 504 high and
        // one that starts at 0 is 568 high.
        EXPECT_EQ(screen->view()->frame().maxY(), 568);
        auto first = screen->table->cellForRowAtIndexPath(IndexPath::make(0, 0));
        ASSERT_TRUE(first);
        // The first row's top, in window coordinates, lies right below the bar and its middle hits the row.
        EXPECT_EQ(first->convertRectToView(first->bounds(), nullptr).minY(), nav->navigationBar()->frame().maxY());
        // Half of the 320-point width and half of the row's height. The hit may be a view inside
        // the row, such as its label, so the check accepts descendants of the cell.
        auto middle = first->convertPointToView(Point{160, first->bounds().height() / 2}, nullptr);
        auto hit = window->hitTest(middle, nullptr);
        EXPECT_TRUE(hit && hit->isDescendantOfView(first.get()));
        EXPECT_EQ(screen->table->contentInset().top, c.inset);

        // Hiding the bar takes the inset back, showing it again puts it back.
        nav->setNavigationBarHidden(true);
        // Holds for every case: without a bar the view starts at 0 even if it was not to extend
        // under one, and nothing is left to inset for.
        EXPECT_EQ(screen->table->contentInset().top, 0);
        EXPECT_EQ(screen->table->contentOffset().y, 0);
        EXPECT_EQ(screen->view()->frame().minY(), 0);
        // Both values must return to the case's own. In the first case the inset goes from 64 to 0
        // and back to 64 while the view's top stays at 0.
        nav->setNavigationBarHidden(false);
        EXPECT_EQ(screen->table->contentInset().top, c.inset);
        EXPECT_EQ(screen->view()->convertRectToView(screen->view()->bounds(), nullptr).minY(), c.viewTop);
    }
}
