// The screen tour's steps, in order: the one table to extend when a screen joins the application. Each row names
// what its picture shows, the screen class that must be on top, the taps and swipes that lead there from the
// screen the row before left, and, where the brand decides whether a person can get there, the brands.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#include "app/account/InvoicesViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "app/account/SupportMailViewController.h"
#include "app/account/SelectServiceCell.h"
#include "app/account/ServiceDescriptionViewController.h"
#include "app/account/TopUpTypesViewController.h"
#include "app/account/TopUpsViewController.h"
#include "app/overview/BaseQuotaCell.h"
#include "app/overview/ExpiredSubscriptionView.h"
#include "app/overview/OverviewCell.h"
#include "app/look/TTAlertView.h"
#include "app/overview/SubscriptionDetailsViewController.h"
#include "app/overview/SubscriptionHeaderView.h"
#include "app/overview/SubscriptionsViewController.h"
#include "app/shell/IntroViewController.h"
#include "app/shell/ScreenTour.h"
#include "app/shell/WaitView.h"
#include "app/screenbase/NewsDetailsViewController.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/ExpirationTimer.h"
#include "data/RequestFactory.h"
#include "framework/core/QuarvoBundle.h"
#include "framework/feedback/QXAdditionalCommentsViewController.h"
#include "framework/feedback/QXConfirmContextViewController.h"
#include "framework/feedback/QXConfirmCustomerGroupViewController.h"
#include "framework/feedback/QXConfirmLocationViewController.h"
#include "framework/feedback/QXFeedbackSubmitViewController.h"
#include "framework/feedback/QXFeedbackSummaryViewController.h"
#include "framework/feedback/QXGooglePlacesAutocompleteViewController.h"
#include "framework/feedback/QXMarkTheSpotServerManager.h"
#include "framework/feedback/QXNetworkFeedbackViewController.h"
#include "framework/speedtest/QXDataSpeedHistoryViewController.h"
#include "framework/speedtest/QXDataSpeedViewController.h"
#include "framework/support/QXSupportFeedbackViewController.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/widgets/DateSelectionSheet.h"
#include "platform/ui/ActionSheet.h"

