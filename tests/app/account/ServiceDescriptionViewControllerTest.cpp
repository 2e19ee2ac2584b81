/*
 * Drives the service page as a user would: a product is configured into it, the page is pushed
 * over a root controller, its button is tapped and the confirmation alert answered. The checks
 * then read the views, the alerts, the navigation stack, the product store and the requests that
 * reached the sandbox server. The first tests need only locally made products, while the later
 * ones log in and send a real change to the sandbox back end. Several of those let another
 * number's request end while the change is still open, because the page may react only to the
 * answer of its own change.
 */
#include "app/account/ServiceDescriptionViewController.h"
#include "app/look/SelfServiceColors.h"
#include "app/screenbase/ServiceDescriptionPage.h"
#include "platform/foundation/Bundle.h"
#include "tests/app/account/AccountTestSupport.h"
#include "tests/support/WholeText.h"

using namespace platform;

namespace {

// Expected texts are looked up by key, so the checks compare with the wording the bundle supplies
// and not with a copy of it.
std::string L(const std::string& key) { return localizedString(key, ""); }

class ServiceDescriptionViewControllerTest : public AccountTest {
protected:
    // The nib alone decides the mode: a page made from kPackageNibName reports isServiceMode() as
    // false, one from create() as true. Without a subscription the page can still be laid out,
    // which is enough for the tests that send no change.
    std::shared_ptr<ServiceDescriptionViewController> page(const std::shared_ptr<Product>& p, bool packageMode = false,
                                                           const std::shared_ptr<Subscription>& s = nullptr) {
        auto screen =
            packageMode
                ? ServiceDescriptionViewController::createWithNib(ServiceDescriptionViewController::kPackageNibName)
                : ServiceDescriptionViewController::create();
        screen->setSubscription(s);
        screen->configureWithProduct(p);
        return screen;
    }
    // The page pushed over the overview stand-in, for the demo owner's product.
    std::shared_ptr<ServiceDescriptionViewController> openLoggedIn(const std::string& productID) {
        auto owner = logIn();
        // This is an EXPECT because the ASSERT macros return without a value and so do not compile
        // in a helper that returns a page.
        EXPECT_TRUE(owner);
        // The overview has to be the root before the push: a successful change goes back to it and
        // reloads it, which does not happen under another kind of root.
        host(accounttest::OverviewViewController::create());
        // The number is part of the lookup because two numbers can each hold a record with the
        // same product id.
        auto screen = page(EntitiesAggregator::shared()->productWithID(productID, kOwner), false, owner);
        push(screen);
        return screen;
    }
};

// In service mode an active product is judged by its mandatory flag and an inactive one by its
// orderable flag. Row 1 shows the block although orderable is "false", and row 3 shows it although
// mandatory is "true". The two package rows show the block whatever these flags say, and there
// only the active state decides about the button.
TEST_F(ServiceDescriptionViewControllerTest, TheButtonBlockFollowsModeAndProductState) {
    struct Case {
        bool package;
        const char *active, *mandatory, *orderable;
        bool blockShown, buttonShown;
        std::string title;
    } cases[] = {
        {false, "true", "false", "false", true, true, "UNSUBSCRIBE"},
        {false, "true", "Yes", "true", false, true, "UNSUBSCRIBE"},  // mandatory services cannot be turned off
        {false, "false", "true", "true", true, true, "SUBSCRIBE"},
        {false, "false", "false", "no", false, true, "SUBSCRIBE"},  // not orderable
        {true, "true", "false", "false", true, false, ""},
        {true, "false", "true", "false", true, true, "UPGRADE PACKAGES DETAILS"},
    };
    for (auto& c : cases) {
        // All rows fail on the same source lines, so the trace names the row: the second one reads
        // "service trueYestrue".
        SCOPED_TRACE(std::string(c.package ? "package " : "service ") + c.active + c.mandatory + c.orderable);
        auto p = product("P", c.active);
        p->setMandatory(c.mandatory);
        p->setOrderable(c.orderable);
        // The page is neither hosted nor pushed here, so block and button must already be right
        // before it appears.
        auto screen = page(p, c.package);
        EXPECT_TRUE(screen->infoLoaded());
        EXPECT_EQ(screen->isServiceMode(), !c.package);
        EXPECT_EQ(!screen->subscribeView()->isHidden(), c.blockShown);
        EXPECT_EQ(!screen->subsButton()->isHidden(), c.buttonShown);
        // An empty title marks the row whose button is hidden, where there is no title to compare.
        if (!c.title.empty()) {
            EXPECT_EQ(screen->subsButton()->titleForState(ControlStateNormal), L(c.title));
        }
    }
}

TEST_F(ServiceDescriptionViewControllerTest, AnUnknownIdentifierShowsTheErrorAndAnEmptyPage) {
    product("KNOWN", "false");
    host(ViewController::create());
    // The content rows make the page by class name.
    auto made = ServiceDescriptionPage::make();
    ASSERT_TRUE(made);
    auto screen = std::dynamic_pointer_cast<ServiceDescriptionViewController>(made);
    ASSERT_TRUE(screen);
    // The successful configuration comes first so that the page holds a product. The unknown id
    // then has to clear it, which a fresh page could not show.
    screen->selfConfigureWithId("KNOWN");
    EXPECT_TRUE(screen->infoLoaded());
    screen->selfConfigureWithId("-1");
    EXPECT_FALSE(screen->infoLoaded());
    EXPECT_FALSE(screen->product());
    EXPECT_TRUE(screen->subscribeView()->isHidden());
    // The page can still be pushed without a product; its appearance must cope with the null and
    // leave the name empty.
    push(screen);
    EXPECT_EQ(screen->nameLabel()->text(), "");
    auto queued = TestDriver(window).topAlert();  // the application's error queue
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->message(), L("ERROR_ELEMENT_NOT_FOUND"));
}

