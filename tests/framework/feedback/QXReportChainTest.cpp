/*
 * Walks the whole reporting path, from the entry screen over the overview and the context,
 * location, group and comments steps to the summary, and follows reports that are held while they
 * cannot be sent. launch and endProcess play one process after another over the same data home,
 * which is how the tests show that a held report survives and is sent once. The helpers build on
 * each other: openOverview waits for the address, openLocationStep goes on from there, and
 * searchAndPick replaces the address with a place from the search. Results are read in three
 * places: the shared record, the requests the server has received, and the toasts and alerts on
 * the screen. Later tests open single screens, to check the comment box, the summary text and the
 * address search's pin.
 */
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXAdditionalCommentsViewController.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXConfirmLocationViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXFeedbackSummaryViewController.h"
#include "framework/feedback/QXGooglePlacesAutocompleteViewController.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/Reachability.h"
#include "platform/foundation/Paths.h"
#include "platform/services/LocationManager.h"
#include "platform/services/LocationSource.h"
#include "platform/services/PinAnnotationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "sandbox/operator/FeedbackBackEnd.h"
#include "tests/support/DrawnFindings.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/DrawnInk.h"
#include "tests/support/SandboxTest.h"

namespace {

using platform::Value;

const platform::Coordinate kHere{55.6761, 12.5683};        // the demo street "Havnegade 12"
const platform::Coordinate kStrandvejen{57.4512, 9.9871};  // a demo place of the address search
const platform::Coordinate kTorvet{57.4478, 9.9932};       // another demo place

// The framework core in a window with the host in front, the sandbox's report and places services, the
// network up and the device at a known position. Each "launch" is one process over the same data home.
class QXReportChainTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        sandbox::FeedbackBackEnd::installOn(server());
        // Kept as a member so that writeSettings can change one address and write the rest again
        // unchanged.
        settings = {{"MIXPANEL_TOKEN", "framework-token"},
                    {"SERVICE_URL", url(sandbox::FeedbackBackEnd::kIssuePath)},
                    {"GEOCODER_URL", url(sandbox::FeedbackBackEnd::kReverseGeocodePath)},
                    {"PLACES_URL", url(sandbox::FeedbackBackEnd::kPlacesPath)},
                    {"PLACES_API_KEY", "test-places-key"}};
        bundle = frameworktest::makeMainBundle(sourceDir() / "resources", home(), settings);
        launch(true);
    }

    // Sets up again what endProcess has dropped, in the order a start needs: bundle path, network
    // and position, then the core and its window.
    void launch(bool online) {
        platform::Bundle::setMainBundlePath(bundle);
        platform::Reachability::shared()->setOnline(online);
        platform::LocationManager::setDeviceLocation(kHere);
        host = platform::NavigationController::create(platform::ViewController::create());
        auto core = QuarvoCore::instance();
        core->setHostAppViewController(host);
        prime = core->primeViewController();
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(prime);
        window->makeKeyAndVisible();
        // Comes after the window and the core's screens exist, since a held report that is refused
        // shows an alert and a toast over them.
        QXMarkTheSpotServerManager::resumeHeldReports();
        runUntilIdle();
    }
    // The end of the process: nothing of it stays but the data home.
    void endProcess() {
        // The screens go first, then the work still queued, then the shared instances, and last
        // the observers, so that nothing of the old process runs in the next. Files are not
        // touched. A screen pointer taken before this call belongs to the old process and should
        // not be used after the next launch.
        window.reset();
        prime.reset();
        host.reset();
        platform::RunLoop::main().reset();
        platform::SharedInstances::resetAll();
        platform::NotificationCenter::defaultCenter().reset();
    }

    // Gives a transition half a second of test time, then finishes the work it has queued. Reading
    // the top screen without this could still find the one before.
    void settle() {
        advance(0.5);
        runUntilIdle();
    }
    // Gives null when the front controller is no navigation controller or has another kind of
    // screen on top. The latter is also the case once a report has returned to the host, whose
    // root is a plain controller.
    template <class Screen>
    std::shared_ptr<Screen> top() {
        auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(prime->frontViewController());
        return navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
    }
    // From the side menu's entry screen to the issue overview of the first problem type, address found.
    std::shared_ptr<QXFeedbackSubmitViewController> openOverview() {
        // Uses EXPECT because the ASSERT macros need a function that returns void. A failure here
        // therefore does not stop the test, and callers have to assert on the pointer.
        auto entry = QXBaseViewController::createWithDefaultNib<QXNetworkFeedbackViewController>();
        prime->setFrontViewControllerAsNavigationWithRoot(entry, false);
        runUntilIdle();
        EXPECT_TRUE(driver().selectRow(entry->tableView(), {0, 0}));
        settle();
        auto overview = top<QXFeedbackSubmitViewController>();
        // The null check comes first, so the wait never touches a missing overview. Waiting for
        // the address means that a report sent from here has it.
        EXPECT_TRUE(overview && runUntil([&] { return overview->issue()->stringValue("address_line_1").has_value(); }));
        return overview;
    }
    // Change details, then Next on the context step: the location step.
    std::shared_ptr<QXConfirmLocationViewController> openLocationStep() {
        auto overview = openOverview();
        if (!overview) return nullptr;
        driver().tap(overview->modifyDataButton());
        settle();
        auto context = top<QXConfirmContextViewController>();
        EXPECT_TRUE(context);
        // Stops here with null when the step is missing, as the tap below would go through the
        // pointer.
        if (!context) return nullptr;
        driver().tap(context->proceedButton());
        settle();
        return top<QXConfirmLocationViewController>();
    }
    // Edit address, type the text, pick the first suggestion: back on the step with the place's address.
    void searchAndPick(const std::shared_ptr<QXConfirmLocationViewController>& step, const std::string& typed,
                       const std::string& street) {
        // An ASSERT that fails in here leaves this helper but not the test that called it.
        driver().tap(step->typeAddressButton());
        settle();
        // The search is presented over the navigation controller, not pushed on it, so top() would
        // still give the location step.
        auto search = std::dynamic_pointer_cast<QXGooglePlacesAutocompleteViewController>(
            step->navigationController()->presentedViewController());
        ASSERT_TRUE(search);
        driver().type(search->searchBar()->searchField(), typed);
        // The suggestions come from the server. Before they arrive there is no row to select.
        ASSERT_TRUE(runUntil([&] { return !search->places().empty(); }));
        ASSERT_TRUE(driver().selectRow(search->resultsTableView(), {0, 0}));
        // The address reaches the record some time after the pick. The street has to differ from
        // the one already there, or the wait would end at once.
        ASSERT_TRUE(runUntil([&] { return step->issue()->stringValue("address_line_1") == street; }));
        settle();
        EXPECT_FALSE(step->navigationController()->presentedViewController());
    }

    std::vector<Value> reports() {
        std::vector<Value> bodies;
        for (auto& request : server().requestsTo("POST", sandbox::FeedbackBackEnd::kIssuePath))
            bodies.push_back(Value::parse(request.body));
        return bodies;
    }
    // Toasts over the reveal container that show the text of `key`.
    int toasts(const char* key) {
        // Counts toasts that are still in the view at this moment, so one that has already been
        // taken away is not included. The label is checked for null before its text is read.
        int count = 0;
        for (auto& view : prime->view()->subviews())
            if (auto toast = std::dynamic_pointer_cast<QXNotificationView>(view))
                if (toast->messageLabel() && toast->messageLabel()->text() == text(key)) ++count;
        return count;
    }
    // Made anew on each call, because launch replaces the window and a driver that was kept would
    // go on tapping in the old one.
    platform::TestDriver driver() { return platform::TestDriver(window); }
    // To be called between endProcess and launch: a process keeps the table it has read, so a file
    // changed later would go unnoticed until the next one.
    void writeSettings(const std::string& serviceURL) {
        settings["SERVICE_URL"] = serviceURL;
        platform::PropertyList::writeFile(bundle / "QuarvoSettings.plist", settings);
    }
    static std::string text(const char* key) { return QuarvoBundle::localizedString(key); }

    Value settings;
    // Stays the same over the processes of a test, while the host, the core's controller and the
    // window below are made again by each launch.
    std::filesystem::path bundle;
    std::shared_ptr<platform::NavigationController> host;
    std::shared_ptr<QXPrimeViewController> prime;
    std::shared_ptr<platform::Window> window;
};

