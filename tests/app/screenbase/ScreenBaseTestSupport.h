#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screenbase/DynamicContentHolder.h"
#include "app/shell/SelfServiceAppDelegate.h"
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

// The application's services installed (shared content screens, analytics recorded), the content file
// imported into the store, and a navigation controller in the key window to push screens on.
class ScreenBaseTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        delegate = SelfServiceAppDelegate::create();
        platform::Application::shared()->setDelegate(delegate);
        delegate->installServices();
        delegate->setEventTracker([this](const std::string& event, const platform::Value& properties, const std::string&) {
            // The event and its "Title" (the delegate adds its own properties to every event).
            auto title = platform::values::string(properties, "Title");
            events.push_back(event + " " + title.value_or("<no title>"));
        });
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

    std::shared_ptr<SelfServiceAppDelegate> delegate;
    std::shared_ptr<platform::Window> window;
    std::vector<std::string> events;
};