TEST_F(ServiceDescriptionViewControllerTest, AppearanceLaysOutNamePriceAndDescriptions) {
    // The setting is in place before the page is made, since it decides what the name label shows
    // when the page appears.
    configure({{"hideServiceDetailsTitle", true}});
    auto p = product("P", "false");
    p->setPrice("29.00");
    p->setLongDescr("Short.");
    p->setShortDescr("A line");
    p->setCategory("DATA");
    host(ViewController::create());
    auto screen = page(p);
    push(screen);

    EXPECT_EQ(screen->nameLabel()->text(), "");  // hidden by the configuration
    // Only the name label is blanked by the setting; the title in the navigation bar stays.
    EXPECT_EQ(screen->title(), L("SERVICE_DETAILS_TITLE"));
    EXPECT_EQ(screen->priceLabel()->text(), "29.00");
    EXPECT_EQ(screen->priceLabel()->frame().width(), ServiceDescriptionViewController::kPriceWidth);
    EXPECT_FALSE(screen->priceView()->isHidden());
    EXPECT_EQ(screen->backgroundView()->backgroundColor(), SelfServiceColors::selfServiceOrangeColor());
    EXPECT_EQ(screen->titleXConstraint(), 12);  // no icon: the name moves to the left edge
    EXPECT_EQ(screen->nameLabel()->frame().origin.x, 12);
    // A description shorter than 60 points still leaves the price 70 points below its top.
    EXPECT_EQ(screen->priceView()->frame().origin.y, screen->descrText()->frame().origin.y + 70);
    // The scrollable height ends exactly at the bottom of the price block, so moving that block
    // moves the end of the content with it.
    EXPECT_EQ(screen->scrollView()->contentSize().height, screen->priceView()->frame().maxY());

    // An empty price hides the price block.
    p->setPrice("");
    // A new page for the same product is pushed, so the empty price goes through a full layout
    // instead of an update of the page that already shows 29.00.
    push(page(p));
    auto top = std::dynamic_pointer_cast<ServiceDescriptionViewController>(navigation->topViewController());
    EXPECT_TRUE(top->priceView()->isHidden());
}

// Without a picture a long name takes the picture's place and its room: it runs to the description's right edge,
// as high as it needs there, in its own size.
TEST_F(ServiceDescriptionViewControllerTest, ANameWithoutAPictureUsesTheWholeWidthInItsOwnSize) {
    auto p = product("P", "false");
    p->setName("Phone insurance against theft, damage and loss abroad");
    p->setPrice("29.00");
    host(ViewController::create());
    auto screen = page(p);
    push(screen);
    auto name = screen->nameLabel();
    // The left edge and the right edge together pin the width, so a name that merely starts
    // further left but keeps its narrow frame fails.
    EXPECT_EQ(name->frame().minX(), 12);
    EXPECT_EQ(name->frame().maxX(), screen->descrText()->frame().maxX());
    EXPECT_TRUE(testsupport::showsWholeText(*name)) << "in its own size, not shrunk";
}

