/*
 * Drives the feedback screens and the report service against a sandbox server that plays the back
 * end, and checks what is posted, stored and shown. The fixture writes the settings, brings the
 * network up and shows the core in a window; openEntry then puts the entry screen in front and
 * choose selects a problem row to reach the overview pushed for it. Screens and service meet in
 * one record: the screen fills it, the service posts it, and the entry's history lists it once it
 * is accepted. Replies come in through the run loop, so a test has to wait with runUntil before it
 * looks at their results.
 */
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXIssueHistoryCell.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "platform/foundation/Locale.h"
#include "platform/net/Reachability.h"
#include "platform/services/CarrierInfo.h"
#include "platform/services/LocationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Value;

// The framework core in a window with the host front, the sandbox's report services and a network that is up.
class QXFeedbackTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        sandbox::FeedbackBackEnd::installOn(server());
        // The settings table is kept once it has been read, so the bundle with the sandbox
        // addresses has to be in place before the core or a screen can ask for one.
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"MIXPANEL_TOKEN", "framework-token"},
                                       {"SERVICE_URL", url(sandbox::FeedbackBackEnd::kIssuePath)},
                                       {"GEOCODER_URL", url(sandbox::FeedbackBackEnd::kReverseGeocodePath)}});
        platform::Reachability::shared()->setOnline(true);
        host = platform::NavigationController::create(platform::ViewController::create());
        auto core = QuarvoCore::instance();
        core->setHostAppViewController(host);
        prime = core->primeViewController();
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(prime);
        window->makeKeyAndVisible();
        // Finishes the work that showing the window has queued, so that a test starts from a
        // settled screen.
        runUntilIdle();
    }

    // The entry screen as the menu opens it, in front.
    std::shared_ptr<QXNetworkFeedbackViewController> openEntry() {
        auto entry = QXBaseViewController::createWithDefaultNib<QXNetworkFeedbackViewController>();
        prime->setFrontViewControllerAsNavigationWithRoot(entry, false);
        // The result is dropped: the call is made so that the view, and the table the tests use,
        // is loaded before the entry is handed back.
        entry->view();
        runUntilIdle();
        return entry;
    }
    // Selects a problem type in section 0 (section 1 is the history), gives the push half a second
    // and returns what is then on top. The cast gives null when another screen is there, so
    // callers assert on the result before using it.
    std::shared_ptr<QXFeedbackSubmitViewController> choose(
        const std::shared_ptr<QXNetworkFeedbackViewController>& entry, int row) {
        platform::TestDriver driver(window);
        EXPECT_TRUE(driver.selectRow(entry->tableView(), {0, row}));
        advance(0.5);
        runUntilIdle();
        return std::dynamic_pointer_cast<QXFeedbackSubmitViewController>(
            entry->navigationController()->topViewController());
    }
    // Reads the bodies from the server's record of requests, not from the client, so a report
    // counts once it has arrived. The list grows through the test.
    std::vector<Value> reports() {
        std::vector<Value> bodies;
        for (auto& request : server().requestsTo("POST", sandbox::FeedbackBackEnd::kIssuePath))
            bodies.push_back(Value::parse(request.body));
        return bodies;
    }
    // Expected texts are looked up by key, so the tests do not depend on the wording. A key the
    // bundle lacks comes back as itself and shows up that way in a failed comparison.
    static std::string text(const char* key) { return QuarvoBundle::localizedString(key); }

    // Kept for comparison: the front controller being this one again is how the tests tell that a
    // report has left its screens.
    std::shared_ptr<platform::NavigationController> host;
    std::shared_ptr<QXPrimeViewController> prime;
    std::shared_ptr<platform::Window> window;
};

