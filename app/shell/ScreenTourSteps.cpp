// The screen tour's steps, in order: the one table to extend when a screen joins the application. Each row names
// what its picture shows, the screen class that must be on top, the taps and swipes that lead there from the
// screen the row before left, and, where the brand decides whether a person can get there, the brands.
#include <algorithm>

#include "app/account/InvoicesViewController.h"
#include "app/overview/BaseQuotaCell.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/SubscriptionHeaderView.h"
#include "app/shell/ScreenTour.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXAdditionalCommentsViewController.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXConfirmLocationViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXGooglePlacesAutocompleteViewController.h"
#include "framework/speedtest/QXDataSpeedViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"

namespace {

using Actions = TourActions;
using Brand = std::function<bool(const std::string&)>;

Brand only(std::vector<std::string> brands) {
    return [brands](const std::string& brand) { return std::find(brands.begin(), brands.end(), brand) != brands.end(); };
}
Brand allBut(std::vector<std::string> brands) {
    return [brands](const std::string& brand) { return std::find(brands.begin(), brands.end(), brand) == brands.end(); };
}

// The brand whose intro guide comes after the first log-in rather than over the log-in screen.
constexpr const char* kIntroAfterLogIn = "Dalmor";

bool closeGuide(Actions& a) { return a.tapIdentifier("closeGuide"); }
bool guideClosed(Actions& a) { return a.driver().findByIdentifier("closeGuide") == nullptr; }
bool logIn(Actions& a) { return a.tapIdentifier("login"); }
bool overviewShown(Actions& a) { return a.overviewPage() != nullptr; }

// Texts as the screens show them.
std::string text(const char* key) { return platform::localizedString(key); }
std::string frameworkText(const char* key) { return QuarvoBundle::localizedString(key); }

// Back to the overview through the side menu's first row (whatever front screen is up).
bool toOverview(Actions& a) {
    if (!Actions::menuIsOpen() && Actions::topScreenClass() == "OverviewViewController") return true;
    return a.menuRow(text("OVERVIEW_TITLE"));
}

// From the overview's first page (going back there first), a row of its table.
std::function<bool(Actions&)> overviewRow(int section, int row) {
    return [section, row](Actions& a) {
        if (!a.backTo("OverviewViewController") || !a.overviewToPage(0)) return false;
        return a.overviewRow({section, row});
    };
}

// The row showing `label` in the side menu.
std::function<bool(Actions&)> menu(std::string label) {
    return [label](Actions& a) { return a.menuRow(label); };
}

// The first row of the visible table `identifier` (any visible table when empty).
std::function<bool(Actions&)> firstRow(std::string identifier, int section = 0) {
    return [identifier, section](Actions& a) { return a.row(identifier, {section, 0}); };
}

// The first row in view of a table of the top screen whose cell is of that class.
std::function<bool(Actions&)> rowOfClass(std::string cellClass) {
    return [cellClass](Actions& a) {
        return a.rowWhere([&](platform::TableViewCell& cell) { return cell.className() == cellClass; });
    };
}

// The screen on top when it is of class `Screen`.
template <class Screen>
std::shared_ptr<Screen> top() {
    return std::dynamic_pointer_cast<Screen>(Actions::topScreen());
}

// Taps the button that `button` picks from the screen on top, when that screen is a `Screen`.
template <class Screen>
std::function<bool(Actions&)> tapOn(std::function<std::shared_ptr<platform::Button>(Screen&)> button) {
    return [button](Actions& a) {
        auto screen = top<Screen>();
        return screen && a.tapView(button(*screen));
    };
}

// From the overview's first page, its first quota row.
bool firstQuota(Actions& a) {
    if (!a.backTo("OverviewViewController") || !a.overviewToPage(0)) return false;
    auto page = a.overviewPage();
    return page && a.rowWhere([](platform::TableViewCell& cell) { return dynamic_cast<BaseQuotaCell*>(&cell) != nullptr; },
                              page->tableView());
}

// The subscription list's header, which opens the accounts pop-over.
bool listHeader(Actions& a) {
    auto header = a.driver().findAll([](platform::View& view) { return dynamic_cast<SubscriptionHeaderView*>(&view); });
    return !header.empty() && a.tapView(header.front());
}

// The address search of the report's location step, left with Cancel.
bool leaveAddressSearch(Actions& a) {
    auto search = top<QXGooglePlacesAutocompleteViewController>();
    auto bar = search ? search->searchBar() : nullptr;
    if (!bar) return false;
    if (bar->showsCancelButton()) return a.tapView(bar->cancelButton());
    a.tapView(bar);  // editing shows the Cancel button
    return false;
}

// A finished measurement: the main button offers to report it.
bool measured(Actions&) {
    auto speed = top<QXDataSpeedViewController>();
    return speed && speed->mainButton() && speed->mainButton()->currentTitle() == frameworkText("quarvo_report_data_speed");
}

// The speed history, from a speed-test screen opened after a measurement was reported (its bar has the history
// button); the screen that was open before the report goes first, through the side menu.
bool speedHistory(Actions& a) {
    if (auto speed = top<QXDataSpeedViewController>(); speed && !Actions::menuIsOpen())
        if (auto item = speed->navigationItem()->rightBarButtonItem()) return a.tapView(item->customView());
    a.menuRow(frameworkText("quarvo_speed_test"));
    return false;
}

}  // namespace

