#include <chrono>

#include "app/screenbase/ContentCell.h"
#include "app/shell/CheckBox.h"
#include "app/shell/IntroViewController.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataLayerHost.h"
#include "data/XMLReader.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/Reachability.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TestDriver.h"
#include "sandbox/operator/OperatorBackEnd.h"
#include "sandbox/server/SandboxServer.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/SandboxLoginTest.h"
#include "tests/support/WholeText.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Renderer.h"

#include <cmath>

using namespace platform;

namespace {

// The application delegate as the data layer's host, recording what reaches the overview.
class Delegate : public SelfServiceAppDelegate {
public:
    static std::shared_ptr<Delegate> create() { return std::make_shared<Delegate>(); }
    void updateOverview() override { ++overviewUpdates; }
    int overviewUpdates = 0;
};

// The log-in screen pushed over a root screen in the host navigation controller, against the sandbox's
// operator back end.
class LoginViewControllerTest : public testsupport::SandboxLoginTest<Delegate> {
protected:
    void SetUp() override {
        SandboxLoginTest::SetUp();
        if (HasFatalFailure()) return;
        delegate->setEventTracker([this](const std::string& event, const Value& properties, const std::string&) {
            events.push_back(event + " " + properties.dump());
        });
    }

    std::string toastText(LoginViewController& login) {
        for (auto& view : login.view()->subviews())
            if (auto toast = std::dynamic_pointer_cast<QXNotificationView>(view)) return toast->messageLabel()->text();
        return "";
    }

    std::vector<std::string> events;
};

TEST_F(LoginViewControllerTest, FieldChecksShowAToastAndSendNothing) {
    auto login = pushLogin();
    TestDriver driver;
    EXPECT_EQ(login->loginButton()->currentTitle(), "Log in");
    EXPECT_FALSE(login->savePasswordCheckBox()->check());

    struct Case {
        const char* user;
        const char* password;
        const char* key;
    } cases[] = {{"", "secret", "INVALID_USERNAME"},
                 {"12a", "secret", "INVALID_USERNAME"},
                 {"+45 (20) 00-01", "", "INVALID_PASSWORD"}};
    for (auto& c : cases) {
        login->clearFields();
        login->usernameTextField()->setText(c.user);
        login->passwordTextField()->setText(c.password);
        login->loginPressed();
        runUntilIdle();
        EXPECT_EQ(toastText(*login), localizedString(c.key)) << c.user << "/" << c.password;
        for (auto& view : login->view()->subviews())
            if (std::dynamic_pointer_cast<QXNotificationView>(view)) view->removeFromSuperview();
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // A name of blanks only, and digits with brackets, plus and minus signs, pass the check.
    for (auto name : {"   ", "+45 (20) 00-01"}) {
        login->usernameTextField()->setText(name);
        EXPECT_TRUE(login->checkUsername()) << name;
    }
}

TEST_F(LoginViewControllerTest, ALogInThroughTheFormPopsTheScreenAndRefreshesTheOverview) {
    allowLogon();
    auto login = pushLogin();
    TestDriver driver;
    driver.tap(login->savePasswordCheckBox());
    EXPECT_TRUE(login->savePasswordCheckBox()->check());
    driver.type(login->usernameTextField(), "4520000001");
    driver.pressReturn();  // on to the password field
    EXPECT_TRUE(login->passwordTextField()->isEditing());
    driver.typeText("demo-owner-1");
    driver.pressReturn();  // logs in on the next turn, as the button does
    ASSERT_TRUE(runUntil([&] { return host->viewControllers().size() == 1; }, 20));
    runUntilIdle();

    EXPECT_EQ(host->topViewController(), root);
    EXPECT_EQ(delegate->overviewUpdates, 1);
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->stringForKey("login"), "4520000001");
    EXPECT_TRUE(defaults->boolForKey("savePassword"));
    EXPECT_EQ(defaults->stringForKey("password"), "");  // the kept password lives in the secret store
    EXPECT_EQ(IntroViewController::storedBuildNumber(), IntroViewController::bundleVersion());

    // Later chain ends (one per number) find the screen gone and change nothing.
    runUntil(
        [] { return NetworkSession::shared()->activeTransferCount() == 0 && RunLoop::main().pendingTaskCount() == 0; });
    runUntilIdle();
    EXPECT_EQ(delegate->overviewUpdates, 1);
}

TEST_F(LoginViewControllerTest, AFeedServerThatNeverAnswersDoesNotHoldUpTheLogIn) {
    server.script("GET", "/silent-feed", sandbox::SandboxReply::text("<rss/>").withDelay(60));
    auto reader = XMLReader::create();
    reader->setXmlString(R"(<content><locations><location page="loginpage" position="top" title="">
        <link><type>feed</type><title>Stories</title><priority>news</priority><feedUrl>)" +
                         server.url("/silent-feed") + R"(</feedUrl></link></location></locations></content>)");
    DataStorage::sharedInstance()->importContent(reader->result()["content"]);
    allowLogon();
    const auto before = std::chrono::steady_clock::now();
    auto login = pushLogin();  // shows the feed row, whose unread count asks the silent server
    TestDriver driver;
    logIn(driver, *login, "4520000001", "demo-owner-1");
    // The main loop never stands still for long while the count waits (the screen's disappearance counts again).
    auto last = std::chrono::steady_clock::now();
    double longestTurn = std::chrono::duration<double>(last - before).count();
    ASSERT_TRUE(runUntil(
        [&] {
            auto now = std::chrono::steady_clock::now();
            longestTurn = std::max(longestTurn, std::chrono::duration<double>(now - last).count());
            last = now;
            return host->viewControllers().size() == 1;
        },
        30));
    // A count that blocked the loop would hold it for the feed server's whole delay (60 s) or the request's
    // time-out; the bound leaves room for a slow, busy test machine.
    EXPECT_LT(longestTurn, 5.0);
}

