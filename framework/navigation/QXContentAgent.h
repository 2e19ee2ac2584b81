#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/navigation/QXLinkMenuCellCreator.h"
#include "platform/foundation/Object.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

class QXLink;

// Decides, by a framework link's type and place, how its menu row looks, how high it is and what a tap
// does. The agents live in one process-wide registry, built on the first look-up, keyed by lower-cased
// "page.position.type", "position.type" or "type" (tried in that order).
//
// Registered types: "inAppHtml", "newsItem" (content pages, pushed onto a navigation front when the menu is
// closed), "externalPage" (opened outside through the platform's allow-list), "AppBanner.newsItem" (banner
// row measured from its picture; opens the promotion), "_appFeedback", "_appSupport", "_networkFeedback",
// "_speedTest" (module screens, made by class name) and "_hostApp" (brings the host front back).
// Module screens and the promotion open only while the menu is revealed.
class QXContentAgent : public platform::Object {
public:
    using CellMeter = std::function<double(QXLinkMenuCellCreator& creator, const std::shared_ptr<QXLink>& link)>;
    using CellConfigurator =
        std::function<void(const std::shared_ptr<platform::TableViewCell>& cell, const std::shared_ptr<QXLink>& link)>;
    using ActionHandler = std::function<void(const std::shared_ptr<QXLink>& link)>;

    // Analytics events of the taps.
    static constexpr const char* kAppBannerEvent = "App Banner";
    static constexpr const char* kAppUrlProperty = "App Url";
    static constexpr const char* kSupportEvent = "Support";
    static constexpr const char* kNetworkFeedbackEvent = "Network Feedback";
    static constexpr const char* kSpeedTestEvent = "Speed Test";
    // Class names of the module screens.
    static constexpr const char* kSupportFeedbackClass = "QXSupportFeedbackViewController";
    static constexpr const char* kCustomerSupportClass = "QXCustomerSupportViewController";
    static constexpr const char* kNetworkFeedbackClass = "QXNetworkFeedbackViewController";
    static constexpr const char* kDataSpeedClass = "QXDataSpeedViewController";
    // The text written for a missing part of a look-up key.
    static constexpr const char* kNoObjectText = "(null)";

    static std::shared_ptr<QXContentAgent> create(CellMeter meter, std::shared_ptr<QXLinkMenuCellCreator> creator,
                                                  CellConfigurator configurator, ActionHandler handler);

    const CellMeter& linkCellMeter() const { return linkCellMeter_; }
    const std::shared_ptr<QXLinkMenuCellCreator>& linkCellCreator() const { return linkCellCreator_; }
    const CellConfigurator& linkCellConfigurator() const { return linkCellConfigurator_; }
    const ActionHandler& linkActionHandler() const { return linkActionHandler_; }

    // The agent of the link, or none when no key matches (or there is no link).
    static std::shared_ptr<QXContentAgent> agentForLink(const std::shared_ptr<QXLink>& link);
    // A new registry with the built-in agents, replacing any existing one.
    static void setupAgentRegistry();
    static void addAgentWithLinkType(const std::string& linkType, CellMeter meter,
                                     std::shared_ptr<QXLinkMenuCellCreator> creator, CellConfigurator configurator,
                                     ActionHandler handler);

    // The creator's height; icon from the link's iconUrl and the framework text of its title.
    static CellMeter defaultQXMenuItemCellMeter();
    static CellConfigurator defaultQXMenuItemCellConfigurator();

    // While the menu is revealed, the screen becomes the root of a new navigation front; otherwise nothing.
    static void setupCustomViewController(const std::shared_ptr<platform::ViewController>& controller);

private:
    QXContentAgent() = default;

    CellMeter linkCellMeter_;
    std::shared_ptr<QXLinkMenuCellCreator> linkCellCreator_;
    CellConfigurator linkCellConfigurator_;
    ActionHandler linkActionHandler_;
};
