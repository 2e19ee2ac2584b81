#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/DynamicContentHolder.h"
#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/screenbase/ScreenHost.h"
#include "app/look/SelfServiceColors.h"
#include "data/AppData.h"
#include "data/DataStorage.h"
#include "platform/foundation/Bundle.h"
#include "data/XMLReader.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/UITestSupport.h"

// A table screen with one content section (section 0) for a page and position, optionally for a subscription.
class SectionsHolder : public DynamicContentHolder {
public:
    std::string page = "news", position = "top";
    std::shared_ptr<Subscription> forSubscription;
    bool badges = false;

    void viewDidLoad() override {
        auto table = platform::TableView::create(platform::Rect::make(0, 0, 320, 500));
        view()->addSubview(table);
        setTableView(table);
        DynamicContentHolder::viewDidLoad();
        table->setRowHeight(60);
        table->setDataSource(self<SectionsHolder>());
        table->setDelegate(self<SectionsHolder>());
        setPages({page});
        setDynamicContentProviders({{0, createDynamicContentProviderForPage(page, position, forSubscription)}});
    }
    bool shouldShowCellBadges() override { return badges; }
};

// The host the shell installs, as the screens see it: the real shared content screens, and the analytics
// events recorded as "<event> <Title>".
class RecordingScreenHost : public ScreenHost {
public:
    void addStatisticEvent(const std::string& event, const platform::Value& properties) override {
        events.push_back(event + " " + platform::values::string(properties, "Title").value_or("<no title>"));
    }
    std::shared_ptr<InAppHtmlViewController> inAppHtmlViewController() const override { return page; }
    std::shared_ptr<RssFeedItemsViewController> rssFeedItemsViewController() const override { return feed; }
    std::shared_ptr<NewsDetailsViewController> newsDetailsViewController() const override { return news; }

    std::shared_ptr<InAppHtmlViewController> page = InAppHtmlViewController::create();
    std::shared_ptr<RssFeedItemsViewController> feed = RssFeedItemsViewController::create();
    std::shared_ptr<NewsDetailsViewController> news = NewsDetailsViewController::create();
    std::vector<std::string>& events;

    explicit RecordingScreenHost(std::vector<std::string>& events) : events(events) {}
};

// The screens' host installed, the content file imported into the store, and a navigation controller in the
// key window to push screens on.
class ScreenBaseTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        host = std::make_shared<RecordingScreenHost>(events);
        ScreenHost::setCurrent(host);
    }

    std::shared_ptr<DataStorage> storage() { return DataStorage::sharedInstance(); }

    void import(const std::string& xml) {
        auto reader = XMLReader::create();
        reader->setXmlString(xml);
        storage()->importContent(reader->result()["content"]);
        storage()->saveContext();
    }

    // Shows the screen as the root of a navigation controller in the key window.
    template <class Screen>
    std::shared_ptr<platform::NavigationController> show(const std::shared_ptr<Screen>& screen) {
        auto navigation = platform::NavigationController::create(screen);
        window = showInKeyWindow(navigation);
        runUntilIdle();
        screen->view()->layoutIfNeeded();
        return navigation;
    }

    std::vector<std::string> events;
    std::shared_ptr<RecordingScreenHost> host;
    std::shared_ptr<platform::Window> window;
};
