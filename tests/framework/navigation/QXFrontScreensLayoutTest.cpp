// Where the framework's screens put what they show: below the navigation bar, with their texts whole, and with
// nothing of the side menu around the screen on top. Each screen is reached from the side menu as a person
// reaches it.
#include <functional>

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXConfirmLocationViewController.h"
#include "framework/feedback/QXAdditionalCommentsViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/navigation/QXAppPromoViewController.h"
#include "framework/navigation/QXNewsViewController.h"
#include "framework/speedtest/QXDataSpeedHistoryViewController.h"
#include "framework/speedtest/QXSpeedHistoryCell.h"
#include "framework/support/QXPhoneSupportViewController.h"
#include "framework/ui/QXListView.h"
#include "framework/ui/QXMenuItemCell.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextView.h"
#include "tests/framework/navigation/MenuTestSupport.h"

namespace {

using menutest::link;
using menutest::location;
using platform::Value;

// The y in window coordinates at which a screen's content may begin; the tests compare both the
// bar's lower edge and the screen's upper edge with it.
constexpr double kBelowBar = platform::Application::statusBarHeight + platform::NavigationBar::height;

// Walks from the view up through its superviews, since a hidden or fully transparent ancestor
// hides everything below it. It does not look at overlapping views or at whether the view lies
// inside the window's bounds.
bool shownInWindow(const platform::View& view) {
    for (auto* v = &view; v; v = v->superviewPointer())
        if (v->isHidden() || v->alpha() <= 0) return false;
    return true;
}

// A null target stands for the window, so frames from different view trees can be compared with
// each other.
platform::Rect inWindow(const platform::View& view) { return view.convertRectToView(view.bounds(), nullptr); }

// The views of `root` that show something (a text, a picture, a control, a text view), shown, in tree order.
std::vector<std::shared_ptr<platform::View>> contentViews(const std::shared_ptr<platform::View>& root) {
    std::vector<std::shared_ptr<platform::View>> found;
    // A std::function, because the lambda has to call itself by name; it captures that name by
    // reference.
    std::function<void(const std::shared_ptr<platform::View>&)> walk =
        [&](const std::shared_ptr<platform::View>& view) {
            // Leaving here skips the whole subtree, as nothing under a hidden view can be seen.
            if (!shownInWindow(*view)) return;
            auto label = std::dynamic_pointer_cast<platform::Label>(view);
            auto image = std::dynamic_pointer_cast<platform::ImageView>(view);
            // An empty label or an image view without an image is not listed, but its subviews are
            // still walked. A listed view's subviews are walked too, so a label inside a button is
            // checked as a label of its own.
            if ((label && !label->text().empty()) || (image && image->image()) ||
                std::dynamic_pointer_cast<platform::Button>(view) ||
                std::dynamic_pointer_cast<platform::TextView>(view))
                found.push_back(view);
            for (auto& sub : view->subviews()) walk(sub);
        };
    walk(root);
    return found;
}

// Whether a label shows its whole text: one line as wide as the text (a shrinking label at its smallest size),
// or every line the text wraps into within its height.
bool showsWholeText(const platform::Label& label) {
    auto b = label.bounds();
    if (label.numberOfLines() == 1) {
        // Measured without a width limit, so this is the full length of the text on one line.
        double width = platform::TextLayout(label.text(), label.font()).size().width;
        // A shrinking label may go down to its minimum scale, with 0 read as 0.5. A text 200 wide
        // then needs 100 and fits a label 110 wide; without shrinking the scale is 1 and the same
        // text is cut.
        double scale =
            label.adjustsFontSizeToFitWidth() ? (label.minimumScaleFactor() > 0 ? label.minimumScaleFactor() : 0.5) : 1;
        // The half point allows for rounding in the measured sizes, here and for the height below.
        return width * scale <= b.width() + 0.5;
    }
    // Laid out at the label's width, so the line count and the height are those of the wrapped
    // text.
    platform::TextLayout layout(label.text(), label.font(), b.width());
    // Zero lines means no limit, and the height alone decides. With a limit of 2, a text that
    // wraps into 3 lines fails even when the label is high enough for it.
    return (label.numberOfLines() == 0 || layout.totalLineCount() <= label.numberOfLines()) &&
           layout.size().height <= b.height() + 0.5;
}

// Text for failure messages: class, label text and place in the window, so that a failed check
// inside a loop names the view it was about.
std::string describe(const platform::View& view) {
    auto f = inWindow(view);
    std::string text;
    if (auto label = dynamic_cast<const platform::Label*>(&view)) text = " \"" + label->text() + "\"";
    return view.className() + text + " at y " + std::to_string(f.minY()) + " x " + std::to_string(f.minX()) + ".." +
           std::to_string(f.maxX());
}

// Sets up one menu from which all the tested screens can be reached, and gives the steps to walk
// them. The steps that open a screen wait for the movement to end and answer the new top screen,
// or null when there is none, so calls can be chained and the caller checks the result.
class QXFrontScreensLayoutTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        // The base class's SetUp does not run by itself once it is overridden, and it has to come
        // before anything here that uses the fixture.
        MenuTest::SetUp();
        const std::string picture = servePicture("/promo.png", 600, 300);
        // The promotion is the single link of its banner location, so the menu's pick of one
        // banner can give nothing else and the "Promo" row is there in each run.
        setContent(Value::array({
            location("Start", "AppCenter", "", {link("_hostApp", "Back")}),
            location("Start", "AppBanner", "",
                     {link("newsItem", "Promo",
                           {{"newsUrl", "https://apps.example.net/app"},
                            {"newsPictureUrl", picture},
                            {"shortDescription_", "Our app"},
                            {"newsDescription", "Get it now"}})}),
            location("Start", "Menu", "quarvo_menu_section_support",
                     {link("_appSupport", "quarvo_customer_support"),
                      link("_networkFeedback", "quarvo_network_feedback"), link("_speedTest", "quarvo_speed_test"),
                      link("_appFeedback", "quarvo_app_feedback"),
                      link("newsItem", "News",
                           {{"newsUrl", "https://news.example.net/1"},
                            {"newsPictureUrl", picture},
                            {"newsDescription", "Roaming at home prices"}})}),
            // A support link that no agent routes leads to phone support.
            location("Support", "List", "", {link("_phoneSupport", "quarvo_customer_support_action_phone")}),
        }));
        // One stored speed report of a fast line, for the history.
        auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
        auto report = context->insertNewObject("QXIssue");
        // The type is stored as the localized text, not as its key.
        report->setValue("issue_type", QuarvoBundle::localizedString("quarvo_report_data_speed"));
        report->setDate("time", platform::Clock::current()->now());
        // The division by 8 turns kilobits into kilobytes a second: 154.32 x 1000 / 8 = 19290 and
        // 13.45 x 1000 / 8 = 1681.25. The history must show these as 154.32 and 13.45 again.
        report->setValue("download_speed_kbps", 154.32 * 1000 / 8);  // 154.32 Mbit/s
        report->setValue("upload_speed_kbps", 13.45 * 1000 / 8);
        report->setValue("address_line_1", "Havnegade");
        context->save();
        auto core = QuarvoCore::instance();
        // With these switched off, the speed test, network feedback and support rows would
        // collapse to no height and could not be tapped.
        core->setMarkTheSpotAvailable(true);
        core->setSupportAvailable(true);
        prime = showPrime();
        // Rebuilds the menu without the fade, so that the rows are in place when a test begins.
        menu()->updateMenuAnimated(false);
    }

    platform::TestDriver driver() { return platform::TestDriver(window); }

    // Opens the menu and taps the row of the link titled `title`; answers the screen on top of the new front.
    std::shared_ptr<platform::ViewController> fromMenu(const std::string& title) {
        // Opens the menu first, so a walk can start from whatever screen the step before left in
        // front.
        openMenu(prime);
        auto table = menu()->tableView();
        // The rows must be laid out before the driver can tap one.
        table->layoutIfNeeded();
        // Looks for the stored title, not the shown text, so callers pass keys such as
        // "quarvo_speed_test". Rows without a link are passed over, and the first match wins.
        for (int section = 0; section < table->numberOfSections(); ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
                if (auto shown = menu()->getLinkForIndexPath({section, row}); shown && shown->title() == title) {
                    EXPECT_TRUE(driver().selectRow(table, {section, row})) << title;
                    // Runs the clock on past the movement and then the work it queued; asked too
                    // early, top() could still answer the old screen.
                    advance(0.6);
                    runUntilIdle();
                    return top();
                }
        // ADD_FAILURE notes the failure without leaving the function; the null tells the caller to
        // stop.
        ADD_FAILURE() << "no menu row " << title;
        return nullptr;
    }
    // Null when the front is not a navigation controller; top() then answers null too.
    std::shared_ptr<platform::NavigationController> front() const {
        return std::dynamic_pointer_cast<platform::NavigationController>(prime->frontViewController());
    }
    std::shared_ptr<platform::ViewController> top() const { return front() ? front()->topViewController() : nullptr; }
    // Taps `view` and answers the screen on top once the push has run.
    std::shared_ptr<platform::ViewController> tapThrough(const std::shared_ptr<platform::View>& view) {
        // For a null view the driver is not called. The failure is noted and the answer is the
        // screen already on top, which the caller's check of the class then tells apart.
        EXPECT_TRUE(view && driver().tap(view));
        advance(0.6);
        runUntilIdle();
        return top();
    }
    std::shared_ptr<platform::ViewController> selectThrough(const std::shared_ptr<platform::TableView>& table,
                                                            int row) {
        // Rows are looked for in the first section, which is where both lists used here have
        // theirs.
        EXPECT_TRUE(table && driver().selectRow(table, {0, row}));
        advance(0.6);
        runUntilIdle();
        return top();
    }

    // The container that holds the menu and the front screen; set once in SetUp, then used by the
    // steps above.
    std::shared_ptr<QXPrimeViewController> prime;
};