TEST_F(ServiceDescriptionViewControllerTest, ACachedPictureIsShownWithoutADownload) {
    // A download would be answered with 500 and bring no picture, so an image on the page can only
    // come from the cache.
    server.script("GET", "/icon.png", sandbox::SandboxReply::ofStatus(500));
    auto p = product("P", "false");
    p->setIconURL(server.url("/icon.png"));
    auto picture = Image::create(8, 8);
    // The cache entry is stored under the full icon address, the same string that the product
    // carries as its iconURL.
    storage()->setCacheDataForName(picture->pngData(), server.url("/icon.png"));
    host(ViewController::create());
    auto screen = page(p);
    push(screen);
    EXPECT_TRUE(screen->imageView()->image());
    // No loader was made and no request arrived: the first rules out a download that was started
    // but had not yet reached the server.
    EXPECT_FALSE(screen->lastImageLoader());
    EXPECT_EQ(server.requestsTo("GET", "/icon.png").size(), 0u);
}

// Button 0 of the confirmation cancels and button 1 confirms. Going through both in one test shows
// that a cancelled attempt leaves the page usable for the next tap.
TEST_F(ServiceDescriptionViewControllerTest, ASubscriptionIsConfirmedSentAndReloadsTheOverview) {
    auto screen = openLoggedIn("SRV_CALLER_ID");  // inactive, orderable
    // The login has already sent requests; dropping them leaves only those caused by the taps
    // below.
    server.clearRequests();
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    EXPECT_EQ(topAlertMessage(), L("SUBSCRIPTION_CONFIRMATION"));
    tapAlertButton(0);  // cancel: nothing is sent
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 0u);

    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    tapAlertButton(1);
    // The overview update is the last effect of a successful change that the test waits for, so
    // the checks below may read the alert, the stack and the store at once.
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 1u);
    EXPECT_EQ(topAlertMessage(), L("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // back on the overview
    EXPECT_EQ(delegate->overviewUpdates, 1);
    // The reload asks for fresh usage and products.
    bool freshUsage = false;
    // One request with nocache set to "true" is enough; loads of the same path without it do not
    // make the check fail.
    for (auto& request : server.requests())
        freshUsage |= request.path == "/b2css/dk/usageinfo" && request.queryValue("nocache") == "true";
    EXPECT_TRUE(freshUsage);
    // The product is fetched from the store again, so the check reads what the reload left there
    // and not an object the page may still hold.
    auto changed = EntitiesAggregator::shared()->productWithID("SRV_CALLER_ID", kOwner);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->active(), "true");  // the back end kept the change and the reload brought it
}

TEST_F(ServiceDescriptionViewControllerTest, AnUnsubscriptionUsesTheProductsOwnTexts) {
    auto owner = logIn();
    auto p = EntitiesAggregator::shared()->productWithID("SRV_VOICEMAIL", kOwner);  // active
    // Both texts are set on the product itself, and each must win over the general wording that
    // the subscription test sees.
    p->setUnsubscribeConfirm("Really turn voicemail off?");
    p->setUnsubscribeSuccess("Voicemail is off.");
    host(ViewController::create());  // a root that is not the overview
    auto screen = page(p, false, owner);
    push(screen);
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    EXPECT_EQ(topAlertMessage(), "Really turn voicemail off?");
    tapAlertButton(1);
    settle([&] { return navigation->viewControllers().size() == 1; });
    EXPECT_EQ(topAlertMessage(), "Voicemail is off.");
    EXPECT_EQ(delegate->overviewUpdates, 0);  // nothing is reloaded under another root
    // Nothing is reloaded here, yet the products are marked as no longer loaded. Comparing with an
    // optional that holds false also rejects a flag that was never set.
    EXPECT_EQ(owner->productsLoaded(), std::optional<bool>(false));
}