TEST_F(LoginViewControllerTest, AWrongPasswordGoesToTheAlertQueueAndTheScreenStays) {
    allowLogon();
    auto login = pushLogin();
    TestDriver driver;
    logIn(driver, *login, "4520000001", "wrong");
    ASSERT_TRUE(runUntil([&] { return !TestDriver().alerts().empty(); }, 20));
    auto alert = TestDriver().topAlert();
    EXPECT_EQ(alert->title(), localizedString("ERROR"));
    EXPECT_EQ(alert->message(), localizedString("INVALID_NAME_OR_PASSWORD"));
    EXPECT_EQ(host->topViewController(), login);
    EXPECT_EQ(login->usernameTextField()->text(), "4520000001");
    EXPECT_EQ(delegate->overviewUpdates, 0);
}

TEST_F(LoginViewControllerTest, OneNumbersFailureIsShownOnceAndTheLogInStillEndsOnTheOverview) {
    allowLogon();
    // The owner's account has three numbers; the first invoices request is answered 500.
    sandbox::OperatorFault fault;
    fault.status = 500;
    fault.once = true;
    backEnd->injectFault("/b2css/dk/invoices", fault);
    auto login = pushLogin();
    TestDriver driver;
    logIn(driver, *login, "4520000001", "demo-owner-1");
    ASSERT_TRUE(runUntil([&] { return host->viewControllers().size() == 1; }, 20));
    runUntil(
        [] { return NetworkSession::shared()->activeTransferCount() == 0 && RunLoop::main().pendingTaskCount() == 0; });
    runUntilIdle();

    EXPECT_EQ(host->topViewController(), root);
    EXPECT_EQ(delegate->overviewUpdates, 1);
    auto alerts = TestDriver().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), localizedString("SERVER_ERROR"));
}

TEST_F(LoginViewControllerTest, AFailedLogInEndsTheWait) {
    auto login = pushLogin();
    login->usernameTextField()->setText("4520000001");
    login->passwordTextField()->setText("x");
    login->loginPressed();  // no configuration yet: log-on is not allowed
    runUntilIdle();
    // A chain end afterwards is not this screen's.
    login->basicLoginEvent(Value(), DataStorage::ReceiverCall::ChainEnded);
    runUntilIdle();
    EXPECT_EQ(host->topViewController(), login);
    EXPECT_EQ(delegate->overviewUpdates, 0);
    ASSERT_EQ(TestDriver().alerts().size(), 1u);
    EXPECT_EQ(TestDriver().topAlert()->message(), localizedString("NOT_ALLOWED"));
}

TEST_F(LoginViewControllerTest, OnlyItsOwnFinishedLogInDismissesTheScreen) {
    auto login = pushLogin();
    login->usernameTextField()->setText("4520000001");
    login->passwordTextField()->setText("x");
    // No session or no network, and the file loads: nothing to dismiss.
    login->basicLoginEvent(Value(), DataStorage::ReceiverCall::NotLoaded);
    login->basicLoginEvent(Value(), DataStorage::ReceiverCall::ChainEnded);  // no log-in of this screen
    runUntilIdle();
    EXPECT_EQ(host->topViewController(), login);
    EXPECT_EQ(delegate->overviewUpdates, 0);
}