TEST_F(QXReportChainTest, TheWholeChainSendsTheChosenPlaceGroupAndUntypedReturnComment) {
    auto step = openLocationStep();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->title(), text("quarvo_location_title"));
    EXPECT_EQ(step->addressLabel()->text(), "Havnegade 12, \nNordby Kommune\n9400 Denmark\n");
    searchAndPick(step, "strand", "Strandvejen");
    auto issue = step->issue();
    EXPECT_EQ(issue->numberValue("latitude"), kStrandvejen.latitude);
    EXPECT_EQ(step->mapView()->region().center, kStrandvejen);
    EXPECT_EQ(step->addressLabel()->text(), "Strandvejen 4, \nNordby Kommune\n9400 Denmark\n");

    // The overview under the steps still follows the device: its updates leave the chosen place alone.
    platform::LocationManager::setDeviceLocation(platform::Coordinate{56.1, 10.2});
    runUntilIdle();
    // Leaves time for an address lookup that the new position might start. Without it the checks
    // below could pass before a wrong address had come in.
    advance(1);
    runUntilIdle();
    EXPECT_EQ(issue->stringValue("address_line_1"), "Strandvejen");
    EXPECT_EQ(issue->numberValue("longitude"), kStrandvejen.longitude);

    driver().tap(step->proceedButton());
    settle();
    auto group = top<QXConfirmCustomerGroupViewController>();
    ASSERT_TRUE(group);
    // Row 2 is the first company group, which opens the company field for the name typed next.
    ASSERT_TRUE(driver().selectRow(group->tableView(), {0, 2}));
    driver().type(group->companyField(), "Nordby Fisk");
    driver().pressReturn();
    runUntilIdle();
    driver().tap(group->proceedButton());
    settle();

    auto comments = top<QXAdditionalCommentsViewController>();
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->title(), text("quarvo_comments_title"));
    driver().type(comments->commentsTextView(), "Calls drop by the harbour");  // no return
    driver().tap(comments->proceedButton());
    settle();

    auto summary = top<QXFeedbackSummaryViewController>();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->submitButton()->currentTitle(), text("quarvo_send_feedback"));
    auto shown = summary->summaryTextArea()->text();
    // Looked for as a part of the text, since other lines stand before the address. The order is
    // address, group with company, then comment, with a blank line between these blocks.
    EXPECT_NE(shown.find("Strandvejen 4, \nNordby Kommune\n9400 Denmark\n\n" + text("quarvo_group_company1") +
                         "\nNordby Fisk\n\nCalls drop by the harbour"),
              std::string::npos)
        << shown;
    driver().tap(summary->submitButton());
    EXPECT_FALSE(summary->submitButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return prime->frontViewController() == host; }));
    runUntilIdle();

    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    auto& report = sent[0]["issue"];
    EXPECT_EQ(report["comments"], "Calls drop by the harbour");
    EXPECT_EQ(report["group"], text("quarvo_group_company1"));
    EXPECT_EQ(report["company"], "Nordby Fisk");
    // The group is a company, so the report has no phone number, but the key is still sent as
    // null.
    EXPECT_TRUE(report["phone"].is_null());
    auto& address = report["address_attributes"];
    EXPECT_EQ(address["address_line_1"], "Strandvejen");
    // The street and the house number travel apart: "Strandvejen 4" on the label is "Strandvejen"
    // in the first line and "4" in the second.
    EXPECT_EQ(address["address_line_2"], "4");
    EXPECT_DOUBLE_EQ(address["latitude"].get<double>(), kStrandvejen.latitude);
    EXPECT_DOUBLE_EQ(address["longitude"].get<double>(), kStrandvejen.longitude);
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kSuccessKey), 1);
    // The places addresses carry the key: none of them reaches the log.
    for (auto& line : logLines()) EXPECT_EQ(line.find("test-places-key"), std::string::npos) << line;
    // Belongs to the check of the log above: that one would also pass if the key were not used at
    // all, so the request has to show that it was sent.
    EXPECT_EQ(server().requestsTo("GET", sandbox::FeedbackBackEnd::kAutocompletePath).back().queryValue("key"),
              "test-places-key");
}

