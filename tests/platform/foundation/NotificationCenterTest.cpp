/*
 * Checks whom a post reaches. An observer is registered with a name, a callback and optionally a
 * sender, and a post runs the matching callbacks before it returns, so the tests can look at the
 * outcome on the next line. They share the default center, and the shared_ptr given as observer
 * decides how long its registration counts.
 */
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {
class Sender : public Object {
public:
    static std::shared_ptr<Sender> create() { return std::shared_ptr<Sender>(new Sender); }
};
}  // namespace

class NotificationCenterTest : public testsupport::PlatformTest {
protected:
    NotificationCenter& center = NotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, ReleasedObserverIsNeverCalled) {
    int calls = 0;
    auto observer = std::make_shared<int>(0);
    center.addObserver(observer, "CONTENT_UPDATED", [&](const Notification&) { ++calls; });
    center.post("CONTENT_UPDATED");
    // The center must not keep the observer alive: once the test lets go, the second post has to
    // skip it and leave no registration behind.
    observer.reset();
    center.post("CONTENT_UPDATED");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST_F(NotificationCenterTest, SenderFilteredObserverIgnoresOtherSenders) {
    auto observer = std::make_shared<int>(0);
    auto mine = Sender::create(), other = Sender::create();
    std::vector<std::string> seen;
    center.addObserver(
        observer, "SUBSCRIPTION_UPDATED", [&](const Notification& n) { seen.push_back(n.userInfo.value("who", "")); },
        mine);
    center.post("SUBSCRIPTION_UPDATED", other, {{"who", "other"}});
    center.post("SUBSCRIPTION_UPDATED", mine, {{"who", "mine"}});
    // A post without a sender doesn't pass a sender filter either, so only the second of the three
    // posts is recorded.
    center.post("SUBSCRIPTION_UPDATED", nullptr, {{"who", "nobody"}});
    EXPECT_EQ(seen, std::vector<std::string>{"mine"});
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    auto first = std::make_shared<int>(0), second = std::make_shared<int>(0);
    int secondCalls = 0;
    // Callbacks run in order of registration, so the removal happens while the post is under way
    // and before second has had its turn.
    center.addObserver(first, "X", [&](const Notification&) { center.removeObserver(second.get()); });
    center.addObserver(second, "X", [&](const Notification&) { ++secondCalls; });
    center.post("X");
    EXPECT_EQ(secondCalls, 0);
}

TEST_F(NotificationCenterTest, PostsSynchronouslyWithNameObjectAndUserInfo) {
    auto observer = std::make_shared<int>(0);
    auto sender = Sender::create();
    Notification received;
    center.addObserver(observer, "SUBSCRIPTION_RECEIVED", [&](const Notification& n) { received = n; });
    center.post("SUBSCRIPTION_RECEIVED", sender, {{"msisdn", "4512345678"}});
    EXPECT_EQ(received.name, "SUBSCRIPTION_RECEIVED");
    EXPECT_EQ(received.object, sender);
    EXPECT_EQ(received.userInfo["msisdn"], "4512345678");
}