namespace {

using Actions = TourActions;
using Tourist = ScreenTour::Tourist;
using Whom = std::function<bool(const Tourist&)>;

bool among(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
// Brands.
Whom only(std::vector<std::string> brands) {
    return [brands](const Tourist& t) { return among(brands, t.brand); };
}
Whom allBut(std::vector<std::string> brands) {
    return [brands](const Tourist& t) { return !among(brands, t.brand); };
}

// The owners of three numbers each (the overview has three pages); the user who shares one number; the user
// whose numbers are both refused, who sees the refusals and no overview.
// (Any other user, the benchmark's owner, tours as an owner.)
bool isOwner(const Tourist& t) {
    return t.user != ScreenTour::kSharingUser.user && t.user != ScreenTour::kRefusedUser.user;
}
bool isRefused(const Tourist& t) { return t.user == ScreenTour::kRefusedUser.user; }
// The owner of the numbers that stress the layout, whose pages hold other quotas than the household's.
bool isStress(const Tourist& t) { return t.user == ScreenTour::kStressOwner.user; }
bool isHouseholdOwner(const Tourist& t) { return isOwner(t) && !isStress(t); }
bool isSharing(const Tourist& t) { return t.user == ScreenTour::kSharingUser.user; }
// The brand whose support screen has the ticket form; the user who sends a ticket there.
bool ticketSender(const Tourist& t) { return t.brand == "Varko DK" && isSharing(t); }
// A step of the overview's part of the tour, for the users who see an overview.
Whom seesOverview(Whom whom) {
    return [whom](const Tourist& t) { return !isRefused(t) && (!whom || whom(t)); };
}

// How long the back end holds a request that a step pictures under way (the wait overlay, a measurement).
constexpr double kHeldSeconds = 4;

// The brand whose intro guide comes after the first log-in rather than over the log-in screen.
constexpr const char* kIntroAfterLogIn = "Dalmor";

bool closeGuide(Actions& a) { return a.tapIdentifier("closeGuide"); }
bool guideClosed(Actions& a) { return a.driver().findByIdentifier("closeGuide") == nullptr; }
bool logIn(Actions& a) { return a.tapIdentifier("login"); }
// The intro guide on top, turned by swipes to its page `page` (1 the first); ready once the page has settled.
IntroViewController* introGuide() { return dynamic_cast<IntroViewController*>(TourActions::topScreen().get()); }
std::function<bool(Actions&)> introPage(int page) {
    return [page](Actions& a) {
        auto* intro = introGuide();
        if (!intro || !intro->scrollView()) return false;
        if (intro->pageInView() >= page) return true;
        a.driver().swipe(intro->scrollView(), platform::SwipeLeft, 200);
        return false;
    };
}
std::function<bool(Actions&)> introPageSettled(int page) {
    return [page](Actions&) {
        auto* intro = introGuide();
        auto scroll = intro ? intro->scrollView() : nullptr;
        return scroll && intro->pageInView() == page &&
               std::abs(scroll->contentOffset().x - (page - 1) * scroll->bounds().width()) < 0.5;
    };
}
// The brand whose intro guide has two pages (no third).
constexpr const char* kTwoPageGuide = "Quellin";
bool overviewShown(Actions& a) { return a.overviewPage() != nullptr; }
bool overviewWithoutToast(Actions& a) { return overviewShown(a) && !a.driver().find<QXNotificationView>(); }

// Texts as the screens show them.
std::string text(const char* key) { return platform::localizedString(key); }
std::string frameworkText(const char* key) { return QuarvoBundle::localizedString(key); }

// The log-in screen's fields, emptied and typed into.
bool fillIn(Actions& a, const std::string& user, const std::string& password) {
    auto name = std::dynamic_pointer_cast<platform::TextField>(a.driver().findByIdentifier("username"));
    auto secret = std::dynamic_pointer_cast<platform::TextField>(a.driver().findByIdentifier("password"));
    if (!name || !secret) return false;
    for (auto& [field, typed] : {std::pair{name, user}, std::pair{secret, password}}) {
        field->setText("");
        a.driver().type(field, typed);
    }
    return true;
}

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

// The last row of section `section` of the top screen's first table.
std::function<bool(Actions&)> lastRow(int section) {
    return [section](Actions& a) {
        auto tables = Actions::tablesOnTop();
        if (tables.empty() || section >= tables.front()->numberOfSections()) return false;
        const int rows = tables.front()->numberOfRowsInSection(section);
        return rows > 0 && a.row("", {section, rows - 1});
    };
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
    return page &&
           a.rowWhere([](platform::TableViewCell& cell) { return dynamic_cast<BaseQuotaCell*>(&cell) != nullptr; },
                      page->tableView());
}

// From page `page` of the overview, the quota row titled `title`.
std::function<bool(Actions&)> quota(int page, std::string title) {
    return [page, title](Actions& a) {
        if (!a.backTo("OverviewViewController") || !a.overviewToPage(page)) return false;
        auto shown = a.overviewPage();
        return shown && a.rowWhere(
                            [&](platform::TableViewCell& cell) {
                                auto* row = dynamic_cast<BaseQuotaCell*>(&cell);
                                return row && row->titleLabel() && row->titleLabel()->text() == title;
                            },
                            shown->tableView());
    };
}

// From page `page` of the overview, its quota row number `index` (0: the first quota), scrolled into view.
std::function<bool(Actions&)> quotaAt(int page, int index) {
    return [page, index](Actions& a) {
        if (!a.backTo("OverviewViewController") || !a.overviewToPage(page)) return false;
        auto shown = a.overviewPage();
        return shown && a.overviewRow({0, shown->topContentCount() + index});
    };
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
    return speed && speed->mainButton() &&
           speed->mainButton()->currentTitle() == frameworkText("quarvo_report_data_speed");
}

// The speed history, from a speed-test screen opened after a measurement was reported (its bar has the history
// button); the screen that was open before the report goes first, through the side menu.
bool speedHistory(Actions& a) {
    if (auto speed = top<QXDataSpeedViewController>(); speed && !Actions::menuIsOpen())
        if (auto item = speed->navigationItem()->rightBarButtonItem()) return a.tapView(item->customView());
    a.menuRow(frameworkText("quarvo_speed_test"));
    return false;
}

// The wait overlay is up.
bool waiting(Actions& a) {
    auto wait = a.driver().find<WaitView>();
    return wait && wait->window();
}

// The application's own alert (a confirmation, a failure) on screen, when its message is `message` (any when
// empty).
std::shared_ptr<TTAlertView> ownAlert(Actions& a, const std::string& message = "") {
    return a.driver().find<TTAlertView>([&](TTAlertView& alert) {
        return alert.isVisible() && alert.window() && (message.empty() || alert.message() == message);
    });
}

// Answers the application's own alert on screen with its button `title`; false when none is up.
bool answerOwnAlert(Actions& a, const std::string& title) {
    auto alert = ownAlert(a);
    if (!alert) return false;
    for (int i = 0; i < alert->numberOfButtons(); ++i)
        if (alert->buttonTitleAtIndex(i) == title) return a.tapView(alert->buttonAtIndex(i));
    return false;
}

// Whether a toast on screen shows `message`; whether no toast is on screen.
bool toastShows(Actions& a, const std::string& message) {
    return a.driver().find<QXNotificationView>([&](QXNotificationView& toast) {
        return toast.window() && toast.messageLabel() && toast.messageLabel()->text() == message;
    }) != nullptr;
}
std::function<bool(Actions&)> toastShowing(std::string message) {
    return [message](Actions& a) { return toastShows(a, message); };
}
bool noToast(Actions& a) { return !a.driver().find<QXNotificationView>(); }

// The name the sharing user gives the number on its details.
constexpr const char* kNickname = "Work phone";

// Types the new name into the details' name field and confirms it with the return key.
bool rename(Actions& a) {
    auto details = top<SubscriptionDetailsViewController>();
    auto field = details ? details->subsNameTextField() : nullptr;
    if (!field || !a.tapView(field)) return false;
    field->setText("");  // the field's clear button
    a.driver().type(field, kNickname);
    a.driver().pressReturn();
    return true;
}

// The ticket form filled in and sent: the topic chosen (its picker closed again), the sender's name, e-mail
// address and message typed (the phone number is filled in already), then Submit. A person sends once the toast
// of the try before has gone.
bool sendTicket(Actions& a) {
    auto form = top<SupportMailViewController>();
    if (!form || !noToast(a)) return false;
    if (auto sheet = form->pickerActionSheet(); sheet && sheet->isVisible()) {
        form->doneClicked();  // the picker's Done
        return false;
    }
    auto topic = form->supportSubAreaComboButton();
    if (topic && topic->currentTitle() == text("PLEASE_SELECT_TOPIC")) {
        a.tapView(topic);
        return false;
    }
    for (auto& [field, typed] : {std::pair{form->nameTextField(), "Bo Lindqvist"},
                                 std::pair{form->emailTextField(), "bo.lindqvist@example.dk"}})
        if (field && field->text().empty()) a.driver().type(field, typed);
    if (auto message = form->messageTextView(); message && message->text().empty())
        a.driver().type(message, "Mobile data stops working when I travel to Sweden.");
    return a.tapView(form->submitButton());
}

// The app-feedback form's topic sheet, when it is up.
std::shared_ptr<platform::ActionSheet> feedbackTopics(Actions& a) {
    return a.driver().find<platform::ActionSheet>(
        [](platform::ActionSheet& sheet) { return sheet.isVisible() && sheet.window(); });
}

// A fault of the sandbox back end for one path of the operator's interface (README, "Faults per path"), set
// through the address the application talks to, so that a step can show how a screen meets a slow or failing
// server. `set` sends it once and answers true once the sandbox has taken it.
class SandboxFault {
public:
    // `path`: as the operator's requests name it ("b2css/%@/products"), or a path of the same server from its root
    // ("/quarvo/speedtest/upload"); `fault`: the fault's fields besides the path.
    SandboxFault(std::string path, platform::Value fault) : path_(std::move(path)), fault_(std::move(fault)) {}

    bool set() {
        if (state_->sent) return state_->taken;
        state_->sent = true;
        const std::string url = RequestFactory::shared()->requestUrlForPath(path_);
        const size_t scheme = url.find("://");
        const size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        if (slash == std::string::npos) return false;
        platform::Value fault = fault_;
        const size_t query = url.find('?');
        fault["path"] =
            path_.starts_with("/") ? path_ : url.substr(slash, query == std::string::npos ? query : query - slash);
        platform::HttpRequest request(url.substr(0, slash) + "/_sandbox/faults", "POST");
        request.setHeader("Content-Type", "application/json");
        request.setBody(fault.dump());
        std::weak_ptr<State> state = state_;
        platform::HttpClient::shared()->send(request, [state](const platform::HttpResponse& reply,
                                                              const std::optional<platform::HttpError>& error) {
            if (auto s = state.lock()) s->taken = !error && reply.statusCode() / 100 == 2;
        });
        return false;
    }

private:
    struct State {
        bool sent = false;
        bool taken = false;
    };
    std::string path_;
    platform::Value fault_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Sets `fault`, then acts.
std::function<bool(Actions&)> withFault(SandboxFault fault, std::function<bool(Actions&)> then) {
    return [fault, then](Actions& a) mutable { return fault.set() && then(a); };
}

// A product change (a service turned on or off, a package ordered, a top-up bought) told by the application's own
// alerts: the confirmation has two buttons, the outcome one ("OK").
bool confirmationUp(Actions& a) {
    auto alert = ownAlert(a);
    return alert && alert->numberOfButtons() > 1;
}

// The change asked for again after its failure: the failure's alert answered, `ask` taps the screen's button, and
// the confirmation that comes is answered with `confirm` once `fault` (when there is one) is set for the request.
std::function<bool(Actions&)> askedAgain(std::function<bool(Actions&)> ask, std::string confirm,
                                         std::optional<SandboxFault> fault = std::nullopt) {
    return [ask, confirm, fault](Actions& a) mutable {
        if (confirmationUp(a)) return (!fault || fault->set()) && answerOwnAlert(a, confirm);
        if (ownAlert(a)) answerOwnAlert(a, text("OK"));
        else
            ask(a);
        return false;
    };
}

// The outcome of a change that went through: the overview on top (the change returns there) once it has reloaded
// the number, under the alert `message`.
std::function<bool(Actions&)> toldOverReloaded(std::string message) {
    return [message](Actions& a) { return !waiting(a) && ownAlert(a, message) != nullptr; };
}

// The confirmed product change refused by the back end with `status` (once): the confirmation answered with
// `confirm`, the step is reached when the failure's alert `failureKey` shows over `screenClass`.
ScreenTour::Step refusedByTheServer(std::string name, std::string screenClass, int status, std::string confirm,
                                    const char* failureKey, std::function<bool(const Tourist&)> forWhom) {
    return {std::move(name), std::move(screenClass),
            withFault(SandboxFault("b2css/%@/products", {{"status", status}, {"once", true}}),
                      [confirm](Actions& a) { return answerOwnAlert(a, confirm); }),
            std::move(forWhom), [failureKey](Actions& a) { return ownAlert(a, text(failureKey)) != nullptr; }};
}

// The product change that goes through: asked (again) with `ask` and confirmed with `confirm`, told over the
// reloaded overview.
ScreenTour::Step goneThrough(std::string name, std::function<bool(Actions&)> ask, std::string confirm,
                             std::function<bool(const Tourist&)> forWhom) {
    return {std::move(name),
            "OverviewViewController",
            askedAgain(std::move(ask), std::move(confirm)),
            std::move(forWhom),
            toldOverReloaded(text("SUBSCRIBE_SUCCESS")),
            {},
            1};
}

// The outcome's alert answered and the reload done, then `then`.
std::function<bool(Actions&)> afterOutcome(std::function<bool(Actions&)> then) {
    return [then](Actions& a) {
        if (ownAlert(a)) {
            answerOwnAlert(a, text("OK"));
            return false;
        }
        return !waiting(a) && then(a);
    };
}

// The service or package page's button; the expanded top-up row's buy button.
bool changeButton(Actions& a) {
    auto page = top<ServiceDescriptionViewController>();
    return page && a.tapView(page->subsButton());
}
bool buyButton(Actions& a) {
    auto row = a.driver().find<SelectServiceCell>([](SelectServiceCell& cell) { return cell.serviceSelected(); });
    return row && a.tapView(row->moreDetailsButton());
}

// The device loses and regains its connection (the connection watcher's override).
void goOffline() { platform::Reachability::shared()->setOnline(false); }
void goOnline() { platform::Reachability::shared()->setOverride(std::nullopt); }

// A toast on screen.
bool anyToast(Actions& a) {
    return a.driver().find<QXNotificationView>([](QXNotificationView& toast) { return toast.window() != nullptr; }) !=
           nullptr;
}

// Typed into the address search (its field opened first); an alert up from the step before is answered first.
std::function<bool(Actions&)> typeIntoSearch(std::string typed) {
    return [typed](Actions& a) {
        if (a.driver().topAlert()) {
            a.driver().tapAlertButton("OK");
            return false;
        }
        auto search = top<QXGooglePlacesAutocompleteViewController>();
        auto bar = search ? search->searchBar() : nullptr;
        if (!bar) return false;
        if (!bar->searchField()->isEditing()) {
            a.tapView(bar);
            return false;
        }
        a.driver().typeText(typed);
        return true;
    };
}

// The location step, its map small, once its address shows `street`.
std::function<bool(Actions&)> addressShows(std::string street) {
    return [street](Actions&) {
        auto screen = top<QXConfirmLocationViewController>();
        return screen && !screen->isMapFullScreen() && screen->addressLabel() &&
               screen->addressLabel()->text().find(street) != std::string::npos;
    };
}

// The location step's full-screen map dragged aside under the pin, then tapped back to its small size.
std::function<bool(Actions&)> moveMapAndShrink() {
    auto moved = std::make_shared<bool>(false);
    return [moved](Actions& a) {
        auto screen = top<QXConfirmLocationViewController>();
        auto map = screen ? screen->mapView() : nullptr;
        if (!map || !screen->isMapFullScreen()) return false;
        if (!*moved) {
            *moved = a.driver().drag(map, {-120, 90});
            return false;
        }
        return a.tapView(map);
    };
}

// The customer group step's text field of that tag (the consumer's number, the company's name).
std::shared_ptr<platform::TextField> groupField(Actions& a, int tag) {
    if (!top<QXConfirmCustomerGroupViewController>()) return nullptr;
    return a.driver().find<platform::TextField>([tag](platform::TextField& field) { return field.tag() == tag; });
}

// The wrong number's alert answered, a company's group chosen and the company's name typed.
bool companyTyped(Actions& a) {
    if (a.driver().topAlert()) {
        a.driver().tapAlertButton(frameworkText("quarvo_ok"));
        return false;
    }
    auto company = groupField(a, QXConfirmCustomerGroupViewController::kCompanyFieldTag);
    if (!company) return false;
    if (!company->isEnabled()) {
        a.row("", {0, 2});
        return false;
    }
    if (!a.tapView(company)) return false;
    a.driver().typeText("Nordby Bageri ApS");
    a.driver().pressReturn();
    return true;
}

// From the summary whose send was refused (its alert answered): back to the comments and on to a new summary,
// whose report is sent without a connection.
bool sentOffline(Actions& a) {
    if (a.driver().topAlert()) {
        a.driver().tapAlertButton("OK");
        return false;
    }
    if (auto summary = top<QXFeedbackSummaryViewController>()) {
        auto send = summary->submitButton();
        if (!send || !send->isEnabled()) {
            a.back();
            return false;
        }
        if (platform::Reachability::shared()->status() != platform::Reachability::Status::NotReachable) goOffline();
        return a.tapView(send);
    }
    if (auto comments = top<QXAdditionalCommentsViewController>()) a.tapView(comments->proceedButton());
    return false;
}

// The network-problem report's history, once it lists `count` reports.
std::function<bool(Actions&)> historyRows(int count) {
    return [count](Actions&) {
        auto report = top<QXNetworkFeedbackViewController>();
        auto table = report ? report->tableView() : nullptr;
        return table && report->numberOfRowsInSection(*table, 1) == count;
    };
}

// From the report's history of one report: a dropped call sent at once from its first screen, and the history
// opened again.
bool secondReport(Actions& a) {
    if (auto report = top<QXNetworkFeedbackViewController>(); report && !Actions::menuIsOpen()) {
        if (historyRows(2)(a)) return true;
        a.row("", {0, 0});
        return false;
    }
    if (auto submit = top<QXFeedbackSubmitViewController>()) {
        if (submit->submitButton() && submit->submitButton()->isEnabled()) a.tapView(submit->submitButton());
        return false;
    }
    a.menuRow(frameworkText("quarvo_network_feedback"));
    return false;
}

// A measurement started and cancelled while it runs.
std::function<bool(Actions&)> cancelWhileMeasuring() {
    return [](Actions& a) {
        auto speed = top<QXDataSpeedViewController>();
        if (!speed || anyToast(a)) return false;
        if (speed->speedtestState() == QXDataSpeedViewController::Running) return a.tapView(speed->mainButton());
        if (speed->speedtestState() == QXDataSpeedViewController::Idle) a.tapView(speed->mainButton());
        return false;
    };
}

// A measurement taken and reported, and the speed test's history opened from the screen that comes after.
std::function<bool(Actions&)> secondMeasurementReported() {
    auto sent = std::make_shared<bool>(false);
    return [sent](Actions& a) {
        if (top<QXDataSpeedHistoryViewController>()) return true;
        if (auto speed = top<QXDataSpeedViewController>(); speed && !Actions::menuIsOpen()) {
            if (*sent) {
                speedHistory(a);
                return false;
            }
            if (speed->speedtestState() != QXDataSpeedViewController::Running) a.tapView(speed->mainButton());
            return false;
        }
        if (auto submit = top<QXFeedbackSubmitViewController>()) {
            if (submit->submitButton() && submit->submitButton()->isEnabled() && a.tapView(submit->submitButton()))
                *sent = true;
            return false;
        }
        if (*sent) a.menuRow(frameworkText("quarvo_speed_test"));
        return false;
    };
}

// Answers the alert that the step before pictured with its OK, then goes on (nothing else to do there).
bool alertAnswered(Actions& a) {
    if (!a.driver().topAlert()) return true;
    a.driver().tapAlertButton(text("OK"));
    return false;
}

// The store's saves fail as on a full disk (or no longer): the data layer's own switch for what a failed save
// leads to (PersistentStoreCoordinator::failSavesWith, as its tests use it). Each save then runs and is rolled
// back with the engine's SQLITE_FULL; nothing else of the program is changed.
void storeFull(bool full) {
    DataStorage::sharedInstance()->persistentStoreCoordinator()->failSavesWith(full ? SQLITE_FULL : 0);
}

// Time passes on the device: the program's clock moves ahead of the system's (its timers and its idea of now move
// on together; the tour's own limits run on the steady clock, so the step that moves it is not cut short).
class ClockAhead : public platform::Clock {
public:
    double now() const override { return platform::SystemClock().now() + ahead_.load(); }
    void moveOn(double seconds) { ahead_.store(ahead_.load() + seconds); }

private:
    std::atomic<double> ahead_{0};
};

void timePasses(double seconds) {
    static const auto clock = std::make_shared<ClockAhead>();
    clock->moveOn(seconds);
    platform::Clock::setCurrent(clock);
}

bool expiredBanner(Actions& a) { return a.driver().find<ExpiredSubscriptionView>() != nullptr; }

// The steps, in parts: each part returns its rows in order.

// A start on a damaged store file: the start replaced it and tells the person so over the first screen, before
// anything else.
std::vector<ScreenTour::Step> storeResetSteps() {
    return {{"the stored data reset",
             "IntroViewController|LoginViewController",
             nullptr,
             [](const Tourist& t) { return t.storeReset; },
             {},
             text("STORE_RESET_LOG_IN") + "|" + text("STORE_RESET_RELOADING")}};
}

// A log-in whose data cannot be stored on the device (its store full): the log-in is not done and the person is
// told; the log-in after it, with room again, goes through.
std::vector<ScreenTour::Step> saveFailedSteps() {
    return {{"log-in, the data could not be saved",
             "LoginViewController",
             [](Actions& a) {
                 storeFull(true);
                 return logIn(a);
             },
             [](const Tourist& t) { return !isRefused(t); },
             {},
             text("SAVE_FAILED")}};
}

// Room again after the log-in that could not be saved: its alert answered first.
std::function<bool(Actions&)> withRoomAgain(std::function<bool(Actions&)> then) {
    return [then](Actions& a) {
        if (a.driver().topAlert()) {
            storeFull(false);
            a.driver().tapAlertButton(text("OK"));
            return false;
        }
        return then(a);
    };
}

// The refused user's side menu, opened from the log-in screen (which slides aside with its buttons).
std::vector<ScreenTour::Step> refusedMenuSteps() {
    return {{"side menu, logged out", "QXMenuViewController", [](Actions& a) { return a.openMenu(); }, isRefused},
            // The subscription list with none to show.
            {"subscription list, none", "SubscriptionsViewController", menu(text("SUBSCRIPTIONS_TITLE")),
             [](const Tourist& t) { return isRefused(t) && t.brand != "Quellin"; }}};
}

// The alert of the step before answered, the log-in sent once more, the back end failing it with `fault`.
std::function<bool(Actions&)> logInAgainstFault(const std::string& user, const std::string& password,
                                                platform::Value fault) {
    SandboxFault failing("sts/%@/msisdn/authenticate", std::move(fault));
    return [user, password, failing](Actions& a) mutable {
        if (a.driver().topAlert()) {
            a.driver().tapAlertButton(text("OK"));
            return false;
        }
        return failing.set() && fillIn(a, user, password) && logIn(a);
    };
}

// Start: the intro guide over the log-in screen, then the log-in; brand Dalmor shows its intro guide after the
// first log-in instead.
std::vector<ScreenTour::Step> startSteps(const std::string& user, const std::string& password) {
    return {
        {"intro guide", "IntroViewController", alertAnswered, allBut({kIntroAfterLogIn})},
        {"intro guide, second page", "IntroViewController", introPage(2), allBut({kIntroAfterLogIn}),
         introPageSettled(2)},
        {"intro guide, third page", "IntroViewController", introPage(3), allBut({kIntroAfterLogIn, kTwoPageGuide}),
         introPageSettled(3)},
        {"log-in screen", "LoginViewController", closeGuide, allBut({kIntroAfterLogIn}), guideClosed},
        {"log-in screen", "LoginViewController", alertAnswered, only({kIntroAfterLogIn})},
        // Log in tapped with the fields empty: the screen asks for the user name in a toast.
        {"log-in without a user name",
         "LoginViewController",
         logIn,
         {},
         [](Actions& a) { return a.driver().find<QXNotificationView>() != nullptr; }},
        // A wrong password first: the log-in is refused in an alert.
        {"log-in refused",
         "LoginViewController",
         [user](Actions& a) { return fillIn(a, user, "not-the-password") && logIn(a); },
         {},
         {},
         text("INVALID_NAME_OR_PASSWORD")},
        // The back end failing the log-in, each way it can (for the user whose tour is short): the server's failure,
        // the service not available, an answer that cannot be read.
        {"log-in, the server's failure",
         "LoginViewController",
         logInAgainstFault(user, password, {{"status", 500}, {"once", true}}),
         isRefused,
         {},
         text("SERVER_ERROR")},
        {"log-in, the service not available",
         "LoginViewController",
         logInAgainstFault(user, password, {{"status", 503}, {"once", true}}),
         isRefused,
         {},
         text("SERVICE_UNAVALIABLE")},
        {"log-in, an unreadable answer",
         "LoginViewController",
         logInAgainstFault(user, password, {{"malformed", true}, {"once", true}}),
         isRefused,
         {},
         text("INVALID_DATA")},
        {"log-in filled in", "LoginViewController",
         [user, password](Actions& a) {
             if (a.driver().topAlert()) {
                 a.driver().tapAlertButton(text("OK"));
                 return false;
             }
             return fillIn(a, user, password);
         }},
        // The owner's first overview shows the toast that the new account was stored; the sharing user's is
        // pictured once it has gone (on the single page it lies over the quota's figure).
        // The log-in held up by the back end: the wait overlay over the log-in screen. The steps after it only wait
        // for the log-in to go through.
        {"logging in, the wait overlay",
         "LoginViewController",
         withRoomAgain(
             withFault(SandboxFault("sts/%@/msisdn/authenticate", {{"delay", kHeldSeconds}, {"once", true}}), logIn)),
         {},
         waiting},
        {"overview", "OverviewViewController", nullptr, seesOverview(allBut({kIntroAfterLogIn})),
         user == ScreenTour::kSharingUser.user ? overviewWithoutToast : overviewShown},
        {"intro guide, after the log-in", "IntroViewController", nullptr, seesOverview(only({kIntroAfterLogIn}))},
        {"intro guide, second page", "IntroViewController", introPage(2), seesOverview(only({kIntroAfterLogIn})),
         introPageSettled(2)},
        {"intro guide, third page", "IntroViewController", introPage(3), seesOverview(only({kIntroAfterLogIn})),
         introPageSettled(3)},
        {"overview", "OverviewViewController", closeGuide, seesOverview(only({kIntroAfterLogIn})),
         [sharing = user == ScreenTour::kSharingUser.user](Actions& a) {
             return guideClosed(a) && (sharing ? overviewWithoutToast(a) : overviewShown(a));
         }},
        // The owner's first screenful once the toast has gone: the first quota row lies under it.
        {"overview, once its toast has gone",
         "OverviewViewController",
         nullptr,
         [](const Tourist& t) { return !isRefused(t) && !isSharing(t); },
         overviewWithoutToast,
         {},
         1},
    };
}

// A user whose every number is refused: each refusal in its alert.
std::vector<ScreenTour::Step> refusedSteps() {
    const std::string closed = text("SUBSCRIPTION_CLOSED"), unsupported = text("UNSUPPORTED_SUBSCRIPTION");
    const std::string refusals = closed + "|" + unsupported;
    return {
        {"a number refused",
         "LoginViewController|OverviewViewController|IntroViewController",
         nullptr,
         isRefused,
         {},
         refusals},
        {"another number refused",
         "LoginViewController|OverviewViewController|IntroViewController",
         [](Actions& a) { return a.driver().tapAlertButton(text("OK")); },
         isRefused,
         {},
         refusals},
        {"log-in screen, after the refusals", "LoginViewController",
         [](Actions& a) { return a.driver().tapAlertButton(text("OK")); }, isRefused},
    };
}

// The overview: its pages and the screens its rows open.
std::vector<ScreenTour::Step> overviewSteps() {
    return {
        // The overview's pages, one per number, by swipes.
        {"overview, second number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(1); }, isOwner},
        {"overview, third number", "OverviewViewController", [](Actions& a) { return a.overviewToPage(2); }, isOwner},
        {"quota details", "QuotaUsageDetailsViewController", firstQuota},
        // Every other quota's details, on every page.
        {"quota details, calls", "QuotaUsageDetailsViewController", quota(0, "Calls"), isHouseholdOwner},
        {"quota details, text messages", "QuotaUsageDetailsViewController", quotaAt(0, 2), isHouseholdOwner},
        {"quota details, data abroad", "QuotaUsageDetailsViewController", quotaAt(0, 3), isHouseholdOwner},
        {"quota details, prepaid usage", "QuotaUsageDetailsViewController", quotaAt(1, 0), isHouseholdOwner},
        {"quota details, unlimited data", "QuotaUsageDetailsViewController", quota(2, "Data"), isHouseholdOwner},
        {"quota details, unlimited calls", "QuotaUsageDetailsViewController", quota(2, "Calls"), isHouseholdOwner},
        // The stress owner's quotas: every category and unit, used up, unlimited, prepaid.
        {"quota details, calls", "QuotaUsageDetailsViewController", quotaAt(0, 1), isStress},
        {"quota details, text messages", "QuotaUsageDetailsViewController", quotaAt(0, 2), isStress},
        {"quota details, picture messages used up", "QuotaUsageDetailsViewController", quotaAt(0, 3), isStress},
        {"quota details, messages abroad", "QuotaUsageDetailsViewController", quotaAt(0, 4), isStress},
        {"quota details, unlimited video calls", "QuotaUsageDetailsViewController", quotaAt(0, 5), isStress},
        {"quota details, world zone data", "QuotaUsageDetailsViewController", quotaAt(0, 6), isStress},
        {"quota details, prepaid balance", "QuotaUsageDetailsViewController", quotaAt(1, 0), isStress},
        {"quota details, prepaid data used up", "QuotaUsageDetailsViewController", quotaAt(1, 1), isStress},
        {"quota details, unlimited text messages", "QuotaUsageDetailsViewController", quotaAt(1, 2), isStress},
        {"quota details, shared calls", "QuotaUsageDetailsViewController", quota(0, "Calls"), isSharing},

        // The overview's rows.
        {"balance details", "UsageDetailsViewController", overviewRow(2, 0)},
        {"invoices", "InvoicesViewController", overviewRow(2, 1)},
        {"invoice details", "InvoiceDetailsViewController", firstRow("", InvoicesViewController::Bills)},
        // An earlier invoice, paid (the sharing user's number has one invoice only).
        {"invoice details, an earlier one", "InvoiceDetailsViewController",
         [](Actions& a) {
             return a.backTo("InvoicesViewController") && a.row("", {InvoicesViewController::Bills, 1});
         },
         isOwner},
        // The second number has no invoices yet: the list says so.
        {"invoices, none yet", "InvoicesViewController",
         [](Actions& a) {
             if (!a.backTo("OverviewViewController") || !a.overviewToPage(1)) return false;
             return a.overviewRow({2, 1});
         },
         isHouseholdOwner},
        {"services", "ServicesViewController", overviewRow(2, 2)},
        {"a service page", "ServiceDescriptionViewController", firstRow("", 1),
         isHouseholdOwner},  // the shared number and the stress owner's have none on
        // A change to confirm, and the change failing at the server (which leaves the number as it was).
        {"a service page, the change to confirm", "ServiceDescriptionViewController",
         tapOn<ServiceDescriptionViewController>([](auto& s) { return s.subsButton(); }), isHouseholdOwner,
         [](Actions& a) { return ownAlert(a) != nullptr; }},
        refusedByTheServer("a service page, the server's failure", "ServiceDescriptionViewController", 500,
                           text("CONFIRM"), "SUBSCRIPTION_FAILURE_NETWORK", isHouseholdOwner),
        // Asked again, the change goes through: under way (the back end holds its answer), told over the overview,
        // which has reloaded the number; the service turned off is then among those to add.
        {"a service page, the change under way", "ServiceDescriptionViewController",
         askedAgain(changeButton, text("CONFIRM"),
                    SandboxFault("b2css/%@/products", {{"delay", kHeldSeconds}, {"once", true}})),
         isHouseholdOwner, waiting},
        {"a service turned off",
         "OverviewViewController",
         nullptr,
         isHouseholdOwner,
         toldOverReloaded(text("UNSUBSCRIBE_SUCCESS")),
         {},
         1},
        {"add-service list", "AddServiceViewController", afterOutcome([](Actions& a) {
             if (Actions::topScreenClass() == "OverviewViewController") {
                 overviewRow(2, 2)(a);
                 return false;
             }
             return a.backTo("ServicesViewController") && a.tapIdentifier("addButton");
         })},
        // A service added (the shared number has none to add): its page, the change to confirm, the outcome and
        // the list of services that are on.
        {"a service to add", "ServiceDescriptionViewController", lastRow(1), isOwner},
        {"a service to add, the change to confirm", "ServiceDescriptionViewController", changeButton, isOwner,
         confirmationUp},
        goneThrough("a service added", changeButton, text("CONFIRM"), isOwner),
        {"services, with the one added", "ServicesViewController", afterOutcome(overviewRow(2, 2)), isOwner},
        // The shared number has neither upgrades nor top-ups.
        {"package upgrades", "UpgradePackagesViewController", overviewRow(3, 0), isOwner},
        {"a package page", "ServiceDescriptionViewController", rowOfClass("UpgradePackageCell"), isOwner},
        // The order goes through. The stress owner's is first confirmed and fails at the server, then asked again.
        {"a package page, the order to confirm", "ServiceDescriptionViewController", changeButton, isStress,
         confirmationUp},
        refusedByTheServer("a package page, the server's failure", "ServiceDescriptionViewController", 500,
                           text("CONFIRM"), "SUBSCRIPTION_FAILURE_NETWORK", isStress),
        goneThrough("a package ordered", changeButton, text("CONFIRM"), isOwner),
        // (The stress owner's first number has no top-ups of either kind.)
        {"top-up types", "TopUpTypesViewController", afterOutcome(overviewRow(3, 1)), isHouseholdOwner},
        {"data top-ups", "TopUpsViewController", [](Actions& a) { return a.tapIdentifier("mobileDataButton"); },
         isHouseholdOwner},
        {"data top-ups, one opened", "TopUpsViewController",
         [](Actions& a) {
             return a.row("", {TopUpsViewController::kProductSection, 0});
         },
         isHouseholdOwner,
         [](Actions&) {
             auto screen = top<TopUpsViewController>();
             return screen && screen->selectedIndex() == 0;
         }},
        // The purchase: to confirm, refused by a back end out of service, then asked again and going through.
        {"data top-ups, the purchase to confirm", "TopUpsViewController", buyButton, isHouseholdOwner, confirmationUp},
        refusedByTheServer("data top-ups, the server's failure", "TopUpsViewController", 503, text("BUY_DATA"),
                           "SUBSCRIPTION_FAILURE_SERVICE", isHouseholdOwner),
        goneThrough("a top-up bought", buyButton, text("BUY_DATA"), isHouseholdOwner),
        // The roaming top-ups, from the top-up types again.
        {"roaming top-ups", "TopUpsViewController", afterOutcome([](Actions& a) {
             if (top<TopUpTypesViewController>()) return a.tapIdentifier("roamingDataButton");
             overviewRow(3, 1)(a);
             return false;
         }),
         isHouseholdOwner,
         [](Actions&) {
             auto screen = top<TopUpsViewController>();
             return screen && !screen->isLocalData();
         }},
        {"roaming top-ups, one opened", "TopUpsViewController",
         [](Actions& a) {
             return a.row("", {TopUpsViewController::kProductSection, 0});
         },
         isHouseholdOwner,
         [](Actions&) {
             auto screen = top<TopUpsViewController>();
             return screen && screen->selectedIndex() == 0;
         }},
        {"subscription details", "SubscriptionDetailsViewController", afterOutcome(overviewRow(5, 0))},
        // A name given to the number on its details: the page's header takes it at once (and the subscription
        // list after it).
        {"subscription details, renamed", "SubscriptionDetailsViewController", rename, isSharing,
         [](Actions&) {
             auto details = top<SubscriptionDetailsViewController>();
             auto field = details ? details->subsNameTextField() : nullptr;
             return field && field->text() == kNickname && !field->isFirstResponder();
         }},
        {"overview, the number renamed", "OverviewViewController",
         [](Actions& a) { return a.backTo("OverviewViewController"); }, isSharing,
         [](Actions& a) { return a.driver().findByText(kNickname) != nullptr; }},
        // A content row of the page's bottom: the service it names (the shared number has no such service, so
        // the row is not there for its user).
        {"overview, a content row at its bottom", "ServiceDescriptionViewController",
         [](Actions& a) {
             if (!a.backTo("OverviewViewController") || !a.overviewToPage(0)) return false;
             auto page = a.overviewPage();
             return page && a.rowWithText("EU roaming", page->tableView());
         },
         isHouseholdOwner},
    };
}

// The side menu and what it opens.
std::vector<ScreenTour::Step> menuSteps() {
    return {
        {"side menu", "QXMenuViewController",
         [](Actions& a) { return Actions::menuIsOpen() || (a.backTo("OverviewViewController") && a.openMenu()); }},
        {"subscription list", "SubscriptionsViewController", menu(text("SUBSCRIPTIONS_TITLE")), allBut({"Quellin"})},
        {"subscription list, editing", "SubscriptionsViewController",
         [](Actions& a) { return top<SubscriptionsViewController>() && a.tapText(text("EDIT")); }, allBut({"Quellin"}),
         [](Actions&) {
             auto list = top<SubscriptionsViewController>();
             return list && list->isEditing();
         }},
        {"add a subscription", "LoginViewController",
         [](Actions& a) {
             // Out of editing first, by the same button.
             if (auto list = top<SubscriptionsViewController>(); list && list->isEditing()) {
                 a.tapText(text("DONE"));
                 return false;
             }
             return a.tapIdentifier("addSubscriptionButton");
         },
         allBut({"Quellin"})},
        // The content row over the log-in form (this log-in screen is made once the content has come; the first
        // one, made before, shows none): the help page it names.
        {"add a subscription, the help row opened", "InAppHtmlViewController",
         [](Actions& a) { return a.rowWithText("Forgotten password"); },
         [](const Tourist& t) { return t.brand != "Quellin" && isSharing(t); }},
        {"accounts pop-over", "LoginPopoverController",
         [](Actions& a) {
             if (Actions::topScreenClass() == "SubscriptionsViewController" && !Actions::menuIsOpen())
                 return listHeader(a);
             a.menuRow(text("SUBSCRIPTIONS_TITLE"));  // the log-in screen before has no way back but the menu
             return false;
         },
         [](const Tourist& t) { return t.brand != "Quellin" && isOwner(t); }},  // a user's list has no account header
        // Its log-out asked to be confirmed, and not confirmed.
        {"accounts pop-over, log-out asked", "LoginPopoverController",
         [](Actions& a) { return a.tapIdentifier("logoutButton"); },
         [](const Tourist& t) { return t.brand != "Quellin" && isOwner(t); },
         [](Actions& a) { return ownAlert(a) != nullptr; }},
        {"accounts pop-over, log-out not confirmed", "LoginPopoverController",
         [](Actions& a) { return answerOwnAlert(a, text("CANCEL")); },
         [](const Tourist& t) { return t.brand != "Quellin" && isOwner(t); }, [](Actions& a) { return !ownAlert(a); }},
        {"news", "NewsViewController", menu(text("NEWS_TITLE")), allBut({"Ruvesa"})},
        {"a news item", "NewsDetailsViewController", firstRow("newsTable", 1), allBut({"Ruvesa"})},
        // Its "Read more": the whole article in place of the summary.
        {"a news item, read more", "NewsDetailsViewController", [](Actions& a) { return a.tapIdentifier("readMore"); },
         [](const Tourist& t) { return t.brand != "Ruvesa" && isSharing(t); },
         [](Actions& a) {
             auto page = top<NewsDetailsViewController>();
             auto web = page ? page->webView() : nullptr;
             return web && web->alpha() > 0.99 && !web->isLoading() && !waiting(a);
         }},
        // (For the household owner, after the unreadable answer: its alert answered, the stories read before the
        // document broke off.)
        {"a feed", "RssFeedItemsViewController",
         [](Actions& a) {
             if (a.driver().topAlert()) {
                 a.driver().tapAlertButton(text("OK"));
                 return false;
             }
             return a.backTo("NewsViewController") && a.rowWithText("Operator news");
         },
         allBut({"Ruvesa"})},
        // The feed opened without a connection: the alert that says so.
        {"a feed, offline",
         "RssFeedItemsViewController",
         [](Actions& a) {
             goOffline();
             return a.backTo("NewsViewController") && a.rowWithText("Operator news");
         },
         allBut({"Ruvesa"}),
         {},
         text("CONNECTION_CHECK")},
        {"an in-app page", "InAppHtmlViewController",
         [](Actions& a) {
             goOnline();
             if (a.driver().topAlert()) {
                 a.driver().tapAlertButton(text("OK"));
                 return false;
             }
             return a.backTo("NewsViewController") && a.rowWithText("Questions and answers");
         },
         allBut({"Ruvesa"})},
        {"support screen", "SupportViewController", menu(text("SUPPORT_TITLE")), only({"Varko DK"})},
        {"support contacts", "SupportContactsViewController", firstRow("supportTable", 1), only({"Varko DK"})},
        {"ticket form", "SupportMailViewController", [](Actions& a) { return a.rowWithText("E-mail support"); },
         only({"Varko DK"})},
        // A topic asked for before its category: the form asks for the category first.
        {"ticket form, a topic before its category", "SupportMailViewController",
         [](Actions& a) { return a.tapIdentifier("supportSubAreaCombo"); }, ticketSender,
         toastShowing(text("PLEASE_SELECT_CATEGORY"))},
        {"ticket form, the category picker", "SupportMailViewController",
         [](Actions& a) { return noToast(a) && a.tapIdentifier("supportAreaCombo"); }, only({"Varko DK"}),
         [](Actions&) {
             auto screen = top<SupportMailViewController>();
             return screen && screen->pickerActionSheet() && screen->pickerActionSheet()->isVisible();
         }},
        // Sent with the topic, the address and the message missing: one toast asks for them all.
        {"ticket form, not complete", "SupportMailViewController",
         [](Actions& a) {
             if (auto screen = top<SupportMailViewController>();
                 screen && screen->pickerActionSheet() && screen->pickerActionSheet()->isVisible()) {
                 screen->doneClicked();  // the picker's Done
                 return false;
             }
             return a.tapIdentifier("submitButton");
         },
         ticketSender, toastShowing(text("PLEASE_COMPLETE_FIELDS"))},
        {"ticket form, sent", "SupportMailViewController", sendTicket, ticketSender,
         toastShowing(text("EMAILSUPPORT_MESSAGE_SENT"))},
        {"phone support, from the contacts", "QXPhoneSupportViewController",
         [](Actions& a) {
             if (auto screen = top<SupportMailViewController>();
                 screen && screen->pickerActionSheet() && screen->pickerActionSheet()->isVisible()) {
                 screen->doneClicked();  // the picker's Done
                 return false;
             }
             return a.backTo("SupportContactsViewController") && a.rowWithText("Phone support");
         },
         only({"Varko DK"})},
        {"a support line", "QXPhoneDetailsViewController", firstRow(""), only({"Varko DK"})},
        {"menu promotion", "QXAppPromoViewController",
         [](Actions& a) { return a.menuRowOfClass("QXBannerMenuItemCell"); }},
        {"menu news item", "QXNewsViewController", menu(frameworkText("quarvo_news_roaming"))},
        {"menu in-app page", "QXInAppHtmlViewController", menu(frameworkText("quarvo_coverage_map"))},
        {"support hub", "QXCustomerSupportViewController", menu(frameworkText("quarvo_app_support")),
         allBut({"Varko DK"})},
        {"phone support", "QXPhoneSupportViewController",
         [](Actions& a) { return a.rowWithText(frameworkText("quarvo_customer_support_action_phone")); },
         allBut({"Varko DK"})},
        {"a support line", "QXPhoneDetailsViewController", firstRow(""), allBut({"Varko DK"})},
        {"app feedback", "QXSupportFeedbackViewController", menu(frameworkText("quarvo_app_feedback"))},
        {"app feedback, its topics", "QXSupportFeedbackViewController",
         [](Actions& a) {
             auto form = top<QXSupportFeedbackViewController>();
             return form && a.tapView(form->topicCell());
         },
         isSharing, [](Actions& a) { return feedbackTopics(a) != nullptr; }},
        // The third topic chosen, then four stars.
        {"app feedback, a topic and four stars", "QXSupportFeedbackViewController",
         [](Actions& a) {
             auto form = top<QXSupportFeedbackViewController>();
             if (!form) return false;
             if (auto sheet = feedbackTopics(a)) {
                 a.tapView(sheet->buttonAtIndex(std::min(2, sheet->cancelButtonIndex() - 1)));
                 return false;
             }
             return form->ratingButtons().size() == 5 && a.tapView(form->ratingButtons()[3]);
         },
         isSharing,
         [](Actions& a) {
             auto form = top<QXSupportFeedbackViewController>();
             return form && form->rating() == 4 && !feedbackTopics(a);
         }},
        {"app feedback, no message", "QXSupportFeedbackViewController",
         tapOn<QXSupportFeedbackViewController>([](auto& s) { return s.submitButton(); }), isSharing,
         toastShowing(frameworkText("quarvo_please_fill_required_fields"))},
        // The message typed and sent, once the toast before has gone: the form is emptied for the next one.
        {"app feedback, sent", "QXSupportFeedbackViewController",
         [](Actions& a) {
             auto form = top<QXSupportFeedbackViewController>();
             if (!form || !noToast(a) || !form->messageText()) return false;
             if (form->messageText()->text().empty()) a.driver().type(form->messageText(), "Clear overview, thank you");
             return a.tapView(form->submitButton());
         },
         isSharing, toastShowing(frameworkText("quarvo_feedback_sent"))},
    };
}

// The news feed answered, the first time it is opened, with a document that does not read as a feed (each brand's
// own feed file): the alert that says so. A feed list reads its feed only while it has no stories, and the menu's
// news screen keeps its list, so only the household owner's tour takes this path; the others picture the whole
// feed.
std::vector<ScreenTour::Step> unreadableFeedSteps() {
    std::vector<ScreenTour::Step> steps;
    for (std::string brand : {"Varko", "Varko DK", "Quellin", "Dalmor", "PLX", "ZINTARO"}) {
        std::string folder = brand;
        std::replace(folder.begin(), folder.end(), ' ', '_');
        steps.push_back(
            {"a feed that cannot be read",
             "RssFeedItemsViewController",
             withFault(SandboxFault("/brands/" + folder + "/news.rss", {{"malformed", true}, {"once", true}}),
                       [](Actions& a) { return a.backTo("NewsViewController") && a.rowWithText("Operator news"); }),
             [brand](const Tourist& t) { return t.brand == brand && isHouseholdOwner(t); },
             {},
             RssFeedItemsViewController::kParseErrorTitle});
    }
    return steps;
}

// The network-problem report and the speed test (in the brands that have them). The sharing user's report is
// of the other problem type and takes the further ways through the steps (an address searched and chosen, the
// map moved, a company, a refused and an offline send, a second report), and the sharing user's speed test the
// further measurements; the owners' tours are long enough already.
bool reportsFurther(const Tourist& t) { return t.brand == "Ruvesa" && isSharing(t); }
bool reportsPlainly(const Tourist& t) { return t.brand == "Ruvesa" && !isSharing(t); }

std::vector<ScreenTour::Step> reportSteps() {
    const std::string refusedSend = "Request failed: status 500";  // the submission service's alert title
    return {
        {"network-problem report", "QXNetworkFeedbackViewController", menu(frameworkText("quarvo_network_feedback")),
         only({"Ruvesa"})},
        {"report, the problem's summary", "QXFeedbackSubmitViewController", firstRow(""), reportsPlainly},
        {"report, no coverage", "QXFeedbackSubmitViewController",
         [](Actions& a) {
             return a.row("", {0, 1});
         },
         reportsFurther,
         [](Actions&) {
             auto screen = top<QXFeedbackSubmitViewController>();
             return screen && screen->issueTypeLabel() &&
                    screen->issueTypeLabel()->text() == frameworkText("quarvo_no_coverage");
         }},
        {"report, when and where from", "QXConfirmContextViewController",
         tapOn<QXFeedbackSubmitViewController>([](auto& s) { return s.modifyDataButton(); }), only({"Ruvesa"})},
        {"report, the time picker", "QXConfirmContextViewController",
         tapOn<QXConfirmContextViewController>([](auto& s) { return s.dateButton(); }), only({"Ruvesa"}),
         [](Actions&) { return platform::DateSelectionSheet::visibleSheet() != nullptr; }},
        {"report, the place", "QXConfirmLocationViewController",
         [](Actions& a) {
             if (auto sheet = platform::DateSelectionSheet::visibleSheet()) {
                 sheet->tapCancel();
                 return false;
             }
             auto screen = top<QXConfirmContextViewController>();
             return screen && a.tapView(screen->proceedButton());
         },
         only({"Ruvesa"})},
        {"report, address search", "QXGooglePlacesAutocompleteViewController",
         tapOn<QXConfirmLocationViewController>([](auto& s) { return s.typeAddressButton(); }), only({"Ruvesa"})},
        {"report, the place again", "QXConfirmLocationViewController", leaveAddressSearch, reportsPlainly},
        // The places service failing for the first letter typed: its alert over the search, which stays. (One
        // letter, one request: with more, each letter's request replaces the one before, and the one the failure
        // fell on may be given up unanswered.)
        {"report, address search, the service failing",
         "QXGooglePlacesAutocompleteViewController",
         withFault(SandboxFault("/quarvo/places/autocomplete/json", {{"status", 503}, {"once", true}}),
                   typeIntoSearch("N")),
         reportsFurther,
         {},
         QXGooglePlacesAutocompleteViewController::kFetchErrorTitle},
        // The town typed to its end: the places found for it over the map.
        {"report, address search, places found", "QXGooglePlacesAutocompleteViewController", typeIntoSearch("ordby"),
         reportsFurther,
         [](Actions&) {
             auto search = top<QXGooglePlacesAutocompleteViewController>();
             return search && search->places().size() > 1 && search->resultsTableView()->alpha() > 0.5;
         }},
        // The first place chosen: the search closes and the step shows the place's address.
        {"report, a place chosen", "QXConfirmLocationViewController",
         [](Actions& a) {
             auto search = top<QXGooglePlacesAutocompleteViewController>();
             return search && a.row("", {0, 0});
         },
         reportsFurther, addressShows("Strandvejen")},
        {"report, the map full screen", "QXConfirmLocationViewController",
         [](Actions& a) {
             auto screen = top<QXConfirmLocationViewController>();
             return screen && a.tapView(screen->mapView());
         },
         reportsFurther,
         [](Actions&) {
             auto screen = top<QXConfirmLocationViewController>();
             return screen && screen->isMapFullScreen();
         }},
        // The full-screen map moved under the pin and tapped small again: the address of the place under the pin.
        {"report, the map moved", "QXConfirmLocationViewController", moveMapAndShrink(), reportsFurther,
         addressShows("Havnegade")},
        {"report, who is affected", "QXConfirmCustomerGroupViewController",
         tapOn<QXConfirmLocationViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        // A consumer's number with blanks in it: the step asks for a valid one.
        {"report, a wrong number",
         "QXConfirmCustomerGroupViewController",
         [](Actions& a) {
             auto field = groupField(a, QXConfirmCustomerGroupViewController::kNumberFieldTag);
             if (!field || !a.tapView(field)) return false;
             a.driver().typeText("12 34 56");
             a.driver().pressReturn();
             return true;
         },
         reportsFurther,
         {},
         frameworkText("quarvo_phone_number_validation_error"),
         1},
        // A company's group chosen instead: the number goes, and the company's name is asked for and typed.
        {"report, a company",
         "QXConfirmCustomerGroupViewController",
         companyTyped,
         reportsFurther,
         [](Actions& a) {
             auto field = groupField(a, QXConfirmCustomerGroupViewController::kCompanyFieldTag);
             return field && !field->isEditing() && !field->text().empty();
         },
         {},
         1},
        {"report, comments", "QXAdditionalCommentsViewController",
         tapOn<QXConfirmCustomerGroupViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        {"report, comments typed", "QXAdditionalCommentsViewController",
         [](Actions& a) {
             auto screen = top<QXAdditionalCommentsViewController>();
             auto comments = screen ? screen->commentsTextView() : nullptr;
             if (!comments || !a.tapView(comments)) return false;
             a.driver().typeText("No signal on the harbour front since Monday.");
             a.driver().pressReturn();
             return true;
         },
         reportsFurther,
         [](Actions&) {
             auto screen = top<QXAdditionalCommentsViewController>();
             return screen && screen->commentsTextView() && !screen->commentsTextView()->isFirstResponder();
         }},
        {"report, summary", "QXFeedbackSummaryViewController",
         tapOn<QXAdditionalCommentsViewController>([](auto& s) { return s.proceedButton(); }), only({"Ruvesa"})},
        // The report sent: it then heads the network-problem report's history of reports.
        {"report, sent", "QXFeedbackSummaryViewController|OverviewViewController|QXNetworkFeedbackViewController",
         tapOn<QXFeedbackSummaryViewController>([](auto& s) { return s.submitButton(); }), reportsPlainly,
         [](Actions&) {
             auto summary = top<QXFeedbackSummaryViewController>();
             return !summary || (summary->submitButton() && !summary->submitButton()->isEnabled());
         }},
        // The back end refuses the report: its alert over the summary, whose send button stays off.
        {"report, its send refused",
         "QXFeedbackSummaryViewController",
         withFault(SandboxFault(std::string("/quarvo/issues"), {{"status", 500}, {"once", true}}),
                   tapOn<QXFeedbackSummaryViewController>([](auto& s) { return s.submitButton(); })),
         reportsFurther,
         {},
         refusedSend},
        // Sent again (back to the comments and on to a new summary) without a connection: the report waits, the
        // person is told so and is back in the application.
        {"report, held back offline", "OverviewViewController", sentOffline, reportsFurther,
         [](Actions& a) { return toastShows(a, frameworkText(QXMarkTheSpotServerManager::kOfflineKey)); }},
        // The connection back: the report leaves, and its acceptance is told over the screen in front.
        {"report, sent once online", "OverviewViewController",
         [](Actions&) {
             goOnline();
             return true;
         },
         reportsFurther,
         [](Actions& a) { return toastShows(a, frameworkText(QXMarkTheSpotServerManager::kSuccessKey)); }},
        // The report sent heads the network-problem report's history of reports.
        {"report history", "QXNetworkFeedbackViewController", menu(frameworkText("quarvo_network_feedback")),
         only({"Ruvesa"}), historyRows(1)},
        // A dropped call sent at once from its first screen: two reports on the history's time line.
        {"report history, two reports", "QXNetworkFeedbackViewController", secondReport, reportsFurther,
         [](Actions& a) { return historyRows(2)(a) && !anyToast(a); }},  // the toast lies over the second
        {"speed test", "QXDataSpeedViewController", menu(frameworkText("quarvo_speed_test")), only({"Ruvesa"})},
        // The measurement under way, its upload held up by the back end; then its result (the step before started it).
        {"speed test, measuring", "QXDataSpeedViewController",
         withFault(SandboxFault("/quarvo/speedtest/upload", {{"delay", kHeldSeconds}, {"once", true}}),
                   tapOn<QXDataSpeedViewController>([](auto& s) { return s.mainButton(); })),
         only({"Ruvesa"}),
         [](Actions&) {
             auto speed = top<QXDataSpeedViewController>();
             return speed && speed->speedtestState() == QXDataSpeedViewController::Running;
         }},
        {"speed test, measured", "QXDataSpeedViewController", nullptr, only({"Ruvesa"}), measured},
        {"speed test, measured again", "QXDataSpeedViewController",
         tapOn<QXDataSpeedViewController>([](auto& s) { return s.secondaryButton(); }), reportsFurther, measured},
        {"speed test, its report", "QXFeedbackSubmitViewController",
         tapOn<QXDataSpeedViewController>([](auto& s) { return s.mainButton(); }), only({"Ruvesa"})},
        // A sent report closes the module: the application's own front screen comes back.
        // Its data changed: the time of a measurement is fixed.
        {"speed test, its report's time fixed", "QXConfirmContextViewController",
         tapOn<QXFeedbackSubmitViewController>([](auto& s) { return s.modifyDataButton(); }), reportsFurther,
         [](Actions&) {
             auto context = top<QXConfirmContextViewController>();
             return context && context->dateButton() && !context->dateButton()->isEnabled();
         }},
        {"speed test, report sent", "OverviewViewController",
         [](Actions& a) {
             if (!a.backTo("QXFeedbackSubmitViewController")) return false;
             auto submit = top<QXFeedbackSubmitViewController>();
             return submit && a.tapView(submit->submitButton());
         },
         only({"Ruvesa"})},
        {"speed history", "QXDataSpeedHistoryViewController", speedHistory, reportsPlainly},
        // Opened again after a report: the bar has the history button.
        {"speed test, with its history", "QXDataSpeedViewController", menu(frameworkText("quarvo_speed_test")),
         reportsFurther,
         [](Actions&) {
             auto speed = top<QXDataSpeedViewController>();
             return speed && speed->navigationItem()->rightBarButtonItem() != nullptr;
         }},
        // A measurement cancelled while its first test file is held up by the back end: back to the start (once
        // the toast of the report sent before has gone, which would tell of something else).
        {"speed test, cancelled while measuring", "QXDataSpeedViewController",
         withFault(SandboxFault("/quarvo/speedtest/256k.txt", {{"delay", kHeldSeconds}, {"once", true}}),
                   cancelWhileMeasuring()),
         reportsFurther,
         [](Actions&) {
             auto speed = top<QXDataSpeedViewController>();
             return speed && speed->speedtestState() == QXDataSpeedViewController::Idle;
         }},
        // The back end refuses the first test file: the measurement ends at once and says so.
        {"speed test, the download failed", "QXDataSpeedViewController",
         withFault(SandboxFault("/quarvo/speedtest/256k.txt", {{"status", 500}, {"once", true}}),
                   tapOn<QXDataSpeedViewController>([](auto& s) { return s.mainButton(); })),
         reportsFurther,
         [](Actions& a) {
             auto speed = top<QXDataSpeedViewController>();
             return speed && speed->speedtestState() == QXDataSpeedViewController::Idle &&
                    toastShows(a, frameworkText(QXDataSpeedViewController::kFailedKey));
         }},
        // Measured and reported once more: two measurements in the history.
        {"speed history, two measurements", "QXDataSpeedHistoryViewController", secondMeasurementReported(),
         reportsFurther,
         [](Actions&) {
             auto history = top<QXDataSpeedHistoryViewController>();
             auto table = history ? history->tableView() : nullptr;
             return table && history->numberOfRowsInSection(*table, 0) == 2;
         }},
    };
}

// A session that outlives its lifetime from the back end while the person has not saved the password: the
// program asks to log in again; declined, the overview's page and the subscription list say the log-in expired,
// and the page's button leads to the log-in screen for that user.
std::vector<ScreenTour::Step> expiredSessionSteps(const std::string& user, const std::string& password) {
    return {
        {"session expired", "OverviewViewController",
         [](Actions& a) {
             if (Actions::menuIsOpen() || Actions::topScreenClass() != "OverviewViewController") {
                 toOverview(a);
                 return false;
             }
             timePasses(static_cast<double>(ExpirationTimer::tokenTimeout()) + 1);
             return true;
         },
         isSharing, [](Actions& a) { return ownAlert(a, text("LOGIN_EXPIRED_DESCRIPTION")) != nullptr; }},
        {"session expired, the overview", "OverviewViewController",
         [](Actions& a) { return answerOwnAlert(a, text("CANCEL")); }, isSharing,
         [](Actions& a) { return !ownAlert(a) && expiredBanner(a); }},
        {"session expired, the subscription list", "SubscriptionsViewController", menu(text("SUBSCRIPTIONS_TITLE")),
         [](const Tourist& t) { return isSharing(t) && t.brand != "Quellin"; }},
        {"session expired, log-in again", "LoginViewController",
         [](Actions& a) {
             if (Actions::menuIsOpen() || Actions::topScreenClass() != "OverviewViewController") {
                 toOverview(a);
                 return false;
             }
             return a.tapIdentifier("loginAgain");
         },
         isSharing},
        {"session expired, logged in again", "OverviewViewController",
         [user, password](Actions& a) { return fillIn(a, user, password) && logIn(a); }, isSharing,
         [](Actions& a) { return overviewShown(a) && !expiredBanner(a); }},
    };
}

// A second account added beside the first (the stress owner adds the household owner's): the subscription list
// then holds both accounts' numbers, and the accounts pop-over both accounts.
std::vector<ScreenTour::Step> secondAccountSteps() {
    auto stressOwner = [](const Tourist& t) { return isStress(t) && t.brand != "Quellin"; };
    return {
        {"add a subscription, another account", "LoginViewController",
         [](Actions& a) {
             if (Actions::topScreenClass() == "SubscriptionsViewController" && !Actions::menuIsOpen())
                 return a.tapIdentifier("addSubscriptionButton");
             a.menuRow(text("SUBSCRIPTIONS_TITLE"));
             return false;
         },
         stressOwner},
        // The log-in for the list goes back to the list, which now holds both accounts' numbers.
        {"subscription list, another account added", "SubscriptionsViewController",
         [](Actions& a) { return fillIn(a, ScreenTour::kOwner.user, ScreenTour::kOwner.password) && logIn(a); },
         stressOwner,
         [](Actions&) {
             auto list = top<SubscriptionsViewController>();
             return list && EntitiesAggregator::shared()->users().size() > 1 &&
                    list->subscriptions().size() == EntitiesAggregator::shared()->subscriptions().size();
         }},
        {"accounts pop-over, two accounts", "LoginPopoverController", listHeader, stressOwner},
    };
}

}  // namespace

std::vector<ScreenTour::Step> ScreenTour::steps(const std::string& user, const std::string& password) {
    std::vector<Step> all = storeResetSteps();
    for (auto& step : startSteps(user, password)) {
        all.push_back(std::move(step));
        // The log-in that cannot be saved comes once the fields are filled in.
        if (all.back().name == "log-in filled in")
            for (auto& failed : saveFailedSteps()) all.push_back(std::move(failed));
    }
    for (auto* part : {refusedSteps, refusedMenuSteps})
        for (auto& step : part()) all.push_back(std::move(step));
    std::vector<Step> overview;
    for (auto* part : {overviewSteps, menuSteps, reportSteps})
        for (auto& step : part()) {
            if (step.name == "a feed")
                for (auto& unreadable : unreadableFeedSteps()) overview.push_back(std::move(unreadable));
            overview.push_back(std::move(step));
        }
    for (auto& step : expiredSessionSteps(user, password)) overview.push_back(std::move(step));
    for (auto& step : secondAccountSteps()) overview.push_back(std::move(step));
    // Home again.
    overview.push_back({"overview again", "OverviewViewController", toOverview});
    for (auto& step : overview) {
        step.forWhom = seesOverview(step.forWhom);
        all.push_back(std::move(step));
    }
    return all;
}