// The comment typed into the comments step and the summary that gathers the report are drawn as the window shows
// them: their text's dark pixels lie inside the text views.
TEST_F(QXReportChainTest, TheCommentBoxAndTheSummaryAreDrawnWithTheirText) {
    auto step = openLocationStep();
    ASSERT_TRUE(step);
    driver().tap(step->proceedButton());
    settle();
    auto group = top<QXConfirmCustomerGroupViewController>();
    ASSERT_TRUE(group);
    ASSERT_TRUE(driver().selectRow(group->tableView(), {0, 0}));
    driver().tap(group->proceedButton());
    settle();
    // The dark pixels of the window's picture inside `view`.
    auto inkIn = [&](const std::shared_ptr<platform::View>& view) {
        // Drawn at scale 1, so a point in the window is a pixel in the picture and the view's
        // frame can be used as it is. Converting to nullptr gives window coordinates; the
        // intersection cuts off what lies outside the picture.
        auto picture = platform::Renderer::imageOfView(*window, 1);
        const auto frame = view->convertRectToView(view->bounds(), nullptr).intersection(window->bounds());
        return testsupport::countInk(*picture, frame);
    };

    auto comments = top<QXAdditionalCommentsViewController>();
    ASSERT_TRUE(comments);
    // The box is measured empty first, because its own drawing may have dark pixels too. With 2
    // rows to begin with, for instance, the typed text would have to bring the count to 10.
    const auto empty = inkIn(comments->commentsTextView());
    driver().type(comments->commentsTextView(), "Calls drop by the harbour every evening after six");
    const auto typed = inkIn(comments->commentsTextView());
    EXPECT_GE(typed.rows, empty.rows + 8) << "the typed comment is drawn";
    driver().tap(comments->proceedButton());
    settle();

    auto summary = top<QXFeedbackSummaryViewController>();
    ASSERT_TRUE(summary);
    // Settles that the summary holds the comment before its picture is looked at, so a failure
    // below is about drawing and not about a missing text.
    ASSERT_NE(summary->summaryTextArea()->text().find("Calls drop by the harbour"), std::string::npos);
    const auto shown = inkIn(summary->summaryTextArea());
    EXPECT_GE(shown.rows, 40) << "the summary's lines are drawn";
    EXPECT_GE(shown.pixels, 600);
}

