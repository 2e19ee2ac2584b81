/*
 * Drives the speed-test screen through real taps against sandbox routes and a manual clock, then
 * checks what it shows, reports and stores. The fixture builds the app around it; tests that need
 * the screen reach it through the side menu, where the pacer is put in as the engine's delegate
 * with the screen behind it. Results are read from labels, the screen's issue record, the server's
 * request list and the shared store. Locale, reachability and user defaults belong to the process,
 * so a test that changes one relies on the next SetUp or a scope guard to restore it.
 */
#include "framework/speedtest/QXDataSpeedViewController.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <numbers>

#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/speedtest/QXDataSpeedHistoryViewController.h"
#include "framework/speedtest/QXSpeedHistoryCell.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "sandbox/server/SpeedTestRoutes.h"
#include "framework/ui/QXNotificationView.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/DrawnFindings.h"
#include "tests/framework/speedtest/SpeedTestPacing.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Value;

// Looks the expected wording up by key, so the checks hold whatever the string resources say.
std::string text(const char* key) { return QuarvoBundle::localizedString(key); }

// Builds the expected figure apart from the screen's own formatter, so a fault there cannot cancel
// itself out. It suits values shown under en_US: 4.194304 becomes "4.19".
std::string twoDecimals(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Reads the rotation back out of the transform matrix, where a is the cosine and b the sine. atan2
// answers between -180 and 180 degrees, which covers the needle's range of -120 to 120 without
// ambiguity.
double degreesOf(const platform::View& view) {
    auto t = view.transform();
    return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

// The framework core in a window with the host front, the side menu of the shipped content with the module
// rows on (as the brand that offers them sets it), the sandbox's speed-test files (small stand-ins for the
// large ones) and report service, and a network that is up. Transfers are paced on the manual clock.
class QXDataSpeedViewControllerTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // Pinned for each test because the units test leaves da_DK as the current locale, which
        // would turn the expected "0.00" into a figure with a comma.
        platform::Locale::setCurrent(platform::Locale("en_US"));
        sandbox::FeedbackBackEnd::installOn(server());
        sandbox::SpeedTestRoutes routes;
        routes.sizeForFile = [](const std::string& name) -> std::optional<size_t> {
            // A name with no nominal size stays unknown. Sizes up to 256 KiB are kept, so the
            // probe file has its real length and takes 0.5 s at 512 KiB/s; a larger file shrinks
            // to 64 KiB but can still be asked for by its own name.
            auto nominal = sandbox::SpeedTestRoutes::nominalSize(name);
            if (!nominal) return std::nullopt;
            return *nominal <= 256 * 1024 ? *nominal : 64 * 1024;
        };
        routes.installOn(server());
        // The addresses come from the same constants and route object that were installed on the
        // server, so the app's requests and the sandbox's paths cannot drift apart.
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"MIXPANEL_TOKEN", "framework-token"},
                                       {"SERVICE_URL", url(sandbox::FeedbackBackEnd::kIssuePath)},
                                       {"GEOCODER_URL", url(sandbox::FeedbackBackEnd::kReverseGeocodePath)},
                                       {"SPEEDTEST_DOWNLOAD_URL", url(routes.downloadPrefix)},
                                       {"SPEEDTEST_UPLOAD_URL", url(routes.uploadPath)}});
        // Reachability is one shared object, and the offline test leaves it off.
        platform::Reachability::shared()->setOnline(true);
        // Only created here. It is attached in openFromMenu, since the engine it paces belongs to
        // a screen that does not exist yet.
        pacer = std::make_shared<speedtesttest::PacedDelegate>(clock());

        host = platform::NavigationController::create(platform::ViewController::create());
        auto core = QuarvoCore::instance();
        // The operator's downloaded menu: the return row's section, then the modules.
        QXLocation::clear();
        QXLink::clear();
        // The "Menu" entry holds the "_speedTest" link that openFromMenu searches for by type;
        // without it no test could reach the screen.
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(
            *NSManagedObjectContext_QXUtils::quarvoSharedContext(),
            Value::array(
                {Value{{"page", "Start"},
                       {"position", "AppCenter"},
                       {"link", Value::array({Value{{"type", "_hostApp"}, {"title", "Back"}}})}},
                 Value{{"page", "Start"},
                       {"position", "Menu"},
                       {"title", "quarvo_menu_section_support"},
                       {"link", Value::array({Value{{"type", "_networkFeedback"}, {"title", "quarvo_network_feedback"}},
                                              Value{{"type", "_speedTest"}, {"title", "quarvo_speed_test"}}})}}}),
            QXLocation::kEntityName);
        core->setHostAppViewController(host);
        core->setMarkTheSpotAvailable(true);
        prime = core->primeViewController();
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(prime);
        window->makeKeyAndVisible();
        // Lets the work queued by building the window finish, so that a test starts from a settled
        // screen.
        runUntilIdle();
    }

    // Side menu -> the speed-test row: the screen in front, its engine paced.
    std::shared_ptr<QXDataSpeedViewController> openFromMenu() {
        prime->revealToggle();
        advance(0.3);
        auto menu = std::dynamic_pointer_cast<QXMenuViewController>(QuarvoCore::instance()->menuViewController());
        EXPECT_TRUE(menu);
        // Failures are recorded with EXPECT and answered with null, because the ASSERT macros
        // return void and cannot be used in a function that returns a value. Callers must
        // therefore ASSERT on the pointer they get.
        if (!menu) return nullptr;
        auto table = menu->tableView();
        table->layoutIfNeeded();
        std::optional<platform::IndexPath> speedRow;
        // Both loops test speedRow, so the search ends at the first match and does not run on into
        // later sections.
        for (int section = 0; section < table->numberOfSections() && !speedRow; ++section)
            for (int row = 0; row < table->numberOfRowsInSection(section) && !speedRow; ++row) {
                // Section 0 is not asked for a link; its rows count as no match.
                auto link = section > 0 ? menu->getLinkForIndexPath({section, row}) : nullptr;
                if (link && link->type() == "_speedTest") speedRow = platform::IndexPath{section, row};
            }
        EXPECT_TRUE(speedRow);
        if (!speedRow) return nullptr;
        EXPECT_TRUE(platform::TestDriver(window).selectRow(table, *speedRow));
        advance(0.5);
        // The screen is the first controller of the navigation stack in front. The empty check has
        // to come before front(), which is undefined on an empty vector.
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(prime->frontViewController());
        auto screen = navigation && !navigation->viewControllers().empty()
                          ? std::dynamic_pointer_cast<QXDataSpeedViewController>(navigation->viewControllers().front())
                          : nullptr;
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        screen->view();
        runUntilIdle();
        // The screen is set as the pacer's next before the pacer becomes the delegate, so no
        // callback can meet a pacer with nothing behind it. The one pacer serves each visit: a
        // second call moves it to the new screen, while an onReport hook stays in place until a
        // test replaces it.
        pacer->next = screen;
        screen->speedTestManager()->setDelegate(pacer);
        return screen;
    }

    // The speed screen's history button -> the history.
    std::shared_ptr<QXDataSpeedHistoryViewController> openHistory(
        const std::shared_ptr<QXDataSpeedViewController>& screen) {
        // Needs a stored speed report, since without one the bar has no right item. The caller
        // then gets a failed expectation and null.
        auto item = screen->navigationItem()->rightBarButtonItem();
        EXPECT_TRUE(item && item->customView());
        if (!item || !item->customView()) return nullptr;
        EXPECT_TRUE(platform::TestDriver(window).tap(item->customView()));
        advance(0.5);
        // The history is pushed on the screen's own stack, so it is looked for at the top, not at
        // the front as in openFromMenu.
        auto history = std::dynamic_pointer_cast<QXDataSpeedHistoryViewController>(
            screen->navigationController()->topViewController());
        EXPECT_TRUE(history);
        if (history) history->tableView()->layoutIfNeeded();
        return history;
    }

    bool tap(const std::shared_ptr<platform::View>& view) { return platform::TestDriver(window).tap(view); }
    std::shared_ptr<platform::View> shown(const std::string& label) {
        return platform::TestDriver(window).findByText(label);
    }

    // Parses the body of each request posted to the issue path, so the size of the result is also
    // the number of reports sent.
    std::vector<Value> reports() {
        std::vector<Value> bodies;
        for (auto& request : server().requestsTo("POST", sandbox::FeedbackBackEnd::kIssuePath))
            bodies.push_back(Value::parse(request.body));
        return bodies;
    }
    // Counts in the shared store. The record holds the localized text of its type and not the key,
    // so the predicate has to compare with text(); issues of another type are left out.
    static size_t storedSpeedReports() {
        platform::FetchRequest request("QXIssue");
        request.setPredicate(platform::Predicate::format("issue_type == %@", text("quarvo_report_data_speed")));
        return NSManagedObjectContext_QXUtils::quarvoSharedContext()->countForFetchRequest(request);
    }

    std::shared_ptr<speedtesttest::PacedDelegate> pacer;
    // Also marks the end of a report: once one is sent, this controller is the front one again.
    std::shared_ptr<platform::NavigationController> host;
    std::shared_ptr<QXPrimeViewController> prime;
    std::shared_ptr<platform::Window> window;
};

