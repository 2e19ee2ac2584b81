/*
 * Exercises the application object from outside: which addresses it agrees to open, how it passes
 * life cycle events on, how text fields and the keyboard share the first responder, and how the
 * system opener runs a program. Most tests let a delegate, an observer or a replaced opener append
 * to a list and compare the whole list, so order and duplicates count as well as content. The
 * opener tests start real processes, with a script held at a named pipe so that the test decides
 * when it ends. Their results arrive through the main loop, which the test has to run.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class ApplicationTest : public testsupport::PlatformTest {};

TEST_F(ApplicationTest, OpenURLGoesThroughTheAllowList) {
    auto app = Application::shared();
    std::vector<std::string> opened;
    // Stands in for the desktop's opener, so no program is started. It answers true each time,
    // which leaves the allow list to decide what openURL returns.
    app->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    app->addOwnURLScheme("selfservice");
    app->addOwnURLScheme("file");  // never the application's own
    // Schemes compare without regard to case: HTTP passes and JavaScript is refused like its
    // lower-case form. A known scheme is not enough, since https without a host, tel without a
    // number and an address with a space are refused. The file address stays refused even though
    // its scheme was registered just above.
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://operator.example/help", true},
        {"HTTP://operator.example", true},
        {"tel:+4512345678", true},
        {"mailto:support@operator.example", true},
        {"selfservice://open?page=1", true},
        {"javascript:x", false},
        {"JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"data:text/html,hi", false},
        {"ftp://host/file", false},
        {"https:///no-host", false},
        {"http://host/with space", false},
        {"tel:", false},
        {"no scheme at all", false},
        {"", false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(app->canOpenURL(c.url), c.allowed) << c.url;
        EXPECT_EQ(app->openURL(c.url), c.allowed) << c.url;
    }
    std::vector<std::string> expected;
    for (auto& c : cases)
        if (c.allowed) expected.push_back(c.url);
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(app->openedURLs(), expected);
}

class Delegate : public ApplicationDelegate {
public:
    std::vector<std::string> calls;
    bool didFinishLaunchingWithOptions(Application&, const Value&) override {
        calls.push_back("launch");
        return true;
    }
    void applicationDidBecomeActive(Application&) override { calls.push_back("active"); }
    void applicationWillResignActive(Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { calls.push_back("foreground"); }
    void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const std::string& token) override {
        calls.push_back("token " + token);
    }
    void didReceiveRemoteNotification(Application&, const Value& payload) override {
        calls.push_back("push " + payload.dump());
    }
};

TEST_F(ApplicationTest, LifeCycleCallsTheDelegateThenPostsTheNotification) {
    auto app = Application::shared();
    auto delegate = std::make_shared<Delegate>();
    app->setDelegate(delegate);
    std::vector<std::string> posted;
    // Serves just as the object the observers are registered under, and is held until the test
    // ends.
    auto token = std::make_shared<int>();
    for (auto* name : {Application::didBecomeActiveNotification, Application::didEnterBackgroundNotification})
        NotificationCenter::defaultCenter().addObserver(token, name, [&](const Notification& n) {
            // Notes the delegate's latest call at the moment of posting, which is what proves the
            // order: had the first notification come before the delegate's call, the line would
            // end in "after launch". It relies on the delegate having been called at least once by
            // then.
            posted.push_back(n.name + " after " + delegate->calls.back());
        });
    app->launch();
    app->enterBackground();
    app->enterForeground();
    app->deliverDeviceToken("abcd");
    app->receiveRemoteNotification(Value{{"aps", {{"alert", "hi"}}}});
    // Launching ends in active, entering the background passes through resign, and coming back
    // gives foreground and then active again.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground",
                                                         "active", "token abcd", "push {\"aps\":{\"alert\":\"hi\"}}"}));
    EXPECT_EQ(posted, (std::vector<std::string>{"ApplicationDidBecomeActiveNotification after active",
                                                "ApplicationDidEnterBackgroundNotification after background",
                                                "ApplicationDidBecomeActiveNotification after active"}));
    EXPECT_EQ(app->applicationState(), ApplicationState::Active);
}

TEST_F(ApplicationTest, KeyboardNotificationsFollowTheFirstResponder) {
    auto window = Window::create();
    window->makeKeyAndVisible();
    auto first = TextField::create(Rect::make(0, 0, 100, 30));
    auto second = TextField::create(Rect::make(0, 40, 100, 30));
    window->addSubview(first);
    window->addSubview(second);
    std::vector<std::string> posted;
    Rect shownFrame;
    double duration = 0;
    auto token = std::make_shared<int>();
    NotificationCenter::defaultCenter().addObserver(token, Keyboard::didShowNotification, [&](const Notification& n) {
        posted.push_back("show");
        shownFrame = Keyboard::frameEnd(n);
        duration = Keyboard::animationDuration(n);
    });
    NotificationCenter::defaultCenter().addObserver(token, Keyboard::didHideNotification,
                                                    [&](const Notification&) { posted.push_back("hide"); });
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isEditing());
    EXPECT_EQ(posted, std::vector<std::string>{"show"});
    // The frame starts at y = 568 - 216 = 352 and reaches down to 568, over the full width of 320.
    EXPECT_EQ(shownFrame, Rect::make(0, 568 - 216, 320, 216));
    EXPECT_DOUBLE_EQ(duration, 0.25);
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(posted, std::vector<std::string>{"show"}) << "moving between fields keeps the keyboard up";
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_EQ(posted, (std::vector<std::string>{"show", "hide"}));
    EXPECT_FALSE(second->isFirstResponder());
}

// Holds the field in editing until allowEnd is set, and turns down a replacement that is exactly
// "x"; a longer text containing an x would pass.
class RefusingDelegate : public TextFieldDelegate {
public:
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    bool shouldChangeCharactersInRange(TextField&, size_t, size_t, const std::string& replacement) override {
        return replacement != "x";
    }
    bool allowEnd = false;
};

TEST_F(ApplicationTest, DelegateControlsEditingAndTyping) {
    auto field = TextField::create();
    auto delegate = std::make_shared<RefusingDelegate>();
    field->setDelegate(delegate);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("axbx€");
    // Both x's are gone, so the delegate was asked character by character. Offered as one piece,
    // "axbx€" would differ from "x" and go in whole.
    EXPECT_EQ(field->text(), "ab€");
    field->deleteBackward();
    // One step back removes the whole euro sign, which takes three bytes in UTF-8.
    EXPECT_EQ(field->text(), "ab");
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    delegate->allowEnd = true;
    EXPECT_TRUE(field->resignFirstResponder());
    field->setSecureTextEntry(true);
    // One bullet for each of the two characters left in "ab".
    EXPECT_EQ(field->displayedText(), "\u2022\u2022") << "a secure field never shows its text";
}

// The desktop's opener may take long (it can wait for a browser): opening an address must not wait for it.
TEST_F(ApplicationTest, TheSystemOpenerReturnsAtOnceAndIsReapedOffTheMainThread) {
    const auto gate = home() / "gate";
    const auto argument = home() / "argument";
    // A named pipe makes a reader wait in open until someone opens it for writing, which lets the
    // test hold the script for as long as it needs.
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const auto script = home() / "opener";
    {
        // The inner block closes the stream, so the script is complete on disk before it is made
        // executable and started. The script saves its argument before it waits at the gate, so
        // that file is ready by the time the script ends.
        std::ofstream out(script);
        // Blocks until the test opens the gate for writing.
        out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << argument.string() << "'\nread line < '" << gate.string()
            << "'\nexit 0\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    // Empty until the opener reports, which keeps "not finished yet" apart from "finished and
    // failed".
    std::optional<bool> finished;
    auto opener = Application::systemURLOpener(script.string(), [&](bool succeeded) { finished = succeeded; });

    // Characters a shell would act on reach the program unchanged, as its one argument.
    const std::string url = "https://operator.example/?a=1;touch x&b=$(id) 'q'";
    // Shared with the thread, which also copies opener and url, because the detached thread may
    // still be running after the wait below has timed out.
    auto answer = std::make_shared<std::promise<bool>>();
    auto answered = answer->get_future();
    // Run on another thread and detached so that an opener that blocks fails the check below; a
    // direct call or a join would hang the test.
    std::thread([opener, url, answer] { answer->set_value(opener(url)); }).detach();
    const bool returned = answered.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "the opener waited for the program to end";
    // Calling get without a ready answer would block, so it is skipped after a timeout.
    if (returned) {
        EXPECT_TRUE(answered.get());
    }
    // Tests that the optional is empty, not that it holds false: the script is still waiting at
    // the gate.
    EXPECT_FALSE(finished);

    // Releasing the program lets it end; it is then reaped and reported on the main loop.
    int writer = open(gate.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The newline completes the script's read, after which it exits with 0.
    ASSERT_EQ(write(writer, "\n", 1), 1);
    close(writer);
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    std::ifstream in(argument);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(received, url);
}

TEST_F(ApplicationTest, TheSystemOpenerReportsAProgramThatFailsOrIsMissing) {
    std::optional<bool> finished;
    // The program false can be started, so the opener answers true; its non-zero exit status
    // reaches the callback later as a failure.
    EXPECT_TRUE(
        Application::systemURLOpener("false", [&](bool succeeded) { finished = succeeded; })("https://a.example/"));
    ASSERT_TRUE(runUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(*finished);
    // A program that cannot be started is reported by the return value itself, with no need to run
    // the loop.
    EXPECT_FALSE(Application::systemURLOpener((home() / "no-such-opener").string())("https://a.example/"));
}

}  // namespace