TEST_F(QXReportChainTest, AReportHeldOfflineOutlivesTheProcessAndIsSentOnce) {
    auto overview = openOverview();
    ASSERT_TRUE(overview);
    // The network goes after the overview has its address, so the report is held complete and can
    // be sent later without a new lookup.
    platform::Reachability::shared()->setOnline(false);
    runUntilIdle();
    driver().tap(overview->submitButton());
    // No wait is needed: offline, the screens are left within the tap itself, unlike online, where
    // they stay until the reply.
    EXPECT_EQ(prime->frontViewController(), host);
    runUntilIdle();
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kOfflineKey), 1);
    EXPECT_NE(text(QXMarkTheSpotServerManager::kOfflineKey).find("will be sent"), std::string::npos);
    advance(QXNotificationView::kAnimationDuration);  // slid in: its whole text reads
    EXPECT_EQ(testsupport::drawnFindings(*window, {platform::DrawnScreenFinding::Rule::CutShort}), "");
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), 1u);
    EXPECT_TRUE(reports().empty());

    endProcess();
    launch(true);
    ASSERT_TRUE(runUntil([&] { return reports().size() == 1; }));
    // The server has the report a little before the client has read the reply and dropped its held
    // copy, so this needs a wait of its own.
    ASSERT_TRUE(runUntil([&] { return QXMarkTheSpotServerManager::heldReportCount() == 0; }));
    // Five more seconds in which a second sending would show: the count below has to stay at one.
    advance(5);
    runUntilIdle();
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]["issue"]["issue_type"], text("quarvo_dropped_call"));
    // The held report keeps the value it was submitted with, although the process that sends it is
    // online.
    EXPECT_EQ(reports()[0]["issue"]["network_available"], false);
    // Listed in the history of the new process, with the address it was sent with.
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    auto stored = NSManagedObjectContext_QXUtils::objectsFromEntity(*context, "QXIssue");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->stringValue("address_line_1"), "Havnegade");
    EXPECT_TRUE(stored[0]->dateValue("time"));

    // A later process has nothing left to send.
    endProcess();
    // The held copy was removed when the report was accepted, so this start finds nothing to
    // resume and the count stays at one.
    launch(true);
    advance(5);
    runUntilIdle();
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(QXReportChainTest, AHeldReportOutlivesTransportFailuresButNotARefusal) {
    auto overview = openOverview();
    ASSERT_TRUE(overview);
    platform::Reachability::shared()->setOnline(false);
    runUntilIdle();
    driver().tap(overview->submitButton());
    runUntilIdle();

    // The next process finds the network but not the back end: the report stays, and nobody is alarmed.
    endProcess();
    writeSettings(refusedURL("/quarvo/issues"));
    launch(true);
    // The log line is the one sign of the attempt that the test can wait for, since this failure
    // shows no alert. Without the wait, the count of 1 could be read before anything had been
    // tried.
    ASSERT_TRUE(runUntil([&] {
        for (auto& line : logLines())
            if (line.find("Held report not sent") != std::string::npos) return true;
        return false;
    }));
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), 1u);
    EXPECT_TRUE(driver().alerts().empty());

    // The one after reaches a back end that refuses it: it is dropped with the alert and the error toast.
    endProcess();
    writeSettings(url(sandbox::FeedbackBackEnd::kIssuePath));
    // Scripted before the launch, because launch resumes held reports at once and the request
    // would otherwise get the sandbox's usual reply.
    server().script("POST", sandbox::FeedbackBackEnd::kIssuePath, sandbox::SandboxReply::json({{"error", "bad"}}, 400));
    launch(true);
    ASSERT_TRUE(runUntil([&] { return !driver().alerts().empty(); }));
    // A reply that refuses the report ends its life, while no reply at all, as in the process
    // before, leaves it held for the next start.
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), 0u);
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kErrorKey), 1);
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kSuccessKey), 0);
}