// One long visit in which the stages build on each other: the stored report of the first run
// brings the history button, and the counts after the failed run are compared with the single
// report sent before.
TEST_F(QXDataSpeedViewControllerTest, MeasuredSpeedsAreReportedAndListedAndAFailedRunStoresNothing) {
    auto screen = openFromMenu();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), text("quarvo_data_speed_title"));
    EXPECT_FALSE(screen->navigationItem()->rightBarButtonItem());  // no report stored yet
    EXPECT_EQ(screen->downloadSpeedLabel()->text(), "0.00");
    EXPECT_TRUE(screen->secondaryButton()->isHidden());

    std::vector<double> angles;
    // Samples the needle at each progress report, since after the run it is back at rest and shows
    // nothing of the way it moved.
    pacer->onReport = [&](SpeedTestManager&, bool) { angles.push_back(degreesOf(*screen->needleImageView())); };
    ASSERT_TRUE(tap(screen->mainButton()));
    // Checked with no waiting in between: the tap itself must switch the state and the button.
    EXPECT_EQ(screen->speedtestState(), QXDataSpeedViewController::Running);
    EXPECT_EQ(screen->mainButton()->currentTitle(), text("quarvo_cancel"));
    ASSERT_TRUE(runUntil([&] { return screen->speedtestState() == QXDataSpeedViewController::Done; }));

    // The needle followed the transfers and went back to rest over a second.
    ASSERT_FALSE(angles.empty());
    // The needle gains 12 degrees per Mbit/s from -120. The download's 4.19 Mbit/s stands near
    // -69.7 and the upload's 0.82 Mbit/s near -110.2, so a value above -100 shows that the
    // download moved it.
    EXPECT_GT(*std::max_element(angles.begin(), angles.end()), -100);
    EXPECT_NEAR(degreesOf(*screen->needleImageView()), -120, 1e-6);
    // The transform already holds the final angle while the turn is recorded as an animation on
    // the layer, so the two are checked separately.
    auto turn = screen->needleImageView()->layer().animationForKey(QXDataSpeedViewController::kNeedleAnimationKey);
    ASSERT_TRUE(turn);
    EXPECT_DOUBLE_EQ(turn->duration, 1.0);

    // Paced at 512 KiB/s down and 100 KiB/s up; stored in kB/s, shown in Mbit/s.
    auto download = screen->issue()->numberValue("download_speed_kbps");
    auto upload = screen->issue()->numberValue("upload_speed_kbps");
    ASSERT_TRUE(download && upload);
    // 512 KiB/s is 524288 bytes a second, or 524.288 in units of 1000 bytes. The tolerance is
    // about 1% here and about 10% for the upload.
    EXPECT_NEAR(*download, 524.288, 5);
    EXPECT_NEAR(*upload, 102.4, 10);
    // Bytes to bits is the factor 8, thousands to millions the division by 1000: 524.288 gives
    // 4.194304 and the label "4.19".
    const std::string downloadText = twoDecimals(*download * 8 / 1000);
    EXPECT_EQ(screen->downloadSpeedLabel()->text(), downloadText);
    EXPECT_EQ(screen->downloadUnitsLabel()->text(), text("quarvo_mb_s"));
    EXPECT_EQ(screen->uploadSpeedLabel()->text(), twoDecimals(*upload * 8 / 1000));
    // Even at the low end of the tolerance, 92.4 * 8 is 739 kbit/s, above the 500 kbit/s at which
    // the unit changes, so the expected unit does not depend on small timing differences.
    EXPECT_EQ(screen->uploadUnitsLabel()->text(), text("quarvo_mb_s"));
    // In the done state the main button leads to the report, so starting over needs the second
    // button.
    EXPECT_FALSE(screen->secondaryButton()->isHidden());
    EXPECT_EQ(screen->mainButton()->currentTitle(), text("quarvo_report_data_speed"));
    // Drawn for a person to look at: the gauge at 6 Mbit/s over the results.
    screen->animateNeedleForSpeed(6'000'000);
    EXPECT_TRUE(platform::Renderer::writePng(*window, testsupport::artifactsFolder() / "data-speed.png", 1));
    // Takes back the -48 degrees that 6 Mbit/s gives, as the drawing is no part of the run.
    screen->resetNeedle(false);

    // Report -> the issue overview with this record -> send: the back end accepts it and it is stored.
    ASSERT_TRUE(tap(screen->mainButton()));
    advance(0.5);
    auto submit =
        std::dynamic_pointer_cast<QXFeedbackSubmitViewController>(screen->navigationController()->topViewController());
    ASSERT_TRUE(submit);
    // The overview must hold the very record the screen filled in, so that the measured figures
    // are the ones sent.
    EXPECT_EQ(submit->issue(), screen->issue());
    ASSERT_TRUE(tap(submit->submitButton()));
    // The host coming back to the front is the sign that sending has ended; the idle run after it
    // lets remaining work finish before requests and store are counted.
    ASSERT_TRUE(runUntil([&] { return prime->frontViewController() == host; }));
    runUntilIdle();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["issue"]["issue_type"], text("quarvo_report_data_speed"));
    EXPECT_EQ(sent[0]["issue"]["context"], text("quarvo_context_outdoor"));
    // The number travels at full precision, not as the two-decimal text of the label.
    EXPECT_DOUBLE_EQ(sent[0]["issue"]["download_speed_kbps"].get<double>(), *download);
    EXPECT_EQ(storedSpeedReports(), 1u);

    // The next visit has the history button; the history shows the figures the screen showed.
    auto again = openFromMenu();
    ASSERT_TRUE(again);
    auto history = openHistory(again);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->title(), text("quarvo_data_speed_history_title"));
    ASSERT_EQ(history->tableView()->numberOfRowsInSection(0), 1);
    auto row = std::dynamic_pointer_cast<QXSpeedHistoryCell>(history->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->downloadSpeedLabel()->text(), downloadText);
    EXPECT_EQ(row->downloadUnitsLabel()->text(), text("quarvo_mb_s"));
    // Takes the history off the stack, so that the speed screen's main button can be tapped again.
    again->navigationController()->popViewControllerAnimated(false);
    runUntilIdle();

    // A run whose upload the server refuses is not a result: failure text, idle, nothing to report.
    server().script("POST", "/quarvo/speedtest/upload", sandbox::SandboxReply::ofStatus(500));
    // The hook reads the first screen's needle and would go on recording it during this screen's
    // run.
    pacer->onReport = nullptr;
    ASSERT_TRUE(tap(again->mainButton()));
    // Waits for the message and not for the idle state, as the message is what the next checks
    // look at.
    ASSERT_TRUE(runUntil([&] { return shown(text(QXDataSpeedViewController::kFailedKey)) != nullptr; }));
    advance(QXNotificationView::kAnimationDuration);  // the toast slid in: its whole text reads
    EXPECT_EQ(testsupport::drawnFindings(*window, {platform::DrawnScreenFinding::Rule::CutShort}), "");
    EXPECT_EQ(again->speedtestState(), QXDataSpeedViewController::Idle);
    EXPECT_EQ(again->mainButton()->currentTitle(), text("quarvo_start_measurement"));
    EXPECT_TRUE(again->secondaryButton()->isHidden());
    // Only the upload is refused, so a download speed had been measured by then. It must be
    // cleared from label and record as well, or half a result could be reported.
    EXPECT_EQ(again->downloadSpeedLabel()->text(), "0.00");
    EXPECT_EQ(again->uploadSpeedLabel()->text(), "0.00");
    EXPECT_FALSE(again->issue()->numberValue("download_speed_kbps"));
    EXPECT_FALSE(again->issue()->numberValue("upload_speed_kbps"));
    runUntilIdle();
    // Still the one report from the first run: the failed run added neither a request nor a
    // record.
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(storedSpeedReports(), 1u);
}