TEST_F(QXFrontScreensLayoutTest, EveryScreenShowsItsContentBelowTheBarAndItsTextsWhole) {
    // Each step goes on from the screen the step before reached.
    struct Step {
        const char* screenClass;
        std::function<std::shared_ptr<platform::ViewController>(platform::ViewController& before)> go;
    };
    // Ignores the screen before, as the menu can be opened from any of them. The title is kept as
    // a pointer, which is fine for the string literals passed here.
    auto menuRow = [this](const char* title) {
        return [this, title](platform::ViewController&) { return fromMenu(title); };
    };
    // The four feedback screens have no common type here, so each is tried in turn for its own
    // proceed button. A screen of another class gives null, and the loop stops at its ASSERT.
    auto next = [this](platform::ViewController& step) -> std::shared_ptr<platform::ViewController> {
        if (auto s = dynamic_cast<QXConfirmContextViewController*>(&step)) return tapThrough(s->proceedButton());
        if (auto s = dynamic_cast<QXConfirmLocationViewController*>(&step)) return tapThrough(s->proceedButton());
        if (auto s = dynamic_cast<QXConfirmCustomerGroupViewController*>(&step)) return tapThrough(s->proceedButton());
        if (auto s = dynamic_cast<QXAdditionalCommentsViewController*>(&step)) return tapThrough(s->proceedButton());
        return nullptr;
    };
    // The order matters: a menu row begins a new walk, and the steps after it go on from the
    // screen just reached. The feedback walk, for one, runs from the entry list over the overview
    // and three confirm screens to the comments and the summary.
    const std::vector<Step> steps = {
        {"QXCustomerSupportViewController", menuRow("quarvo_customer_support")},
        {"QXPhoneSupportViewController",
         [this](platform::ViewController& hub) {
             // The plain static_cast holds because the loop has already asserted the class name of
             // the screen from the step before; moving a step breaks this. The same goes for the
             // casts further down.
             return selectThrough(static_cast<QXCustomerSupportViewController&>(hub).listView()->tableView(), 0);
         }},
        {"QXNetworkFeedbackViewController", menuRow("quarvo_network_feedback")},
        {"QXFeedbackSubmitViewController",
         [this](platform::ViewController& entry) {
             return selectThrough(static_cast<QXNetworkFeedbackViewController&>(entry).tableView(), 0);
         }},
        {"QXConfirmContextViewController",
         [this](platform::ViewController& overview) {
             return tapThrough(static_cast<QXFeedbackSubmitViewController&>(overview).modifyDataButton());
         }},
        {"QXConfirmLocationViewController", next},
        {"QXConfirmCustomerGroupViewController", next},
        {"QXAdditionalCommentsViewController", next},
        {"QXFeedbackSummaryViewController", next},
        {"QXDataSpeedViewController", menuRow("quarvo_speed_test")},
        {"QXDataSpeedHistoryViewController",
         [this](platform::ViewController& speed) {
             // A bar button item is not a view, so its custom view is what gets tapped; a missing
             // item becomes a null view and a noted failure.
             auto item = speed.navigationItem()->rightBarButtonItem();
             return tapThrough(item ? item->customView() : nullptr);
         }},
        {"QXNewsViewController", menuRow("News")},
        {"QXAppPromoViewController", menuRow("Promo")},
        {"QXSupportFeedbackViewController", menuRow("quarvo_app_feedback")},
    };
    // The first step ignores this screen but still needs one, since the loop calls a step only
    // with a screen to start from.
    std::shared_ptr<platform::ViewController> screen = top();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.screenClass);
        screen = screen ? step.go(*screen) : nullptr;
        ASSERT_TRUE(screen);
        // An ASSERT and not an EXPECT: later steps cast to this class without a check of their
        // own.
        ASSERT_EQ(screen->className(), step.screenClass);
        EXPECT_EQ(front()->navigationBar()->frame().maxY(), kBelowBar);
        // The bar's lower edge and the view's upper edge are both held to the same y, so the
        // screen neither runs under the bar nor leaves a gap.
        EXPECT_EQ(inWindow(*screen->view()).minY(), kBelowBar);
        auto shown = contentViews(screen->view());
        // Without this an empty screen would pass, because the loop below would have nothing to
        // check.
        EXPECT_FALSE(shown.empty());
        for (auto& view : shown) {
            EXPECT_GE(inWindow(*view).minY(), kBelowBar - 0.5) << describe(*view);
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) {
                EXPECT_TRUE(showsWholeText(*label)) << describe(*label);
            }
        }
        // Nothing of the menu lies around the screen: the rear is not shown while the front covers it.
        EXPECT_EQ(prime->currentFrontViewPositionValue(), 0);
        EXPECT_TRUE(prime->rearView()->isHidden());
    }
}