std::vector<ScreenTour::Step> ScreenTour::steps(const std::string& user, const std::string& password) {
    return {
        // Start: the intro guide over the log-in screen, then the log-in; brand Dalmor shows its intro guide
        // after the first log-in instead.
        {"intro guide", "IntroViewController", nullptr, allBut({kIntroAfterLogIn})},
        {"log-in screen", "LoginViewController", closeGuide, allBut({kIntroAfterLogIn}), guideClosed},
        {"log-in screen", "LoginViewController", nullptr, only({kIntroAfterLogIn})},
        {"log-in filled in", "LoginViewController",
         [user, password](Actions& a) {
             auto name = a.driver().findByIdentifier("username");
             auto secret = a.driver().findByIdentifier("password");
             if (!name || !secret) return false;
             a.driver().type(name, user);
             a.driver().type(secret, password);
             return true;
         }},
        {"overview", "OverviewViewController", logIn, allBut({kIntroAfterLogIn}), overviewShown},
        {"intro guide, after the log-in", "IntroViewController", logIn, only({kIntroAfterLogIn})},
        {"overview", "OverviewViewController", closeGuide, only({kIntroAfterLogIn}),
         [](Actions& a) { return guideClosed(a) && overviewShown(a); }},

        // The overview's pages, one per number, by swipes.
        {"overview, second number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(1); }},
        {"overview, third number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(2); }},
        {"quota details", "QuotaUsageDetailsViewController", firstQuota},

        // The overview's rows.
        {"balance details", "UsageDetailsViewController", overviewRow(2, 0)},
        {"invoices", "InvoicesViewController", overviewRow(2, 1)},
        {"invoice details", "InvoiceDetailsViewController", firstRow("", InvoicesViewController::Bills)},
        {"services", "ServicesViewController", overviewRow(2, 2)},
        {"a service page", "ServiceDescriptionViewController", firstRow("", 1)},
        {"add-service list", "AddServiceViewController",
         [](Actions& a) { return a.backTo("ServicesViewController") && a.tapIdentifier("addButton"); }},
        {"package upgrades", "UpgradePackagesViewController", overviewRow(3, 0)},
        {"a package page", "ServiceDescriptionViewController", rowOfClass("UpgradePackageCell")},
        {"top-up types", "TopUpTypesViewController", overviewRow(3, 1)},
        {"data top-ups", "TopUpsViewController", [](Actions& a) { return a.tapIdentifier("mobileDataButton"); }},
        {"subscription details", "SubscriptionDetailsViewController", overviewRow(5, 0)},

        // The side menu and what it opens.
        {"side menu", "QXMenuViewController",
         [](Actions& a) { return Actions::menuIsOpen() || (a.backTo("OverviewViewController") && a.openMenu()); }},
        {"subscription list", "SubscriptionsViewController", menu(text("SUBSCRIPTIONS_TITLE")), allBut({"Quellin"})},
        {"add a subscription", "LoginViewController", [](Actions& a) { return a.tapIdentifier("addSubscriptionButton"); },
         allBut({"Quellin"})},
        {"accounts pop-over", "LoginPopoverController",
         [](Actions& a) {
             if (Actions::topScreenClass() == "SubscriptionsViewController" && !Actions::menuIsOpen()) return listHeader(a);
             a.menuRow(text("SUBSCRIPTIONS_TITLE"));  // the log-in screen before has no way back but the menu
             return false;
         },
         allBut({"Quellin"})},
        {"news", "NewsViewController", menu(text("NEWS_TITLE")), allBut({"Ruvesa"})},
        {"a news item", "NewsDetailsViewController", firstRow("newsTable", 1), allBut({"Ruvesa"})},
        {"a feed", "RssFeedItemsViewController",
         [](Actions& a) { return a.backTo("NewsViewController") && a.rowWithText("Operator news"); }, allBut({"Ruvesa"})},
        {"an in-app page", "InAppHtmlViewController",
         [](Actions& a) { return a.backTo("NewsViewController") && a.rowWithText("Questions and answers"); },
         allBut({"Ruvesa"})},
        {"support screen", "SupportViewController", menu(text("SUPPORT_TITLE")), only({"Varko DK"})},
        {"support contacts", "SupportContactsViewController", firstRow("supportTable", 1), only({"Varko DK"})},
        {"ticket form", "SupportMailViewController", [](Actions& a) { return a.rowWithText("E-mail support"); },
         only({"Varko DK"})},
        {"phone support, from the contacts", "QXPhoneSupportViewController",
         [](Actions& a) { return a.backTo("SupportContactsViewController") && a.rowWithText("Phone support"); },
         only({"Varko DK"})},
        {"a support line", "QXPhoneDetailsViewController", firstRow(""), only({"Varko DK"})},
        {"menu promotion", "QXAppPromoViewController", [](Actions& a) { return a.menuRowOfClass("QXBannerMenuItemCell"); }},
        {"menu news item", "QXNewsViewController", menu(frameworkText("quarvo_news_roaming"))},
        {"menu in-app page", "QXInAppHtmlViewController", menu(frameworkText("quarvo_coverage_map"))},
        {"support hub", "QXCustomerSupportViewController", menu(frameworkText("quarvo_app_support")),
         allBut({"Varko DK"})},
        {"phone support", "QXPhoneSupportViewController",
         [](Actions& a) { return a.rowWithText(frameworkText("quarvo_customer_support_action_phone")); },
         allBut({"Varko DK"})},
        {"a support line", "QXPhoneDetailsViewController", firstRow(""), allBut({"Varko DK"})},
        {"app feedback", "QXSupportFeedbackViewController", menu(frameworkText("quarvo_app_feedback"))},
        {"network-problem report", "QXNetworkFeedbackViewController", menu(frameworkText("quarvo_network_feedback")),
         only({"Ruvesa"})},
        {"report, the problem's summary", "QXFeedbackSubmitViewController", firstRow(""), only({"Ruvesa"})},
        {"report, when and where from", "QXConfirmContextViewController",
         tapOn<QXFeedbackSubmitViewController>([](auto& s) { return s.modifyDataButton(); }), only({"Ruvesa"})},
        {"report, the place", "QXConfirmLocationViewController",
         tapOn<QXConfirmContextViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        {"report, address search", "QXGooglePlacesAutocompleteViewController",
         tapOn<QXConfirmLocationViewController>([](auto& s) { return s.typeAddressButton(); }), only({"Ruvesa"})},
        {"report, the place again", "QXConfirmLocationViewController", leaveAddressSearch, only({"Ruvesa"})},
        {"report, who is affected", "QXConfirmCustomerGroupViewController",
         tapOn<QXConfirmLocationViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        {"report, comments", "QXAdditionalCommentsViewController",
         tapOn<QXConfirmCustomerGroupViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        {"report, summary", "QXFeedbackSummaryViewController",
         tapOn<QXAdditionalCommentsViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        {"speed test", "QXDataSpeedViewController", menu(frameworkText("quarvo_speed_test")), only({"Ruvesa"})},
        {"speed test, measured", "QXDataSpeedViewController",
         tapOn<QXDataSpeedViewController>([](auto& s) { return s.mainButton(); }), only({"Ruvesa"}), measured},
        {"speed test, its report", "QXFeedbackSubmitViewController",
         tapOn<QXDataSpeedViewController>([](auto& s) { return s.mainButton(); }), only({"Ruvesa"})},
        // A sent report closes the module: the application's own front screen comes back.
        {"speed test, report sent", "OverviewViewController",
         tapOn<QXFeedbackSubmitViewController>([](auto& s) { return s.submitButton(); }), only({"Ruvesa"})},
        {"speed history", "QXDataSpeedHistoryViewController", speedHistory, only({"Ruvesa"})},

        // Home again.
        {"overview again", "OverviewViewController", toOverview},
    };
}