TEST_F(QXReportChainTest, NoSuccessToastWhileReachabilityIsUnknown) {
    // The process begun in SetUp has already run its loop, so a new one is needed to meet the
    // monitor before its first report.
    endProcess();
    launch(true);  // a new process: the monitor has not reported yet
    auto service = QXMarkTheSpotServerManager::sharedInstance();
    platform::Reachability::shared()->stopMonitoring();  // and does not while the report is under way
    ASSERT_EQ(platform::Reachability::shared()->status(), platform::Reachability::Status::Unknown);
    auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue->setValue("issue_type", text("quarvo_no_coverage"));
    service->submitIssue(issue);
    // The report is held from the moment it is submitted, even though the transfer goes ahead, and
    // is let go when it has been accepted.
    EXPECT_EQ(QXMarkTheSpotServerManager::heldReportCount(), 1u);
    ASSERT_TRUE(runUntil([&] { return QXMarkTheSpotServerManager::heldReportCount() == 0; }));
    runUntilIdle();
    EXPECT_EQ(reports().size(), 1u);
    // An unknown state counts as offline for the messages: the offline toast has been shown, and
    // no success toast follows although the report went out at once.
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kOfflineKey), 1);
    EXPECT_EQ(toasts(QXMarkTheSpotServerManager::kSuccessKey), 0);
}