TEST_F(QXFeedbackTest, ReportCarriesTheRecordAndDeviceValuesWithNullsForWhatIsMissing) {
    // Danish writes the month as "maj", so a time written in the device's language would fail the
    // search for "May" below.
    platform::Locale::setCurrent(platform::Locale("da_DK"));
    platform::CarrierInfo::shared()->setMobileCountryCode(std::nullopt);
    auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue->setValue("issue_type", "Data speed");
    issue->setValue("comments", "a \"quoted\" comment\nwith a break");
    issue->setValue("download_speed_kbps", 1234.567);
    issue->setValue("network_available", true);
    issue->setDate("time", 1400000000);  // 13 May 2014, 16:53:20 UTC
    auto report = QXMarkTheSpotServerManager::sharedInstance()->issueReport(*issue)["issue"];
    // The count takes in the two nested objects and the keys without a value: a missing value is
    // sent as null, not left out.
    ASSERT_EQ(report.size(), 14u);
    EXPECT_EQ(report["comments"], "a \"quoted\" comment\nwith a break");
    EXPECT_DOUBLE_EQ(report["download_speed_kbps"].get<double>(), 1234.567);
    EXPECT_TRUE(report["upload_speed_kbps"].is_null());
    EXPECT_EQ(report["network_available"], true);
    EXPECT_TRUE(report["phone"].is_null());
    auto time = report["time"].get<std::string>();
    EXPECT_NE(time.find("May"), std::string::npos) << time;  // US English whatever the device language
    // The hour depends on the zone the test runs in, so either half of the day will do. At UTC+8
    // the moment is 12:53 AM on 14 May, which still has the month looked for above.
    EXPECT_TRUE(time.find("PM") != std::string::npos || time.find("AM") != std::string::npos) << time;
    ASSERT_EQ(report["address_attributes"].size(), 10u);
    for (auto& [key, value] : report["address_attributes"].items()) EXPECT_TRUE(value.is_null()) << key;
    auto device = report["device_attributes"];
    ASSERT_EQ(device.size(), 5u);
    EXPECT_TRUE(device["mcc"].is_null());
    EXPECT_FALSE(device["mobile_os"].is_null());
    EXPECT_FALSE(device["phone_type"].is_null());
}

TEST_F(QXFeedbackTest, AcceptedReportIsStoredListedAndReturnsToTheHost) {
    platform::LocationManager::setDeviceLocation(platform::Coordinate{55.6761, 12.5683});
    auto entry = openEntry();
    EXPECT_EQ(entry->tableView()->numberOfRowsInSection(1), 0);
    auto submit = choose(entry, 0);
    ASSERT_TRUE(submit);
    EXPECT_EQ(submit->issueTypeLabel()->text(), text("quarvo_dropped_call"));
    // The address comes from the reverse geocoder after the screen has opened. The label and the
    // record's address are not settled before this wait ends.
    ASSERT_TRUE(runUntil([&] { return submit->issue()->stringValue("address_line_1").has_value(); }));
    EXPECT_EQ(submit->addressLabel()->text(), "Havnegade 12, \nNordby Kommune\n9400 Denmark\n");
    EXPECT_DOUBLE_EQ(*submit->issue()->numberValue("latitude"), 55.6761);

    platform::TestDriver(window).tap(submit->submitButton());
    // Checked before the run loop turns again: the button is off while the report is under way,
    // which keeps a second tap from sending it twice.
    EXPECT_FALSE(submit->submitButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return prime->frontViewController() == host; }));
    runUntilIdle();
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["issue"]["issue_type"], text("quarvo_dropped_call"));
    EXPECT_EQ(sent[0]["issue"]["context"], text("quarvo_context_outdoor"));
    EXPECT_EQ(sent[0]["issue"]["address_attributes"]["country_name"], "Denmark");
    EXPECT_EQ(sent[0]["issue"]["network_available"], true);
    auto request = server().requestsTo("POST", sandbox::FeedbackBackEnd::kIssuePath)[0];
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(entry->tableView()->numberOfRowsInSection(1), 1);
    auto row = std::dynamic_pointer_cast<QXIssueHistoryCell>(entry->tableView()->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(row);
    // The same record in the history's one-line form: the parts follow one another on a single
    // line, with the context after a dash.
    EXPECT_EQ(row->locationLabel()->text(),
              "Havnegade 12, Nordby Kommune 9400, Denmark - " + text("quarvo_context_outdoor"));
}