TEST_F(LoginViewControllerTest, UpdateDataPlacesTheFormBetweenTheContentTables) {
    auto reader = XMLReader::create();
    reader->setXmlString(R"(<content><locations><location page="loginpage" position="top" title="T">
        <link><title>One</title><priority>normal</priority></link><link><title>Two</title><priority>normal</priority></link>
        </location></locations></content>)");
    DataStorage::sharedInstance()->importContent(reader->result()["content"]);
    auto login = pushLogin();
    runUntilIdle();
    auto top = login->topTableView();
    auto bottom = login->bottonTableView();
    // Two rows of 60 above the form; no rows below it.
    EXPECT_EQ(top->frame().height(), 120);
    EXPECT_EQ(login->contentView()->frame().origin, (Point{0, 120}));
    EXPECT_EQ(bottom->frame(), Rect::make(0, 520, 320, 0));
    // The form reaches down to the bottom table's edge, and to the scroll view's height at least.
    const double scrollHeight = std::trunc(login->scrollView()->frame().height());
    EXPECT_EQ(login->contentView()->frame().height(), std::max(bottom->frame().maxY(), scrollHeight));
    EXPECT_EQ(login->scrollView()->contentSize(), login->contentView()->frame().size);
    auto row = std::dynamic_pointer_cast<ContentCell>(top->cellForRowAtIndexPath(IndexPath::make(1, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->textLabel()->text(), "Two");

    // Under an opaque bar and under a translucent one (the side menu's screens), the first row and the form
    // start below the bar, and the form's last button stays on the screen.
    for (bool translucent : {false, true}) {
        SCOPED_TRACE(translucent);
        host->popToRootViewControllerAnimated(false);
        host->navigationBar()->setTranslucent(translucent);
        auto screen = pushLogin();
        auto first = screen->topTableView()->cellForRowAtIndexPath(IndexPath::make(0, 0));
        ASSERT_TRUE(first);
        const double barBottom =
            host->navigationBar()->convertRectToView(host->navigationBar()->bounds(), window.get()).maxY();
        EXPECT_GE(first->convertRectToView(first->bounds(), window.get()).minY(), barBottom);
        auto help = screen->problemsToLoginButton();
        EXPECT_LE(help->convertRectToView(help->bounds(), window.get()).maxY(), window->bounds().height());
    }
}

TEST_F(LoginViewControllerTest, TheIntroGuideShowsOnAFirstStartAndAfterAnUpdateOnly) {
    auto defaults = UserDefaults::standard();
    struct Case {
        bool showIntroGuide;
        bool introUpdated;
        std::optional<std::string> stored;
        bool shows;
    } cases[] = {
        {true, false, std::nullopt, true},   // first start
        {true, false, "0.1", false},         // an update, not announced
        {true, true, "0.1", true},           // an announced update
        {true, true, "current", false},      // the same version
        {false, true, std::nullopt, false},  // never when off
    };
    for (auto& c : cases) {
        allowLogon(Value{{"showIntroGuide", c.showIntroGuide}, {"introUpdated", c.introUpdated}});
        if (!c.stored) defaults->removeObjectForKey("buildNumber");
        else
            defaults->setString("buildNumber",
                                *c.stored == "current" ? IntroViewController::bundleVersion() : *c.stored);
        auto login = pushLogin();
        NotificationCenter::defaultCenter().post(LoginViewController::kContentReceivedNotification);
        runUntilIdle();
        auto intro = std::dynamic_pointer_cast<IntroViewController>(host->presentedViewController());
        EXPECT_EQ(bool(intro), c.shows) << c.showIntroGuide << c.introUpdated << c.stored.value_or("-");
        if (intro) {
            // Closing on the first page records the version and tells analytics.
            TestDriver().tap(intro->closeGuideButton());
            advance(0.5);
            runUntilIdle();
            EXPECT_EQ(IntroViewController::storedBuildNumber(), IntroViewController::bundleVersion());
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().rfind("Close Intro guide ", 0), 0u);
            EXPECT_NE(events.back().find("\"Intro page\":1"), std::string::npos);
        }
        host->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(LoginViewControllerTest, IntroGuidePagesAndThePageInView) {
    auto intro = IntroViewController::create();
    window->rootViewController()->presentViewController(intro, false);
    runUntilIdle();
    ASSERT_EQ(intro->pages().size(), 3u);
    EXPECT_EQ(intro->scrollView()->contentSize().width, 960);
    EXPECT_EQ(intro->pages()[2]->pageControl()->currentPage(), 2);
    EXPECT_EQ(intro->pages()[1]->pageControl()->numberOfPages(), 3);
    intro->scrollView()->setContentOffset({160, 0});
    EXPECT_EQ(intro->pageInView(), 2);
    intro->scrollView()->setContentOffset({159, 0});
    EXPECT_EQ(intro->pageInView(), 1);

    UserDefaults::standard()->setString("BRAND_NAME", "Quellin");
    auto quellin = IntroViewController::create();
    quellin->loadViewIfNeeded();
    ASSERT_EQ(quellin->pages().size(), 2u);
    EXPECT_EQ(quellin->pages()[1]->pageControl()->currentPage(), 1);
    EXPECT_EQ(quellin->pages()[1]->pageControl()->numberOfPages(), 2);  // no dot for a page that is not there
}

}  // namespace

namespace {

// Where `text`, drawn in `font`, shows in `area` of `picture` (scale 1) in about `color`: the glyphs' solid pixels
// are searched at every offset inside the area; a place matches when nearly all of them show the colour and the
// rest of the text's box mostly does not.
bool showsText(const Image& picture, Rect area, const std::string& text, const Font& font, Color color) {
    TextLayout layout(text, font);
    const int w = int(std::ceil(layout.size().width)), h = int(std::ceil(layout.size().height));
    auto context = GraphicsContext::create(Size{double(w), double(h)}, false, 1);
    context->drawText(text, Rect::make(0, 0, w, h), font, Color::black());
    auto glyphs = context->makeImage();
    std::vector<std::pair<int, int>> solid, empty;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double alpha = glyphs->pixelAt(x, y).alpha;
            if (alpha > 0.6) solid.emplace_back(x, y);
            else if (alpha < 0.05)
                empty.emplace_back(x, y);
        }
    if (solid.empty()) return false;
    auto ink = [&](int x, int y) {
        Color c = picture.pixelAt(x, y);
        return std::abs(c.red - color.red) < 0.3 && std::abs(c.green - color.green) < 0.3 &&
               std::abs(c.blue - color.blue) < 0.3;
    };
    const int left = int(area.minX()), top = int(area.minY());
    for (int dy = top; dy + h <= int(area.maxY()) + 2; ++dy)
        for (int dx = left; dx + w <= int(area.maxX()) + 2; ++dx) {
            size_t misses = 0, allowed = solid.size() / 8;
            for (auto& [x, y] : solid)
                if (!ink(dx + x, dy + y) && ++misses > allowed) break;
            if (misses > allowed) continue;
            size_t stray = 0;
            for (auto& [x, y] : empty) stray += ink(dx + x, dy + y);
            if (stray < solid.size() / 4) return true;
        }
    return false;
}

// Every text of the form has room for itself at its place: the save-password box's title stands off the box
// without losing its end, as do the captions and the two buttons' titles.
TEST_F(LoginViewControllerTest, TheFormsTextsAreShownWhole) {
    auto login = pushLogin();
    login->view()->layoutIfNeeded();
    std::vector<std::shared_ptr<Label>> labels = {login->phoneLabel(), login->passLabel(),
                                                  login->savePasswordCheckBox()->titleLabel(),
                                                  login->loginButton()->titleLabel(),
                                                  login->problemsToLoginButton()->titleLabel()};
    for (auto& label : labels) {
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->text().empty());
        EXPECT_TRUE(testsupport::showsWholeText(*label));
    }
    auto box = login->savePasswordCheckBox();
    EXPECT_GE(box->titleLabel()->frame().minX(), box->imageView()->frame().maxX() + 10);
}

// The drawn log-in screen shows the typed number in the user-name field and the password as bullets, never as
// its characters.
TEST_F(LoginViewControllerTest, TheDrawnScreenShowsTheTypedNumberAndBulletsForThePassword) {
    allowLogon();
    host->navigationBar()->setTranslucent(false);  // as the application's host navigation has it
    auto login = pushLogin();
    TestDriver driver(window);
    auto user = login->usernameTextField();
    auto password = login->passwordTextField();
    ASSERT_TRUE(user && password);
    auto before = Renderer::imageOfView(*window, 1);
    ASSERT_TRUE(before);
    EXPECT_FALSE(showsText(*before, user->convertRectToView(user->bounds(), window.get()), "4520000001", user->font(),
                           user->textColor()));

    driver.type(user, "4520000001");
    runUntilIdle();
    advance(1);  // the form moves up over the keyboard
    driver.type(password, "demo-owner-1");
    runUntilIdle();
    advance(1);
    auto after = Renderer::imageOfView(*window, 1);
    // Where the fields are now, in the window.
    auto userArea = user->convertRectToView(user->bounds(), window.get());
    auto passwordArea = password->convertRectToView(password->bounds(), window.get());
    ASSERT_TRUE(after);
    EXPECT_TRUE(showsText(*after, userArea, "4520000001", user->font(), user->textColor()));
    EXPECT_TRUE(showsText(*after, passwordArea, password->displayedText(), password->font(), password->textColor()));
    EXPECT_FALSE(showsText(*after, passwordArea, "demo-owner-1", password->font(), password->textColor()));
    EXPECT_FALSE(showsText(*after, userArea, "3141592653", user->font(), user->textColor())) << "another number";
}

}  // namespace