TEST_F(QXFrontScreensLayoutTest, TextsThatHaveRoomAreShownWhole) {
    // The menu's rows hold their titles left of the front's edge when the menu is open.
    openMenu(prime);
    auto table = menu()->tableView();
    table->layoutIfNeeded();
    // With the menu open the front has moved to the right, and its left edge is where the visible
    // part of the menu ends.
    double frontEdge = prime->frontView()->frame().minX();
    int titles = 0;
    for (auto& cell : table->visibleCells()) {
        auto item = std::dynamic_pointer_cast<QXMenuItemCell>(cell);
        // Rows of other kinds and rows with no text have no title to measure.
        if (!item || !item->titleText() || item->titleText()->text().empty()) continue;
        ++titles;
        auto& title = *item->titleText();
        EXPECT_TRUE(showsWholeText(title)) << describe(title);
        EXPECT_LE(inWindow(title).maxX(), frontEdge) << describe(title);
    }
    // Makes sure the loop really measured some titles and did not skip each cell.
    EXPECT_GE(titles, 3);
    EXPECT_TRUE(driver().findByText(QuarvoBundle::localizedString("quarvo_network_feedback")));
    // Closes the menu again, so that fromMenu below starts with the front in place.
    prime->revealToggle();
    advance(0.3);

    // The location step's info text, and the speed history's figures of a fast line.
    auto entry = std::dynamic_pointer_cast<QXNetworkFeedbackViewController>(fromMenu("quarvo_network_feedback"));
    ASSERT_TRUE(entry);
    auto overview = std::dynamic_pointer_cast<QXFeedbackSubmitViewController>(selectThrough(entry->tableView(), 0));
    ASSERT_TRUE(overview);
    auto context = std::dynamic_pointer_cast<QXConfirmContextViewController>(tapThrough(overview->modifyDataButton()));
    ASSERT_TRUE(context);
    auto place = std::dynamic_pointer_cast<QXConfirmLocationViewController>(tapThrough(context->proceedButton()));
    ASSERT_TRUE(place);
    auto info = place->currentLocationInfoLabel();
    EXPECT_EQ(info->text(), QuarvoBundle::localizedString("quarvo_location_info"));
    EXPECT_TRUE(showsWholeText(*info)) << describe(*info);
    // The info text must end above the map, since a whole text could still be covered by it.
    EXPECT_LE(inWindow(*info).maxY(), inWindow(*place->mapView()).minY());

    auto speed = fromMenu("quarvo_speed_test");
    ASSERT_TRUE(speed);
    auto item = speed->navigationItem()->rightBarButtonItem();
    auto history =
        std::dynamic_pointer_cast<QXDataSpeedHistoryViewController>(tapThrough(item ? item->customView() : nullptr));
    ASSERT_TRUE(history);
    // Cells exist only after layout; the row is asked for right after this.
    history->tableView()->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<QXSpeedHistoryCell>(history->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->downloadSpeedLabel()->text(), "154.32");
    EXPECT_EQ(row->uploadSpeedLabel()->text(), "13.45");
    // The order counts: the first four stand side by side from left to right and are compared with
    // their neighbour, in three pairs. Date and location are held only to the window's width of
    // 320.
    std::vector<std::shared_ptr<platform::Label>> labels = {row->downloadSpeedLabel(), row->downloadUnitsLabel(),
                                                            row->uploadSpeedLabel(),   row->uploadUnitsLabel(),
                                                            row->dateLabel(),          row->locationLabel()};
    for (size_t i = 0; i < labels.size(); ++i) {
        auto& label = *labels[i];
        EXPECT_TRUE(showsWholeText(label)) << describe(label);
        EXPECT_LE(inWindow(label).maxX(), 320) << describe(label);
        // Side by side on one line: the next one starts where this one ends.
        if (i + 1 < 4) {
            EXPECT_LE(inWindow(label).maxX(), inWindow(*labels[i + 1]).minX()) << describe(label);
        }
    }
    // Each unit follows its figure closely, however short the figure.
    for (auto [figure, unit] : {std::pair{row->downloadSpeedLabel(), row->downloadUnitsLabel()},
                                std::pair{row->uploadSpeedLabel(), row->uploadUnitsLabel()}}) {
        // Uses the measured text, not the label's frame, because the label may be wider than its
        // figure. A figure that starts at 20 with a text 50 wide ends at 70, so its unit may start
        // at 76 at the latest.
        double textEnd = inWindow(*figure).minX() + platform::singleLineWidth(figure->text(), figure->font());
        EXPECT_LE(inWindow(*unit).minX() - textEnd, 6) << describe(*unit);
    }
}

}  // namespace