// A 503 answer gets the service text, while a 500 answer and a missing connection share the
// network text. In each round the page stays on top, so the same page can be used for the next
// one.
TEST_F(ServiceDescriptionViewControllerTest, FailuresKeepThePageAndPickTheirText) {
    struct Case {
        const char* name;
        int status;  // 0: offline
        std::string text;
    } cases[] = {
        {"service unavailable", 503, "SUBSCRIPTION_FAILURE_SERVICE"},
        {"server error", 500, "SUBSCRIPTION_FAILURE_NETWORK"},
        {"offline", 0, "SUBSCRIPTION_FAILURE_NETWORK"},
    };
    auto screen = openLoggedIn("SRV_CALLER_ID");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the same state, because the one before may have gone offline and
        // has set the loaded flag to false. Without the reset to true the check of that flag would
        // pass on the old value.
        Reachability::shared()->setOnline(true);
        screen->subscription()->setProductsLoaded(true);
        if (c.status) {
            sandbox::OperatorFault fault;
            fault.status = c.status;
            // The fault is used up by this round's change and cannot answer the request of the
            // next round.
            fault.once = true;
            backEnd->injectFault("/b2css/dk/products", fault);
        } else {
            Reachability::shared()->setOnline(false);
        }
        TestDriver(window).tap(screen->subsButton());
        runUntilIdle();
        tapAlertButton(1);
        // The result of the wait is not checked, since the comparison below fails in the same case
        // and also prints the message that was really shown.
        settle([&] { return topAlertMessage() == L(c.text); });
        EXPECT_EQ(topAlertMessage(), L(c.text));
        EXPECT_EQ(navigation->topViewController(), screen);
        EXPECT_EQ(screen->subscription()->productsLoaded(), std::optional<bool>(false));
        // The failure alert has to be closed before the next round can tap the page's button.
        tapAlertButton(0);
    }
    EXPECT_EQ(delegate->overviewUpdates, 0);
    // After three failed attempts the product is still inactive, so the page never took the
    // requested state for the real one.
    EXPECT_EQ(screen->product()->active(), "false");
}