// Sends one report for each kind of reply and checks that it ends in exactly one of two ways:
// stored without an alert, or an alert with nothing stored.
TEST_F(QXFeedbackTest, RefusedOrUnreadableRepliesStoreNothingAndAlert) {
    struct Case {
        const char* name;
        sandbox::SandboxReply reply;
        bool accepted;
    };
    // The status alone does not decide: an empty 204 is accepted, while a reply of plain text
    // fails just as the 500 does.
    std::vector<Case> cases = {
        {"empty 2xx", sandbox::SandboxReply::ofStatus(204), true},
        {"text body", sandbox::SandboxReply::text("ok"), false},
        {"server error", sandbox::SandboxReply::json({{"error", "down"}}, 500), false},
    };
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    for (auto& c : cases) {
        // Takes away what an earlier case has scripted, so that this case is answered by its own
        // reply.
        server().clearScripts();
        server().script("POST", sandbox::FeedbackBackEnd::kIssuePath, c.reply);
        // Both counts are taken anew because results pile up over the loop. The first case stores
        // a record, so the second starts from one record and no alert, and the third from one
        // record and one alert.
        auto alerts = platform::Application::shared()->visibleAlerts().size();
        auto before = NSManagedObjectContext_QXUtils::countOfObjectsInEntity(*context, "QXIssue");
        auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
        issue->setValue("issue_type", c.name);
        QXMarkTheSpotServerManager::sharedInstance()->submitIssue(issue);
        // Waits for either result, so that a wrong one fails in the checks below with its case
        // name and not as a timeout.
        ASSERT_TRUE(runUntil([&] {
            return NSManagedObjectContext_QXUtils::countOfObjectsInEntity(*context, "QXIssue") > before ||
                   platform::Application::shared()->visibleAlerts().size() > alerts;
        })) << c.name;
        EXPECT_EQ(NSManagedObjectContext_QXUtils::countOfObjectsInEntity(*context, "QXIssue") > before, c.accepted)
            << c.name;
        EXPECT_EQ(platform::Application::shared()->visibleAlerts().size() > alerts, !c.accepted) << c.name;
    }
}

TEST_F(QXFeedbackTest, OfflineReportWaitsAndLeavesWhenTheNetworkReturns) {
    auto entry = openEntry();
    auto submit = choose(entry, 1);
    ASSERT_TRUE(submit);
    platform::Reachability::shared()->setOnline(false);
    // Lets the loss of the network reach the service before the tap.
    runUntilIdle();
    platform::TestDriver(window).tap(submit->submitButton());
    EXPECT_EQ(prime->frontViewController(), host);  // offline toast and back to the host at once
    EXPECT_EQ(QXMarkTheSpotServerManager::sharedInstance()->queuedRequestCount(), 1u);
    runUntilIdle();
    EXPECT_TRUE(reports().empty());
    platform::Reachability::shared()->setOnline(true);
    // The entry is no longer in front, but the test's pointer keeps it alive and its table still
    // follows the store.
    ASSERT_TRUE(runUntil([&] { return entry->tableView()->numberOfRowsInSection(1) == 1; }));
    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    // The value dates from the moment of submitting, not of sending: the network is back by the
    // time the report leaves.
    EXPECT_EQ(sent[0]["issue"]["network_available"], false);
    EXPECT_EQ(sent[0]["issue"]["issue_type"], text("quarvo_no_coverage"));
}

TEST_F(QXFeedbackTest, ServiceMadeWhileAlreadyOfflineHoldsReportsBack) {
    // Another service started the monitor, which has already reported the network gone.
    platform::Reachability::shared()->startMonitoring();
    platform::Reachability::shared()->setOnline(false);
    runUntilIdle();
    // The loss was delivered before this call, so the suspended queue has to come from the status
    // as it stands and not from a change seen later.
    auto service = QXMarkTheSpotServerManager::sharedInstance();
    EXPECT_TRUE(service->isQueueSuspended());
    auto alerts = platform::Application::shared()->visibleAlerts().size();
    service->submitIssue(NSManagedObjectContext_QXUtils::createTransientObject("QXIssue"));
    runUntilIdle();
    EXPECT_EQ(service->queuedRequestCount(), 1u);
    EXPECT_EQ(platform::Application::shared()->visibleAlerts().size(), alerts);  // no failed transfer
    platform::Reachability::shared()->setOnline(true);
    ASSERT_TRUE(runUntil([&] { return reports().size() == 1; }));
}