TEST_F(QXReportChainTest, TheFullScreenMapTakesThePlaceUnderThePinWithItsCoordinates) {
    auto step = openLocationStep();
    ASSERT_TRUE(step);
    auto map = step->mapView();
    // The small map stands still; a tap opens it over the whole screen, where it can be moved, and
    // a second tap closes it and takes its centre.
    EXPECT_FALSE(map->isScrollEnabled());
    driver().tap(map);
    settle();
    ASSERT_TRUE(step->isMapFullScreen());
    EXPECT_TRUE(map->isScrollEnabled());
    // The whole screen below the bar, its bottom at the screen's.
    auto window = map->window();
    ASSERT_TRUE(window);
    // Converting to nullptr gives window coordinates, so the map, the bar and the window can be
    // compared though they sit in different views.
    const platform::Rect shown = map->convertRectToView(map->bounds(), nullptr);
    const auto bar = step->navigationController()->navigationBar();
    EXPECT_EQ(shown.maxY(), window->bounds().height());
    EXPECT_EQ(shown.minY(), bar->convertRectToView(bar->bounds(), nullptr).maxY());
    EXPECT_EQ(shown.width(), window->bounds().width());
    map->setCenterCoordinate(kTorvet, false);  // the user moved the map under the pin
    driver().tap(map);
    settle();
    EXPECT_FALSE(step->isMapFullScreen());
    EXPECT_FALSE(map->isScrollEnabled());
    auto issue = step->issue();
    // The step began on Havnegade, so this wait cannot end before the lookup for the new centre
    // has answered. The coordinates must be those of the map's centre.
    ASSERT_TRUE(runUntil([&] { return issue->stringValue("address_line_1") == "Torvet"; }));
    EXPECT_EQ(issue->numberValue("latitude"), kTorvet.latitude);
    EXPECT_EQ(issue->numberValue("longitude"), kTorvet.longitude);
}

TEST_F(QXReportChainTest, CancelledSearchChangesNothingAndASearchErrorKeepsTheScreenOpen) {
    auto step = openLocationStep();
    ASSERT_TRUE(step);
    auto issue = step->issue();
    auto before = issue->numberValue("latitude");
    driver().tap(step->typeAddressButton());
    settle();
    auto search = std::dynamic_pointer_cast<QXGooglePlacesAutocompleteViewController>(
        step->navigationController()->presentedViewController());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->searchBar()->placeholder(), text("quarvo_address_search_prompt"));

    // The refusal is in the body and not in the HTTP status, so the search has to read the status
    // field to notice it.
    server().script("GET", sandbox::FeedbackBackEnd::kAutocompletePath,
                    sandbox::SandboxReply::json({{"status", "REQUEST_DENIED"}}));
    driver().type(search->searchBar()->searchField(), "torvet");
    ASSERT_TRUE(runUntil([&] { return driver().alertWithTitle("Could not fetch Places") != nullptr; }));
    driver().tapAlertButton("OK");
    // The error leaves the search presented, so the user can try again or cancel; nothing has been
    // chosen yet.
    EXPECT_EQ(step->navigationController()->presentedViewController(), search);

    driver().tap(search->searchBar()->cancelButton());
    settle();
    EXPECT_FALSE(step->navigationController()->presentedViewController());
    // Without a placemark there is nothing to take over, which is why the record keeps the
    // latitude and the street it had before.
    EXPECT_FALSE(search->placemark());
    EXPECT_EQ(issue->numberValue("latitude"), before);
    EXPECT_EQ(issue->stringValue("address_line_1"), "Havnegade");
}

TEST_F(QXReportChainTest, CommentsFollowTheTextAndAReturnClosesTheKeyboard) {
    auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue->setValue("comments", "from an earlier walk");
    auto navigation = platform::NavigationController::create(platform::ViewController::create());
    // Takes the core's controller out of the window, so that the step can be tried alone, without
    // the screens that lead to it.
    window->setRootViewController(navigation);
    auto step = QXBaseViewController::createWithDefaultNib<QXAdditionalCommentsViewController>();
    step->setIssue(issue);
    navigation->pushViewController(step, false);
    runUntilIdle();
    EXPECT_EQ(step->commentsTextView()->text(), "");
    EXPECT_EQ(issue->stringValue("comments"), "from an earlier walk");  // untouched until the user types
    driver().type(step->commentsTextView(), "first line");
    driver().pressReturn();
    EXPECT_FALSE(step->commentsTextView()->isFirstResponder());
    EXPECT_EQ(issue->stringValue("comments"), "first line");
    driver().type(step->commentsTextView(), "second");
    // The return closed the keyboard and was left out of the record at first. It appears as the
    // line break once more text follows: "first line", the break, then "second".
    EXPECT_EQ(issue->stringValue("comments"), "first line\nsecond");
}