// A page that took the end of just any load for its answer would report success too early. The
// order is: the change goes out and is held back for 1.5 seconds, the other number's load ends,
// nothing may happen on the page, and then the change is answered.
TEST_F(ServiceDescriptionViewControllerTest, AChainEndingWhileTheChangeRunsIsNoSuccess) {
    auto screen = openLoggedIn("SRV_CALLER_ID");
    sandbox::OperatorFault slow;
    slow.delaySeconds = 1.5;
    // The delay applies once, and the change is sent first, so it is the change that is slowed
    // down.
    slow.once = true;
    backEnd->injectFault("/b2css/dk/products", slow);
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    tapAlertButton(1);
    // Another number's products load ends in the foreground before the change is answered.
    auto other = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002");
    ASSERT_TRUE(other);
    storage()->loadAllProductsWithMSISDN("4520000002", false);
    ASSERT_TRUE(runUntil([&] { return other->productsLoaded() == std::optional<bool>(true); }));
    runUntilIdle();
    // The checks here must run while the change is still open. All three are turned round once its
    // answer has arrived.
    EXPECT_NE(topAlertMessage(), L("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(delegate->overviewUpdates, 0);

    // The change's own answer is.
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(topAlertMessage(), L("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ServiceDescriptionViewControllerTest, AnotherChainsFailureWhileTheChangeRunsIsNotItsAnswer) {
    auto screen = openLoggedIn("SRV_CALLER_ID");
    sandbox::OperatorFault slow;
    // The delay leaves time for the other number's request to fail before the change is answered.
    slow.delaySeconds = 1.5;
    slow.once = true;
    backEnd->injectFault("/b2css/dk/products", slow);
    sandbox::OperatorFault broken;
    broken.status = 500;
    broken.once = true;
    backEnd->injectFault("/b2css/dk/invoices", broken);
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    tapAlertButton(1);
    // Another number's invoices fail in the foreground before the change is answered: the alert queue tells
    // that failure as itself, and the page takes it for no answer of the change.
    const size_t before = alerts().size();
    storage()->loadInvoicesForMSISDN("4520000002", false);
    // The wait ends wherever the failure is told, in the queue or by the page. If it came out in
    // the wrong place, the checks below say so instead of the wait running out.
    ASSERT_TRUE(runUntil([&] { return !TestDriver().alerts().empty() || alerts().size() > before; }));
    runUntilIdle();
    // This has to be an ASSERT, because the next line reads the message of the top alert.
    ASSERT_EQ(TestDriver().alerts().size(), 1u);
    EXPECT_EQ(TestDriver().topAlert()->message(), L("SERVER_ERROR"));
    EXPECT_EQ(alerts().size(), before);
    EXPECT_EQ(navigation->topViewController(), screen);

    // The change's own answer decides: it went through, and the overview reloads.
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 1u);
    // All alerts are searched, since a wrong failure text could lie beneath the success message on
    // top.
    for (auto& alert : alerts()) EXPECT_NE(alert->message(), L("SUBSCRIPTION_FAILURE_NETWORK"));
    EXPECT_EQ(topAlertMessage(), L("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// Another number's step that cannot be kept while the change is on its way: the alert queue tells it as itself,
// and the change's own answer decides.
TEST_F(ServiceDescriptionViewControllerTest, AnotherChainsFailedSaveWhileTheChangeRunsIsNotItsAnswer) {
    auto screen = openLoggedIn("SRV_CALLER_ID");
    // Holding the reply fixes the order without relying on time: the change stays unanswered until
    // releaseReplies is called.
    server.holdReplies("/b2css/dk/products");
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    tapAlertButton(1);
    // One held reply means the change has reached the server, so the failing save really falls
    // into the time while it is open.
    ASSERT_TRUE(runUntil([&] { return server.heldCount() == 1; }));
    const size_t before = alerts().size();
    // The helper returns the text under which the failure was told, which is compared with the
    // general message for a failed save.
    EXPECT_EQ(failAnotherChainsSave("4520000002"), L("SAVE_FAILED"));
    EXPECT_EQ(alerts().size(), before);
    EXPECT_EQ(navigation->topViewController(), screen);

    // Without the release the change would stay open and the wait below could not succeed.
    server.releaseReplies("/b2css/dk/products");
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    EXPECT_EQ(requestsTo("PUT", "/b2css/dk/products"), 1u);
    for (auto& alert : alerts()) EXPECT_NE(alert->message(), L("SUBSCRIPTION_FAILURE_NETWORK"));
    EXPECT_EQ(topAlertMessage(), L("SUBSCRIBE_SUCCESS"));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ServiceDescriptionViewControllerTest, TwoNumbersSharingAProductIdEachSeeAndChangeTheirOwnRecord) {
    auto owner = logIn();
    ASSERT_TRUE(owner);
    // The prepaid number offers the same service, already on there.
    auto prepaid = EntitiesAggregator::shared()->subscriptionWithMSISDN("4520000002");
    ASSERT_TRUE(prepaid);
    // This second record has the same id as the owner's but is active, so a lookup by id alone
    // could return either of them.
    auto theirs = product("SRV_CALLER_ID", "true");
    theirs->setSubscription(prepaid);
    host(accounttest::OverviewViewController::create());
    for (auto& subscription : {owner, prepaid}) {
        auto screen = std::dynamic_pointer_cast<ServiceDescriptionViewController>(ServiceDescriptionPage::make());
        ASSERT_TRUE(screen);
        // The subscription has to be set before the id, because it decides which of the two
        // records the id stands for.
        screen->setSubscription(subscription);
        screen->selfConfigureWithId("SRV_CALLER_ID");
        ASSERT_TRUE(screen->product());
        EXPECT_EQ(screen->product()->subscription(), subscription) << *subscription->msisdn();
        // The titles tell the records apart: the owner's is inactive and offers SUBSCRIBE, the
        // prepaid number's is active and offers UNSUBSCRIBE.
        const bool on = subscription == prepaid;
        push(screen);
        EXPECT_EQ(screen->subsButton()->titleForState(ControlStateNormal), L(on ? "UNSUBSCRIBE" : "SUBSCRIBE"));
        // The page is taken off again so that the next one is also pushed directly over the
        // overview.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    }

    // The owner's page turns the owner's record on, for the owner's number.
    auto screen = std::dynamic_pointer_cast<ServiceDescriptionViewController>(ServiceDescriptionPage::make());
    screen->setSubscription(owner);
    screen->selfConfigureWithId("SRV_CALLER_ID");
    push(screen);
    server.clearRequests();
    TestDriver(window).tap(screen->subsButton());
    runUntilIdle();
    tapAlertButton(1);
    ASSERT_TRUE(settle([&] { return delegate->overviewUpdates > 0; }));
    bool sent = false;
    for (auto& request : server.requests())
        if (request.method == "PUT" && request.path == "/b2css/dk/products") {
            sent = true;
            EXPECT_EQ(request.queryValue("msisdn"), kOwner);
            auto body = Value::parse(request.body, nullptr, false);
            // The body carries the state that is wanted, "true", and not the record's present one,
            // "false".
            EXPECT_EQ(body["Product"][0]["Active"], "true") << request.body;
        }
    // Without this check the test would pass if no change had been sent, as the loop would then
    // compare nothing.
    EXPECT_TRUE(sent);
}

}  // namespace