TEST_F(QXFeedbackTest, LocationFailuresShowTheirTextsAndKeepTheRecordsAddress) {
    struct Case {
        bool servicesOn;
        platform::AuthorizationStatus status;
        const char* errorKey;
    };
    // Services switched off and permission denied share one text; the third case has both in order
    // and lacks just the position.
    std::vector<Case> cases = {
        {false, platform::AuthorizationStatus::AuthorizedWhenInUse, "quarvo_feedback_location_disabled"},
        {true, platform::AuthorizationStatus::Denied, "quarvo_feedback_location_disabled"},
        {true, platform::AuthorizationStatus::AuthorizedWhenInUse, "quarvo_feedback_location_not_available"},
    };
    for (auto& c : cases) {
        // None of the cases has a position, so the first two also show that a missing service or
        // permission decides the text before the missing position does. The three values are set
        // on each pass, so no case inherits from the one before.
        platform::LocationManager::setDeviceLocation(std::nullopt);
        platform::LocationManager::setLocationServicesEnabled(c.servicesOn);
        platform::LocationManager::setAuthorizationStatus(c.status);
        auto entry = openEntry();
        auto submit = choose(entry, 0);
        ASSERT_TRUE(submit);
        EXPECT_FALSE(submit->errorLabel()->isHidden()) << c.errorKey;
        EXPECT_EQ(submit->errorLabel()->text(), text(c.errorKey));
        EXPECT_EQ(submit->addressLabel()->text(), text("quarvo_feedback_addreess_not_available"));
        EXPECT_FALSE(submit->issue()->numberValue("latitude"));
    }
}

TEST_F(QXFeedbackTest, EntryKeepsOneRecordAndTheOverviewStampsANewTimeEachVisit) {
    auto entry = openEntry();
    EXPECT_EQ(entry->issue()->stringValue("group"), text("quarvo_group_consumer"));
    EXPECT_EQ(platform::LocationManager::authorizationRequestCount(), 1);
    auto first = choose(entry, 0);
    ASSERT_TRUE(first);
    auto firstTime = first->issue()->dateValue("time");
    first->issue()->setValue("comments", "kept");
    entry->navigationController()->popViewControllerAnimated(false);
    // Moves the clock well on, so that the second visit's time is clearly later than the first.
    advance(60);
    auto second = choose(entry, 1);
    ASSERT_TRUE(second);
    // Both visits work on the entry's one record. That is why the comment set on the first is
    // still there on the second, while the type and the time are written anew.
    EXPECT_EQ(second->issue(), entry->issue());
    EXPECT_EQ(second->issue()->stringValue("comments"), "kept");
    EXPECT_EQ(second->issue()->stringValue("issue_type"), text("quarvo_no_coverage"));
    EXPECT_GT(*second->issue()->dateValue("time"), *firstTime);
}

class QXNetworkFeedbackAddressTest : public testsupport::PlatformTest {};

TEST_F(QXNetworkFeedbackAddressTest, AddressTextsStartWithTheFirstPresentPart) {
    auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue->setValue("locality", "9400");
    issue->setValue("country_name", "Denmark");
    // With just these two parts set, neither text opens with the comma or line break of a missing
    // part. The history's form keeps the space that stands before the locality.
    EXPECT_EQ(QXFeedbackSubmitViewController::addressText(*issue), "9400 Denmark\n");
    EXPECT_EQ(QXNetworkFeedbackViewController::historyAddressText(*issue), " 9400, Denmark");
}

}  // namespace