TEST_F(QXReportChainTest, SummaryOfARecordWithoutAddressGoesFromContextToGroup) {
    auto issue = NSManagedObjectContext_QXUtils::createTransientObject("QXIssue");
    issue->setValue("context", "Indoors");
    issue->setValue("group", "Private customer");
    issue->setValue("phone", "+4512345678");
    auto formatter = platform::DateFormatter::create();
    // The record has neither time nor address, so nothing is written between context and group but
    // the four line breaks. The phone follows the group directly.
    EXPECT_EQ(QXFeedbackSummaryViewController::summaryText(*issue, *formatter),
              "Indoors\n\n\n\nPrivate customer\n+4512345678");
}

}  // namespace

namespace {

// The position that ./run gives the demo (its "location=" line), read as the program reads --location.
std::optional<platform::Coordinate> demoRunPosition(const std::filesystem::path& source) {
    auto script = platform::readFile(source / "run").value_or("");
    // The line break in front makes sure that the setting starts a line and is not the end of a
    // longer name. It also means that the script's very first line is not considered.
    auto line = script.find("\nlocation=");
    if (line == std::string::npos) return std::nullopt;
    auto start = line + std::string("\nlocation=").size();
    // The searched text is ten characters long, so the value begins ten after the match and runs
    // to the next line break. On a last line without a break the length becomes huge, and substr
    // stops at the end of the text.
    return platform::LocationSource::parseCoordinate(script.substr(start, script.find('\n', start) - start));
}

}  // namespace

TEST_F(QXReportChainTest, TheDemoRunsPositionShowsItsPlaceOnTheOverviewAndOpensTheLocationStepThere) {
    auto demo = demoRunPosition(sourceDir());
    ASSERT_TRUE(demo) << "./run gives the demo no position";
    // Takes away the position that launch has set, so that the place found below has to come from
    // the position read from the script.
    platform::LocationManager::setDeviceLocation(std::nullopt);
    platform::LocationSource::Options options;
    options.given = demo;
    auto source = platform::LocationSource::start(options);

    auto overview = openOverview();
    ASSERT_TRUE(overview);
    // The space before the first line break belongs to the format, as in the other expected
    // addresses.
    const std::string place = "Nyhavn 2, \nKøbenhavns Kommune\n1051 Denmark\n";
    EXPECT_EQ(overview->addressLabel()->text(), place);
    EXPECT_TRUE(overview->errorLabel()->isHidden());
    EXPECT_FALSE(overview->locationIndicatorImageView()->isHidden());
    EXPECT_EQ(overview->mapView()->region().center, *demo);
    EXPECT_EQ(overview->issue()->numberValue("latitude"), demo->latitude);

    driver().tap(overview->modifyDataButton());
    settle();
    auto context = top<QXConfirmContextViewController>();
    ASSERT_TRUE(context);
    driver().tap(context->proceedButton());
    settle();
    auto step = top<QXConfirmLocationViewController>();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->mapView()->region().center, *demo);
    EXPECT_EQ(step->addressLabel()->text(), place);
    // The pin over the map marks its centre, and is drawn.
    auto pin = step->selectedLocationPin();
    ASSERT_TRUE(pin->image());
    EXPECT_FALSE(pin->isHidden());
    // The tip is the middle of the pin's lower edge. Converted into the map's coordinates, it may
    // lie at most one point from the centre.
    auto tip = pin->convertPointToView({pin->bounds().midX(), pin->bounds().maxY()}, step->mapView().get());
    EXPECT_NEAR(tip.x, step->mapView()->bounds().midX(), 1);
    EXPECT_NEAR(tip.y, step->mapView()->bounds().midY(), 1);
}