TEST_F(QXDataSpeedViewControllerTest, CancelReturnsToIdleAndANewRunCompletes) {
    auto screen = openFromMenu();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tap(screen->mainButton()));
    ASSERT_TRUE(runUntil([&] { return screen->speedtestState() == QXDataSpeedViewController::Done; }));
    // Makes sure there is a figure to lose; otherwise the check after the cancel that the record
    // has none would prove nothing.
    ASSERT_TRUE(screen->issue()->numberValue("download_speed_kbps"));

    // A new test from the done state, cancelled while its first bytes come in.
    bool cancel = true;
    // Taps cancel from inside a progress callback, so the engine is stopped while it is still
    // reporting. The Running test matters: once the screen is idle the same button starts a run,
    // and a further report would set one off.
    pacer->onReport = [&](SpeedTestManager&, bool) {
        if (cancel && screen->speedtestState() == QXDataSpeedViewController::Running) tap(screen->mainButton());
    };
    ASSERT_TRUE(tap(screen->secondaryButton()));
    // The state was Done before the tap, so Idle can only be reached through the cancelled run.
    ASSERT_TRUE(runUntil([&] { return screen->speedtestState() == QXDataSpeedViewController::Idle; }));
    runUntilIdle();
    EXPECT_EQ(screen->mainButton()->currentTitle(), text("quarvo_start_measurement"));
    EXPECT_EQ(screen->downloadSpeedLabel()->text(), "0.00");
    // A speed of zero falls in the lower unit, so the unit label has to go back from Mbit/s along
    // with the figure.
    EXPECT_EQ(screen->downloadUnitsLabel()->text(), text("quarvo_kb_s"));
    EXPECT_FALSE(screen->issue()->numberValue("download_speed_kbps"));
    EXPECT_FALSE(screen->issue()->numberValue("upload_speed_kbps"));
    EXPECT_NEAR(degreesOf(*screen->needleImageView()), -120, 1e-6);
    auto turn = screen->needleImageView()->layer().animationForKey(QXDataSpeedViewController::kNeedleAnimationKey);
    ASSERT_TRUE(turn);
    EXPECT_DOUBLE_EQ(turn->duration, 1.0);

    // The hook stays installed and reads this flag by reference, so clearing it lets the next run
    // through to the end.
    cancel = false;
    ASSERT_TRUE(tap(screen->mainButton()));
    ASSERT_TRUE(runUntil([&] { return screen->speedtestState() == QXDataSpeedViewController::Done; }));
    EXPECT_NEAR(*screen->issue()->numberValue("download_speed_kbps"), 524.288, 5);
}

