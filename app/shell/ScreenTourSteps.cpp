// The screen tour's steps, in order: the one table to extend when a screen joins the application. Each row names
// what its picture shows, the screen class that must be on top, the taps and swipes that lead there from the
// screen the row before left, and, where the brand decides whether a person can get there, the brands.
#include <algorithm>

#include "app/overview/OverviewCell.h"
#include "app/shell/ScreenTour.h"
#include "framework/core/QuarvoBundle.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/TableView.h"

namespace {

using Actions = TourActions;
using Brand = std::function<bool(const std::string&)>;

Brand only(std::vector<std::string> brands) {
    return [brands](const std::string& brand) { return std::find(brands.begin(), brands.end(), brand) != brands.end(); };
}
Brand allBut(std::vector<std::string> brands) {
    return [brands](const std::string& brand) { return std::find(brands.begin(), brands.end(), brand) == brands.end(); };
}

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

}  // namespace

std::vector<ScreenTour::Step> ScreenTour::steps(const std::string& user, const std::string& password) {
    return {
        // Start, the intro guide over the log-in screen, the log-in.
        {"intro guide", "IntroViewController", nullptr},
        {"log-in screen", "LoginViewController", [](Actions& a) { return a.tapIdentifier("closeGuide"); }, {},
         [](Actions& a) { return a.driver().findByIdentifier("closeGuide") == nullptr; }},
        {"log-in filled in", "LoginViewController",
         [user, password](Actions& a) {
             auto name = a.driver().findByIdentifier("username");
             auto secret = a.driver().findByIdentifier("password");
             if (!name || !secret) return false;
             a.driver().type(name, user);
             a.driver().type(secret, password);
             return true;
         }},
        {"overview", "OverviewViewController", [](Actions& a) { return a.tapIdentifier("login"); }, {},
         [](Actions& a) { return a.overviewPage() != nullptr; }},

        // The overview's pages, one per number, by swipes.
        {"overview, second number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(1); }},
        {"overview, third number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(2); }},

        // The overview's rows.
        {"balance details", "UsageDetailsViewController", overviewRow(2, 0)},
        {"invoices", "InvoicesViewController", overviewRow(2, 1)},
        {"services", "ServicesViewController", overviewRow(2, 2)},
        {"a service page", "ServiceDescriptionViewController", firstRow("", 1)},
        {"package upgrades", "UpgradePackagesViewController", overviewRow(3, 0)},
        {"top-up types", "TopUpTypesViewController", overviewRow(3, 1)},
        {"data top-ups", "TopUpsViewController", [](Actions& a) { return a.tapIdentifier("mobileDataButton"); }},
        {"subscription details", "SubscriptionDetailsViewController", overviewRow(5, 0)},

        // The side menu and what it opens.
        {"side menu", "QXMenuViewController",
         [](Actions& a) { return Actions::menuIsOpen() || (a.backTo("OverviewViewController") && a.openMenu()); }},
        {"subscription list", "SubscriptionsViewController", menu(text("SUBSCRIPTIONS_TITLE")), allBut({"Quellin"})},
        {"news", "NewsViewController", menu(text("NEWS_TITLE")), allBut({"Ruvesa"})},
        {"a news item", "NewsDetailsViewController", firstRow("newsTable", 1), allBut({"Ruvesa"})},
        {"a feed", "RssFeedItemsViewController",
         [](Actions& a) { return a.backTo("NewsViewController") && a.rowWithText("Operator news"); }, allBut({"Ruvesa"})},
        {"an in-app page", "InAppHtmlViewController",
         [](Actions& a) { return a.backTo("NewsViewController") && a.rowWithText("Questions and answers"); },
         allBut({"Ruvesa"})},
        {"support screen", "SupportViewController", menu(text("SUPPORT_TITLE")), only({"Varko DK"})},
        {"support contacts", "SupportContactsViewController", firstRow("supportTable", 1), only({"Varko DK"})},
        {"menu promotion", "QXAppPromoViewController", [](Actions& a) { return a.menuRowOfClass("QXBannerMenuItemCell"); }},
        {"menu news item", "QXNewsViewController", menu(frameworkText("quarvo_news_roaming"))},
        {"menu in-app page", "QXInAppHtmlViewController", menu(frameworkText("quarvo_coverage_map"))},
        {"support hub", "QXCustomerSupportViewController", menu(frameworkText("quarvo_app_support")),
         allBut({"Varko DK"})},
        {"phone support", "QXPhoneSupportViewController",
         [](Actions& a) { return a.rowWithText(frameworkText("quarvo_customer_support_action_phone")); },
         allBut({"Varko DK"})},
        {"app feedback", "QXSupportFeedbackViewController", menu(frameworkText("quarvo_app_feedback"))},
        {"network-problem report", "QXNetworkFeedbackViewController", menu(frameworkText("quarvo_network_feedback")),
         only({"Ruvesa"})},
        {"speed test", "QXDataSpeedViewController", menu(frameworkText("quarvo_speed_test")), only({"Ruvesa"})},

        // Home again.
        {"overview again", "OverviewViewController", toOverview},
    };
}