// The address search's own pin: it drops onto the chosen place, its callout opens once it has landed, and the
// callout's detail-disclosure button leaves everything as it is.
TEST_F(QXReportChainTest, TheChosenPlacesPinDropsThenOpensItsCalloutWhoseDetailButtonChangesNothing) {
    // Counts the finishes, so that the test can tell the pick, which gives one, from a detail
    // button that wrongly finished again.
    struct Delegate : QXGooglePlacesAutocompleteViewControllerDelegate {
        int finished = 0;
        void googlePlacesAutocompleteViewControllerDidFinish(QXGooglePlacesAutocompleteViewController&) override {
            ++finished;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto search = QXBaseViewController::createWithDefaultNib<QXGooglePlacesAutocompleteViewController>();
    search->setDelegate(delegate);
    // The search is the root here instead of being presented by the location step, so it stays on
    // screen after finishing and its map can be examined.
    window->setRootViewController(platform::NavigationController::create(search));
    runUntilIdle();
    driver().type(search->searchBar()->searchField(), "nyhavn");
    ASSERT_TRUE(runUntil([&] { return !search->places().empty(); }));
    ASSERT_TRUE(driver().selectRow(search->resultsTableView(), {0, 0}));
    ASSERT_TRUE(runUntil([&] { return delegate->finished == 1; }));
    auto map = search->mapView();
    auto annotation = search->selectedPlaceAnnotation();
    ASSERT_TRUE(annotation);
    auto pin = std::dynamic_pointer_cast<platform::PinAnnotationView>(map->viewForAnnotation(annotation));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->reuseIdentifier(), QXGooglePlacesAutocompleteViewController::kAnnotationIdentifier);
    EXPECT_TRUE(pin->animatesDrop());
    // The needle's tip on the place, the middle of the map.
    EXPECT_NEAR(pin->frame().midX(), map->bounds().midX(), 0.5);
    EXPECT_NEAR(pin->frame().maxY(), map->bounds().midY(), 0.5);

    // Selected as soon as the map has its view, the callout waits for the landing.
    runUntilIdle();
    EXPECT_EQ(map->selectedAnnotation(), annotation);
    EXPECT_FALSE(map->calloutView());
    // Moves the clock by the length of the drop. Before that the annotation is selected but has no
    // callout; afterwards the callout is there.
    advance(platform::PinAnnotationView::kDropDuration);
    runUntilIdle();
    auto callout = map->calloutView();
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->titleLabel()->text(), "Nyhavn 2, 1051 København K, Denmark");
    // Coordinates grow downwards, so a lower edge smaller than the pin's upper edge means that the
    // callout stands clear above it.
    EXPECT_LT(callout->frame().maxY(), pin->frame().minY());
    auto detail = std::dynamic_pointer_cast<platform::Button>(callout->accessoryView());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->buttonType(), platform::ButtonType::DetailDisclosure);
    EXPECT_TRUE(detail->currentImage()) << "the button is drawn";

    ASSERT_TRUE(driver().tap(detail));
    runUntilIdle();
    EXPECT_EQ(delegate->finished, 1);
    // Compares the object and not just its presence, so a callout closed and opened again by the
    // button would fail.
    EXPECT_EQ(map->calloutView(), callout);
    EXPECT_EQ(search->placemark()->thoroughfare, "Nyhavn");
    EXPECT_FALSE(driver().alertWithTitle(QXGooglePlacesAutocompleteViewController::kResolveErrorTitle));

    // Clearing the text from outside editing (the bar's clear button) takes the pin and its callout away.
    ASSERT_FALSE(search->searchBar()->searchField()->isEditing());
    search->searchBar()->setText("");
    // Called by hand to play the clear button, as the test sets the bar's text itself. The search
    // hears of the empty text through this call.
    search->textDidChange(*search->searchBar(), "");
    runUntilIdle();
    EXPECT_FALSE(search->selectedPlaceAnnotation());
    EXPECT_TRUE(map->annotations().empty());
    // The test's pointer keeps the view alive, so it can still be asked whether it has left the
    // map.
    EXPECT_FALSE(pin->superview());
    EXPECT_FALSE(map->calloutView());
}
