/*
 * Gives the menu tests a running framework core to work on: dictionary builders for content, and a
 * fixture that prepares the main bundle, fills the store and shows the container in a window. A
 * test calls setContent first, then showPrime, then openMenu with the returned container when the
 * menu has to be revealed. The core is reached through its shared instance, so these helpers work
 * on one core and one store.
 */
#pragma once
#include <memory>
#include <string>

#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/speedtest/QXDataSpeedViewController.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/support/QXCustomerSupportViewController.h"
#include "framework/support/QXSupportFeedbackViewController.h"
#include "platform/graphics/Image.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/SandboxTest.h"

namespace menutest {

using platform::Value;

// A link of the content file's dictionary form.
inline Value link(const std::string& type, const std::string& title, Value more = Value::object()) {
    // Entries of `more` are written last, so one named "type" or "title" would replace the
    // argument of that name.
    Value value = {{"type", type}, {"title", title}};
    for (auto& [key, item] : more.items()) value[key] = item;
    return value;
}

inline Value location(const std::string& page, const std::string& position, const std::string& title, Value links) {
    return {{"page", page}, {"position", position}, {"title", title}, {"link", std::move(links)}};
}

// The framework core with its real menu, content of the test's own, the module stand-ins known by name and
// a host navigation front in a window.
class MenuTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        frameworktest::makeMainBundle(sourceDir() / "resources", home(),
                                      {{"MIXPANEL_TOKEN", "framework-token"},
                                       {"CONTENT_URL", url("/quarvo/content.xml")},
                                       {"CONFIG_URL", url("/quarvo/configuration.xml")}});
    }

    // Replaces the framework store's content with `locations`.
    void setContent(const Value& locations) {
        // Called for its effect alone: whatever creating the core does to the store happens before
        // the test's content goes in.
        QuarvoCore::instance();
        QXLocation::clear();
        // Links are cleared separately because one can exist without a location.
        QXLink::clear();
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(
            *NSManagedObjectContext_QXUtils::quarvoSharedContext(), locations, QXLocation::kEntityName);
    }

    // The container in a window, host front in front, menu loaded and filled.
    std::shared_ptr<QXPrimeViewController> showPrime() {
        host = platform::NavigationController::create(platform::ViewController::create());
        auto core = QuarvoCore::instance();
        core->setHostAppViewController(host);
        auto prime = core->primeViewController();
        window = platform::Window::create(platform::Rect::make(0, 0, 320, 568));
        window->setRootViewController(prime);
        window->makeKeyAndVisible();
        runUntilIdle();
        return prime;
    }
    // The reveal is a toggle, so the front must be showing on entry; a second call in a row would
    // close the menu and fail the check. Position 1 is the revealed menu, 0 the front.
    void openMenu(const std::shared_ptr<QXPrimeViewController>& prime) {
        prime->revealToggle();
        advance(0.3);
        ASSERT_EQ(prime->currentFrontViewPositionValue(), 1);
    }

    static std::shared_ptr<QXMenuViewController> menu() {
        return std::dynamic_pointer_cast<QXMenuViewController>(QuarvoCore::instance()->menuViewController());
    }
    // Gives the first match, or null when no link has the title, so titles in a test's content
    // should be unique.
    static std::shared_ptr<QXLink> linkTitled(const std::string& title) {
        for (auto& link : QXLink::allObjects())
            if (link->title() == title) return link;
        return nullptr;
    }
    // Copies the names in the order of the event list, so a result taken earlier does not grow
    // with later events.
    static std::vector<std::string> trackedEvents() {
        std::vector<std::string> names;
        for (auto& event : QuarvoCore::instance()->mixpanel()->events()) names.push_back(event.name);
        return names;
    }
    // A PNG picture of the given size, served by the sandbox at `path`; answers its address.
    std::string servePicture(const std::string& path, int width, int height) {
        auto picture = platform::Image::create(width, height, 1, platform::Color::rgba255(230, 120, 20));
        sandbox::SandboxReply reply;
        reply.body = picture->pngData();
        reply.contentType = "image/png";
        server().script("GET", path, reply);
        return url(path);
    }

    // Null until showPrime runs; tests compare the container's front with it to see whether the
    // host is showing.
    std::shared_ptr<platform::NavigationController> host;
    std::shared_ptr<platform::Window> window;
};

}  // namespace menutest