TEST_F(QXDataSpeedViewControllerTest, WithoutANetworkNoTestStarts) {
    auto screen = openFromMenu();
    ASSERT_TRUE(screen);
    // Switched off only after the screen is open, so the test covers the check made at the tap.
    platform::Reachability::shared()->setOnline(false);
    runUntilIdle();
    ASSERT_TRUE(tap(screen->mainButton()));
    EXPECT_EQ(screen->speedtestState(), QXDataSpeedViewController::Idle);
    runUntilIdle();
    EXPECT_TRUE(shown(text("quarvo_speed_test_not_available")));
    // The 256k file is the first request of a run, so its absence shows that no transfer was
    // begun.
    EXPECT_TRUE(server().requestsTo("GET", "/quarvo/speedtest/256k.txt").empty());
}

TEST_F(QXDataSpeedViewControllerTest, UnitsTextsAndNeedleFollowTheSpeed) {
    struct Case {
        double bitsPerSecond;
        const char* value;
        const char* unitKey;  // none: no unit
        float degrees;
    };
    // The unit changes at 500 kbit/s, which already reads "0.50" Mbit/s. The angle is -120 plus 12
    // degrees per Mbit/s: 12.345678 * 12 - 120 is 28.148. It stops at 120 from 20 Mbit/s on, so 90
    // Mbit/s gives the same. A speed that is not a number reads "n/a", has no unit and leaves the
    // needle at rest.
    const Case cases[] = {
        {0, "0.00", "quarvo_kb_s", -120},
        {400'000, "400.00", "quarvo_kb_s", -115.2f},
        {500'000, "0.50", "quarvo_mb_s", -114},
        {10'000'000, "10.00", "quarvo_mb_s", 0},
        {12'345'678, "12.35", "quarvo_mb_s", 28.148f},
        {20'000'000, "20.00", "quarvo_mb_s", 120},
        {90'000'000, "90.00", "quarvo_mb_s", 120},
        {std::numeric_limits<double>::quiet_NaN(), "n/a", nullptr, -120},
    };
    for (const auto& c : cases) {
        // Starts at 0 so that the not-a-number case shows whether metricForSpeed wrote its result:
        // a value left alone would read "0.00" and not "n/a".
        double value = 0;
        auto unit = QXDataSpeedViewController::metricForSpeed(c.bitsPerSecond, &value);
        EXPECT_EQ(unit, c.unitKey ? text(c.unitKey) : "") << c.bitsPerSecond;
        EXPECT_EQ(QXDataSpeedViewController::formatSpeed(value), c.value) << c.bitsPerSecond;
        EXPECT_NEAR(QXDataSpeedViewController::needleAngleForSpeed(c.bitsPerSecond), c.degrees, 1e-3)
            << c.bitsPerSecond;
    }
    platform::Locale::setCurrent(platform::Locale("da_DK"));
    EXPECT_EQ(QXDataSpeedViewController::formatSpeed(0.5), "0,50");
}

TEST_F(QXDataSpeedViewControllerTest, HistoryListsSpeedReportsNewestFirstAndFollowsTheStore) {
    // Dates in the brand's pattern, as the report that was sent wrote them.
    platform::UserDefaults::standard()->registerDefaults(Value{{"DATE_FORMAT", "dd.MM.yyyy"}});
    // Resets the pattern when the test is left, also when a failed ASSERT returns early. The
    // standard defaults are shared, so the pattern would otherwise reach later tests.
    struct NoPattern {
        ~NoPattern() { platform::UserDefaults::standard()->registerDefaults(Value{{"DATE_FORMAT", ""}}); }
    } noPatternAfter;
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    // Inserts one issue without saving; the caller saves when the store should publish it. With no
    // download given the attribute stays unset, which is how a row with "n/a" arises. The upload
    // is fixed at 50 kB/s, shown as 400.00 kbit/s in each row.
    auto add = [&](double time, std::optional<double> download, Value addressLines, const std::string& type) {
        auto issue = context->insertNewObject("QXIssue");
        issue->setValue("issue_type", type);
        issue->setDate("time", time);
        if (download) issue->setValue("download_speed_kbps", *download);
        issue->setValue("upload_speed_kbps", 50.0);
        for (auto& [key, line] : addressLines.items()) issue->setValue(key, line);
    };
    const std::string speed = text("quarvo_report_data_speed");
    add(1'400'000'000, 1250.0,
        {{"address_line_1", "Havnegade"},
         {"address_line_2", "12"},
         {"address_line_5", "Region"},
         {"address_line_6", "Nordby"}},
        speed);
    add(1'400'100'000, std::nullopt, {{"address_line_2", "7"}}, speed);
    add(1'400'200'000, 80.0, Value::object(), speed);
    // The newest issue at this point but of another type: if the list did not filter by type, it
    // would stand first.
    add(1'400'300'000, 10.0, Value::object(), text("quarvo_dropped_call"));
    context->save();

    auto screen = openFromMenu();
    ASSERT_TRUE(screen);
    auto history = openHistory(screen);
    ASSERT_TRUE(history);
    auto table = history->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    auto rowAt = [&](int row) {
        return std::dynamic_pointer_cast<QXSpeedHistoryCell>(table->cellForRowAtIndexPath({0, row}));
    };
    auto circle = [](const char* name) {
        return platform::Image::named(QXNetworkFeedbackViewController::imagePath(name));
    };
    struct Expected {
        const char* download;
        const char* downloadUnitKey;
        const char* location;
        const char* circle;
        double time;
    };
    const Expected rows[] = {
        {"0.64", "quarvo_mb_s", "", "circle_top.png", 1'400'200'000},
        {"n/a", nullptr, " 7", "circle_mid.png", 1'400'100'000},
        {"10.00", "quarvo_mb_s", "Havnegade 12 Nordby Region", "circle_bot.png", 1'400'000'000},
    };
    // The row adds the time of day to the brand's date pattern. The expected text is formatted
    // here from the same instants, so no clock time has to be written out in the test.
    auto pattern = platform::DateFormatter::create();
    pattern->setDateFormat("dd.MM.yyyy HH:mm");
    for (int i = 0; i < 3; ++i) {
        auto row = rowAt(i);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->downloadSpeedLabel()->text(), rows[i].download) << i;
        EXPECT_EQ(row->downloadUnitsLabel()->text(), rows[i].downloadUnitKey ? text(rows[i].downloadUnitKey) : "") << i;
        EXPECT_EQ(row->uploadSpeedLabel()->text(), "400.00") << i;
        EXPECT_EQ(row->uploadUnitsLabel()->text(), text("quarvo_kb_s")) << i;
        EXPECT_EQ(row->locationLabel()->text(), rows[i].location) << i;
        EXPECT_EQ(row->issueTypeBackgroundImageView()->image(), circle(rows[i].circle)) << i;
        EXPECT_EQ(row->dateLabel()->text(), pattern->stringFromDate(rows[i].time)) << i;
    }

    // A report accepted while the list is open joins it at the top.
    add(1'400'400'000, 2000.0, Value::object(), speed);
    context->save();
    // The open list learns of the save through queued work, with no reload asked for by the test.
    runUntilIdle();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    // 2000 kB/s times 8 is 16 Mbit/s. Its time is the latest, so it must push the other rows down.
    EXPECT_EQ(rowAt(0)->downloadSpeedLabel()->text(), "16.00");
}

}  // namespace
