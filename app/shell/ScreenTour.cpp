#include "app/shell/ScreenTour.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/look/SelfServiceColors.h"
#include "app/overview/OverviewCell.h"
#include "app/overview/OverviewViewController.h"
#include "app/shell/SelfServiceAppDelegate.h"
#include "data/DataStorage.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/navigation/QuarvoCore.h"
#include "framework/navigation/QXMenuViewController.h"
#include "framework/navigation/QXPrimeViewController.h"
#include "framework/ui/QXNotificationView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OutsideWork.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/DrawnScreenCheck.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/widgets/CircularProgressLabel.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/RevealContainerController.h"

namespace fs = std::filesystem;

namespace {

// The tour's own time limits run on the steady clock: a step may make the program's clock jump ahead (time passing
// for a session to expire) without ending the step it is in.
double tourNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::shared_ptr<platform::RevealContainerController> revealContainer() {
    auto app = platform::Application::sharedIfExists();
    auto window = app ? app->keyWindow() : nullptr;
    return window ? std::dynamic_pointer_cast<platform::RevealContainerController>(window->rootViewController())
                  : nullptr;
}

bool isShown(const platform::View& view) {
    for (const platform::View* v = &view; v; v = v->superview().get())
        if (v->isHidden() || v->alpha() <= 0.01) return false;
    return view.window() != nullptr;
}

// A label inside `view` (the view itself included) that shows `text`.
bool showsText(const platform::View& view, const std::string& text) {
    if (auto* label = dynamic_cast<const platform::Label*>(&view); label && label->text() == text) return true;
    for (auto& sub : view.subviews())
        if (!sub->isHidden() && showsText(*sub, text)) return true;
    return false;
}

// `names`: one class name or several separated by "|".
bool isOneOf(const std::string& name, const std::string& names) {
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find('|', start);
        if (end == std::string::npos) end = names.size();
        if (names.compare(start, end - start, name) == 0 && end - start == name.size()) return true;
        start = end + 1;
    }
    return false;
}

std::shared_ptr<platform::NavigationController> navigationOfTop() {
    auto top = TourActions::topScreen();
    return top ? top->navigationController() : nullptr;
}

}  // namespace

// ---- Looking at the application

std::shared_ptr<platform::ViewController> TourActions::topScreen() {
    auto app = platform::Application::sharedIfExists();
    auto window = app ? app->keyWindow() : nullptr;
    if (!window) return nullptr;
    // What lies over the root screen in the window (a pop-over's content) is where the walk starts.
    std::shared_ptr<platform::ViewController> screen;
    const auto& windowViews = window->subviews();
    for (auto it = windowViews.rbegin(); it != windowViews.rend(); ++it) {
        if (window->rootViewController() && it->get() == window->rootViewController()->view().get()) break;
        if (!isShown(**it)) continue;
        // An action sheet (and a picker it holds) belongs to the screen it was shown over.
        if (dynamic_cast<const platform::ActionSheet*>(it->get())) continue;
        std::function<platform::ViewController*(const platform::View&)> owner = [&](const platform::View& view) {
            if (auto* controller = view.viewControllerPointer()) return controller;
            for (auto& sub : view.subviews())
                if (auto* found = owner(*sub)) return found;
            return static_cast<platform::ViewController*>(nullptr);
        };
        if (auto* controller = owner(**it)) {
            screen = std::static_pointer_cast<platform::ViewController>(controller->shared_from_this());
            break;
        }
    }
    if (!screen) screen = window->rootViewController();
    for (int depth = 0; screen && depth < 32; ++depth) {
        if (auto presented = screen->presentedViewController()) {
            screen = presented;
        } else if (auto reveal = std::dynamic_pointer_cast<platform::RevealContainerController>(screen)) {
            auto next = reveal->currentFrontViewPosition() != platform::FrontViewPosition::Left
                            ? reveal->rearViewController()
                            : reveal->frontViewController();
            if (!next) break;
            screen = next;
        } else if (auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(screen)) {
            auto next = navigation->topViewController();
            if (!next) break;
            screen = next;
        } else {
            break;
        }
    }
    return screen;
}

std::string TourActions::topScreenClass() {
    auto screen = topScreen();
    return screen ? screen->className() : "nothing";
}

std::shared_ptr<platform::View> TourActions::screenView() {
    // A menu beside the front screen or a pop-over over a screen shows the screen behind on purpose.
    if (menuIsOpen()) return nullptr;
    auto app = platform::Application::sharedIfExists();
    auto window = app ? app->keyWindow() : nullptr;
    auto top = topScreen();
    if (!window || !top || !top->isViewLoaded()) return nullptr;
    std::shared_ptr<platform::ViewController> screen = top;
    if (auto navigation = top->navigationController()) screen = navigation;
    // A screen that is neither presented nor the window's own (a pop-over's) is not meant to fill the window.
    auto root = window->rootViewController();
    bool fills = screen->presentingViewController() != nullptr;
    for (auto* c = screen.get(); c && !fills; c = c->parentViewController().get()) fills = c == root.get();
    return fills && screen->isViewLoaded() ? screen->view() : nullptr;
}

bool TourActions::menuIsOpen() {
    auto reveal = revealContainer();
    return reveal && reveal->currentFrontViewPosition() != platform::FrontViewPosition::Left;
}

// ---- Acting
//
// A person waits for the screen to answer before the next touch: after a tap, swipe or scroll, nothing more is
// done for kPause seconds (a menu or a navigation move runs meanwhile and only then shows its result).

namespace {
constexpr double kPause = 0.7;
double lastActionAt = -1e9;
bool mayAct() { return tourNow() - lastActionAt >= kPause; }
bool acted(bool done) {
    lastActionAt = tourNow();
    return done;
}
}  // namespace

bool TourActions::tapIdentifier(const std::string& identifier) {
    if (!mayAct()) return false;
    auto view = driver_.findByIdentifier(identifier);
    return view && isShown(*view) && acted(driver_.tap(view));
}

bool TourActions::tapText(const std::string& text) {
    if (!mayAct()) return false;
    auto view = driver_.findByText(text);
    return view && isShown(*view) && acted(driver_.tap(view));
}

bool TourActions::tapView(const std::shared_ptr<platform::View>& view) {
    if (!mayAct()) return false;
    return view && isShown(*view) && acted(driver_.tap(view));
}

bool TourActions::back() {
    if (!mayAct()) return false;
    auto navigation = navigationOfTop();
    if (!navigation || navigation->viewControllers().size() < 2) return false;
    auto button = navigation->navigationBar()->backButton();
    return button && isShown(*button) && acted(driver_.tap(button));
}

bool TourActions::backTo(const std::string& screenClass) {
    if (topScreenClass() == screenClass) return true;
    back();
    return false;
}

bool TourActions::openMenu() {
    if (menuIsOpen()) return mayAct();
    if (!mayAct()) return false;
    auto reveal = revealContainer();
    auto front = reveal ? reveal->frontViewController() : nullptr;
    auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(front);
    auto root = navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : front;
    if (navigation && navigation->viewControllers().size() > 1) {
        // The menu button sits on the root screen, or on a pushed screen without a way back (the log-in screen
        // that adds a subscription).
        auto top = navigation->topViewController();
        auto item = top ? top->navigationItem()->leftBarButtonItem() : nullptr;
        auto button = item ? item->customView() : nullptr;
        if (button && isShown(*button) && button->bounds().width() > 0) acted(driver_.tap(button));
        else
            back();
        return false;
    }
    if (root) {
        if (auto item = root->navigationItem()->leftBarButtonItem())
            if (auto button = item->customView(); button && isShown(*button) && button->bounds().width() > 0) {
                acted(driver_.tap(button));
                return false;  // open once the move has ended
            }
        // No menu button: the front screen's pan reveals the menu.
        if (root->isViewLoaded()) acted(driver_.swipe(root->view(), platform::SwipeRight, 200));
    }
    return false;
}

std::vector<std::shared_ptr<platform::TableView>> TourActions::tablesOnTop() {
    std::vector<std::shared_ptr<platform::TableView>> tables;
    auto top = topScreen();
    if (!top || !top->isViewLoaded()) return tables;
    std::function<void(const std::shared_ptr<platform::View>&)> walk =
        [&](const std::shared_ptr<platform::View>& view) {
            if (view->isHidden()) return;
            if (auto table = std::dynamic_pointer_cast<platform::TableView>(view)) tables.push_back(table);
            for (auto& sub : view->subviews()) walk(sub);
        };
    walk(top->view());
    return tables;
}

bool TourActions::rowWithText(const std::string& text, std::shared_ptr<platform::TableView> table) {
    return rowWhere([&](platform::TableViewCell& cell) { return showsText(cell, text); }, table);
}

bool TourActions::rowWhere(const std::function<bool(platform::TableViewCell&)>& matches,
                           std::shared_ptr<platform::TableView> table) {
    if (!mayAct()) return false;
    std::vector<std::shared_ptr<platform::TableView>> tables;
    if (table) tables.push_back(table);
    else
        tables = tablesOnTop();
    for (auto& candidate : tables) {
        for (auto& cell : candidate->visibleCells()) {
            if (cell->isHidden() || cell->frame().height() <= 0 || !matches(*cell)) continue;
            if (auto path = candidate->indexPathForCell(cell.get())) return acted(driver_.selectRow(candidate, *path));
        }
    }
    // Not in view: scroll the tables a screen further down for the next try, back to the top after the end.
    for (auto& candidate : tables) {
        auto offset = candidate->contentOffset();
        double bottom = candidate->contentSize().height - candidate->bounds().height();
        double next = offset.y + candidate->bounds().height() * 0.8;
        candidate->setContentOffset(
            platform::Point{offset.x, offset.y >= bottom ? 0 : std::min(next, std::max(0.0, bottom))});
    }
    acted(false);
    return false;
}

bool TourActions::menuRow(const std::string& text) {
    if (!openMenu()) return false;
    auto* menu = dynamic_cast<QXMenuViewController*>(QuarvoCore::instance()->menu());
    if (!menu || !menu->tableView()) return false;
    return rowWithText(text, menu->tableView());
}

bool TourActions::menuRowOfClass(const std::string& cellClass) {
    if (!openMenu()) return false;
    auto* menu = dynamic_cast<QXMenuViewController*>(QuarvoCore::instance()->menu());
    if (!menu || !menu->tableView()) return false;
    return rowWhere([&](platform::TableViewCell& cell) { return cell.className() == cellClass; }, menu->tableView());
}

bool TourActions::row(const std::string& tableIdentifier, platform::IndexPath path) {
    if (!mayAct()) return false;
    std::shared_ptr<platform::TableView> table;
    for (auto& candidate : tablesOnTop())
        if (tableIdentifier.empty() || candidate->accessibilityIdentifier() == tableIdentifier) {
            table = candidate;
            break;
        }
    if (!table || path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section))
        return false;
    return acted(driver_.selectRow(table, path));
}

std::shared_ptr<OverviewCell> TourActions::overviewPage() {
    // The page that fills the view: the visible cell under the middle of the collection.
    auto overview = std::dynamic_pointer_cast<OverviewViewController>(topScreen());
    auto collection = overview ? overview->collectionView() : nullptr;
    if (!collection) return nullptr;
    const double middle = collection->contentOffset().x + collection->bounds().width() / 2;
    for (auto& cell : collection->visibleCells())
        if (cell->frame().minX() <= middle && middle < cell->frame().maxX())
            return std::dynamic_pointer_cast<OverviewCell>(cell);
    return nullptr;
}

int TourActions::overviewPageIndex() {
    auto overview = std::dynamic_pointer_cast<OverviewViewController>(topScreen());
    auto pages = overview ? overview->pageControl() : nullptr;
    return pages ? pages->currentPage() : -1;
}

bool TourActions::overviewRow(platform::IndexPath path) {
    if (!mayAct()) return false;
    auto page = overviewPage();
    auto table = page ? page->tableView() : nullptr;
    if (!table || path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section))
        return false;
    return acted(driver_.selectRow(table, path));
}

bool TourActions::overviewToPage(int index) {
    auto overview = std::dynamic_pointer_cast<OverviewViewController>(topScreen());
    auto collection = overview ? overview->collectionView() : nullptr;
    int current = overviewPageIndex();
    if (!collection || current < 0) return false;
    if (current == index) return mayAct();
    if (!mayAct()) return false;
    // Back to an earlier page by the header's arrow: a right swipe on the first pages can open the side menu.
    if (current > index) {
        tapIdentifier("previousPage");
        return false;
    }
    // A swipe across the pages; when the last one moved nothing, the page header's arrow.
    static int pageBeforeSwipe = -1;
    if (pageBeforeSwipe == current) {
        pageBeforeSwipe = -1;
        tapIdentifier(current < index ? "nextPage" : "previousPage");
        return false;
    }
    pageBeforeSwipe = current;
    acted(driver_.swipe(collection, current < index ? platform::SwipeLeft : platform::SwipeRight, 200));
    return false;
}

// ---- The walk

ScreenTour::ScreenTour(std::string userName, std::string password, fs::path folder, std::string brand)
    : steps_(steps(userName, password)),
      user_(std::move(userName)),
      folder_(std::move(folder)),
      brand_(std::move(brand)) {}

std::vector<ScreenTour::Step> ScreenTour::stepsOf(const Tourist& tourist, const std::string& password) {
    std::vector<Step> taken;
    for (auto& step : steps(tourist.user, password))
        if (!step.forWhom || step.forWhom(tourist)) taken.push_back(std::move(step));
    return taken;
}

std::string ScreenTour::pictureName(size_t number, const std::string& screenClass, int screenful) {
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "%02zu-", number);
    return prefix + screenClass + (screenful > 1 ? "-" + std::to_string(screenful) : std::string()) + ".png";
}

namespace {

// Whether something lies below what the scroll view shows: the rows of a table or collection further down, or
// in a plain scroll view a shown subview (room kept below the content, for a keyboard, is nothing to see).
bool moreBelow(const platform::ScrollView& scroll) {
    const double bottom = scroll.contentOffset().y + scroll.bounds().height();
    if (scroll.contentOffset().y >= scroll.maximumContentOffset().y - 1) return false;
    if (dynamic_cast<const platform::TableView*>(&scroll) || dynamic_cast<const platform::CollectionView*>(&scroll))
        return true;
    for (auto& sub : scroll.subviews())
        if (!sub->isHidden() && sub->alpha() > 0.01 && sub->frame().height() > 0 && sub->frame().maxY() > bottom + 1)
            return true;
    return false;
}

// How much of a scroll view's top its floating views cover while it scrolls: a plain table's section headers stay
// there as the rows pass under them (the tallest of them, at most half the view), so a screenful shows that much
// less of the rows.
double coveredAtTop(platform::ScrollView& scroll) {
    auto* table = dynamic_cast<platform::TableView*>(&scroll);
    if (!table || table->style() != platform::TableViewStyle::Plain) return 0;
    double tallest = 0;
    for (int section = 0; section < table->numberOfSections(); ++section)
        tallest = std::max(tallest, table->rectForHeaderInSection(section).height());
    return std::min(tallest, scroll.bounds().height() / 2);
}

// The view of the top screen that scrolls down through more than the window shows (the largest on screen, when
// there are several), for the step's further screenfuls; none when everything is in view.
std::shared_ptr<platform::ScrollView> scrollsFurther(platform::Window& window) {
    auto top = TourActions::topScreen();
    if (!top || !top->isViewLoaded()) return nullptr;
    std::shared_ptr<platform::ScrollView> best;
    double bestArea = 0;
    std::function<void(const std::shared_ptr<platform::View>&)> walk =
        [&](const std::shared_ptr<platform::View>& view) {
            if (view->isHidden() || view->alpha() <= 0.01) return;
            if (auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(view);
                scroll && scroll->isScrollEnabled()) {
                const auto shown = scroll->convertRectToView(scroll->bounds(), &window).intersection(window.bounds());
                const double area = shown.isNull() ? 0 : shown.width() * shown.height();
                if (area > bestArea && moreBelow(*scroll)) {
                    best = scroll;
                    bestArea = area;
                }
            }
            for (auto& sub : view->subviews()) walk(sub);
        };
    walk(top->view());
    return best;
}

}  // namespace

void ScreenTour::start() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // What the launch told the person about its stores (SelfServiceAppDelegate::tellOfReplacedStores).
    storeReset_ =
        DataStorage::sharedInstance()->storeWasReplaced() ||
        NSManagedObjectContext_QXUtils::quarvoSharedContext()->persistentStoreCoordinator()->replacedFile().has_value();
    stepStartedAt_ = tourNow();
    timer_ = platform::Timer::scheduled(kPollInterval, true, [this](platform::Timer&) { tick(); });
}

void ScreenTour::tick() {
    if (phase_ == Phase::Done) return;
    // Steps of other brands are left out.
    const std::string brand =
        platform::UserDefaults::standard()->stringForKey(SelfServiceAppDelegate::kBrandNameKey).value_or(brand_);
    const Tourist tourist{brand, user_, storeReset_};
    while (index_ < steps_.size() && steps_[index_].forWhom && !steps_[index_].forWhom(tourist)) ++index_;
    if (index_ >= steps_.size()) {
        bool sheet = writeContactSheet(pictures_, folder_ / kContactSheet);
        if (!sheet) platform::Log::error("tour: cannot write the contact sheet");
        if (!checkFailures_.empty()) {
            std::string steps;
            for (size_t number : checkFailures_) steps += (steps.empty() ? "" : ", ") + std::to_string(number);
            failure_ = "the drawn-screen check found faults in step" +
                       std::string(checkFailures_.size() > 1 ? "s " : " ") + steps +
                       " (the .check.txt files beside their pictures in " + folder_.string() + ")";
            platform::Log::error("tour: " + failure_);
            finish(false);
            return;
        }
        finish(sheet);
        return;
    }
    if (platform::RunLoop::main().pendingTaskCount() > 0) return;  // let the screens settle first
    auto app = platform::Application::sharedIfExists();
    if (!app || !app->keyWindow()) return;
    const Step& step = steps_[index_];
    platform::TestDriver driver(app->keyWindow());
    TourActions actions(driver);

    if (tourNow() - stepStartedAt_ > kStepTimeLimit) {
        fail("step " + std::to_string(number_ + 1) + " (" + step.name + "): " + step.screenClass +
             " was not reached; on top: " + TourActions::topScreenClass());
        return;
    }
    // An alert is expected by the step (its picture) or by the step before it (the one this step answers).
    auto alert = driver.topAlert();
    auto shows = [&](const std::string& texts) {
        return alert && !texts.empty() && (isOneOf(alert->title(), texts) || isOneOf(alert->message(), texts));
    };
    if (alert && !shows(step.alert) && !shows(answeredAlert_)) {
        fail("step " + std::to_string(number_ + 1) + " (" + step.name +
             "): the application answered with an alert: " + alert->title() + " / " + alert->message());
        return;
    }
    const std::string top = TourActions::topScreenClass();
    const bool alertAsExpected = step.alert.empty() ? !alert : shows(step.alert);
    const bool onScreen = alertAsExpected && isOneOf(top, step.screenClass) && (!step.ready || step.ready(actions));
    switch (phase_) {
        case Phase::Acting:
            if (step.go && !step.go(actions)) return;
            phase_ = Phase::Waiting;
            return;
        case Phase::Waiting:
            if (!onScreen) return;
            phase_ = Phase::Settling;
            settleFrom_ = tourNow();
            return;
        case Phase::Settling: {
            if (!onScreen) {
                phase_ = Phase::Waiting;
                return;
            }
            if (tourNow() - settleFrom_ < kSettleTime) return;
            // The quiet time counts from when the work for the screen's pages is done.
            if (platform::outsidework::underWay() > 0 ||
                (TourActions::topScreen() && TourActions::topScreen()->isViewLoaded() &&
                 stillComing(*TourActions::topScreen()->view()))) {
                settleFrom_ = tourNow();
                return;
            }
            // A toast belongs to the screen as it came; the further screenfuls are pictured once it has gone.
            if (screenful_ > 1 && driver.find<QXNotificationView>()) return;
            if (screenful_ == 1) ++number_;
            auto path = folder_ / pictureName(number_, top, screenful_);
            auto picture = platform::Renderer::imageOfView(*app->keyWindow(), 1);
            if (!picture || !picture->writePng(path)) {
                fail("step " + std::to_string(number_) + " (" + step.name + "): cannot write " + path.string());
                return;
            }
            platform::Log::info("tour: step " + std::to_string(number_) + " (" + step.name + "): " + path.string());
            pictures_.push_back(path);
            checkPicture(*app->keyWindow(), *picture, step, path);
            // A screen taller than the window: the next screenful (a little of this one kept at its top, below what
            // floats there), until the end has been pictured; then back to where the screen was, for the next
            // step's taps.
            if (!alert && screenful_ < step.screenfuls) {
                auto scroll = scrolled_ ? scrolled_ : scrollsFurther(*app->keyWindow());
                const double maximum = scroll ? scroll->maximumContentOffset().y : 0;
                if (scroll && moreBelow(*scroll)) {
                    if (!scrolled_) {
                        scrolled_ = scroll;
                        scrolledFrom_ = scroll->contentOffset().y;
                    }
                    const double next = scroll->contentOffset().y +
                                        std::max(44.0, scroll->bounds().height() - 44 - coveredAtTop(*scroll));
                    scroll->setContentOffset(platform::Point{scroll->contentOffset().x, std::min(next, maximum)});
                    ++screenful_;
                    settleFrom_ = tourNow();
                    return;
                }
            }
            if (scrolled_) scrolled_->setContentOffset(platform::Point{scrolled_->contentOffset().x, scrolledFrom_});
            scrolled_.reset();
            screenful_ = 1;
            answeredAlert_ = step.alert;
            ++index_;
            phase_ = Phase::Acting;
            stepStartedAt_ = tourNow();
            return;
        }
        case Phase::Done: return;
    }
}

bool ScreenTour::stillComing(const platform::View& view) {
    if (view.isHidden()) return false;
    if (auto* web = dynamic_cast<const platform::WebView*>(&view); web && web->isLoading()) return true;
    if (auto* ring = dynamic_cast<const platform::CircularProgressLabel*>(&view); ring && ring->isAnimating())
        return true;
    for (auto& sub : view.subviews())
        if (stillComing(*sub)) return true;
    return false;
}

std::string ScreenTour::checkName(size_t number, const std::string& screenClass, int screenful) {
    auto name = pictureName(number, screenClass, screenful);
    return name.substr(0, name.size() - 4) + ".check.txt";
}

namespace {

// Text colours that the application's design sets on these backgrounds, though they fall short of the check's
// contrast; the screens keep them as designed.
std::vector<platform::DrawnScreenCheck::Options::ColourPair> designedColours() {
    using C = SelfServiceColors;
    const platform::Color white = platform::Color::whiteColor();
    return {
        {C::selfServiceGreyColor(), C::selfServiceGreyTableViewBackground()},  // content sections' headers, 2.7:1
        {C::selfServiceGreyColor(), C::selfServiceGreyCellColor()},  // the overview's bill and balance rows, 2.6:1
        {C::selfServiceTurquoiseColor(), white},                     // the turquoise category's texts, 2.9:1
        {C::selfServiceGreenColor(), white},                         // the text messages' category's texts, 2.4:1
        {C::selfServiceGreyQuotaColor(), white},                     // a quota's maximum, 2.9:1
        {platform::Color::lightGray(), white},                       // the speed history's date and place, 2.3:1
    };
}

}  // namespace

// The drawn-screen check of the step's picture with the window's view tree; what it finds goes into a text file
// beside the picture, and the tour goes on (so that one run lists the faults of every step).
void ScreenTour::checkPicture(platform::Window& window, const platform::Image& picture, const Step& step,
                              const fs::path& path) {
    platform::DrawnScreenCheck::Options options;
    options.screen = TourActions::screenView();
    options.designedColours = designedColours();
    const auto started = std::chrono::steady_clock::now();
    auto findings = platform::DrawnScreenCheck::check(window, picture, options);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    platform::Log::info("tour: step " + std::to_string(number_) + " checked in " + std::to_string(took.count()) +
                        " ms");
    const auto stem = path.stem().string();
    const auto report = path.parent_path() / (stem + ".check.txt");
    if (findings.empty()) return;
    std::string text = "step " + std::to_string(number_) + " (" + step.name + "), " + TourActions::topScreenClass() +
                       ": " + std::to_string(findings.size()) + " finding" + (findings.size() > 1 ? "s" : "") + "\n";
    for (const auto& finding : findings) text += finding.description() + "\n";
    platform::writeFileAtomically(report, text, 0644);
    platform::Log::error("tour: step " + std::to_string(number_) + " (" + step.name +
                         "): the drawn-screen check found " + std::to_string(findings.size()) + ", see " +
                         report.string());
    checkFailures_.push_back(number_);
}

void ScreenTour::fail(const std::string& why) {
    failure_ = why;
    platform::Log::error("tour: " + why);
    if (auto app = platform::Application::sharedIfExists(); app && app->keyWindow()) {
        platform::Renderer::writePng(*app->keyWindow(), folder_ / "failed.png", 1);
        // The view tree beside the picture tells what was on screen that the picture cannot (hidden views, frames).
        auto tree = platform::TestDriver(app->keyWindow()).dump();
        platform::writeFileAtomically(folder_ / "failed.txt", tree, 0644);
    }
    writeContactSheet(pictures_, folder_ / kContactSheet);
    finish(false);
}

void ScreenTour::finish(bool succeeded) {
    succeeded_ = succeeded;
    phase_ = Phase::Done;
    if (timer_) timer_->invalidate();
    platform::dispatchMain([] {
        if (auto app = platform::Application::sharedIfExists()) app->terminate();
        platform::RunLoop::main().stop();
    });
}

bool ScreenTour::writeContactSheet(const std::vector<fs::path>& pictures, const fs::path& path) {
    constexpr int kColumns = 6;
    constexpr double kThumbWidth = 160, kThumbHeight = 284, kCaption = 30, kGap = 12;
    const int count = std::max<int>(1, static_cast<int>(pictures.size()));
    const int rows = (count + kColumns - 1) / kColumns;
    const int columns = std::min(kColumns, count);
    platform::Size size{kGap + columns * (kThumbWidth + kGap), kGap + rows * (kThumbHeight + kCaption + kGap)};
    auto context = platform::GraphicsContext::create(size, true, 1);
    context->setFillColor(platform::Color::white(0.93));
    context->fillRect(platform::Rect::make(0, 0, size.width, size.height));
    const auto font = platform::Font::systemFont(10);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const double x = kGap + static_cast<double>(i % kColumns) * (kThumbWidth + kGap);
        const double y = kGap + static_cast<double>(i / kColumns) * (kThumbHeight + kCaption + kGap);
        platform::Rect frame = platform::Rect::make(x, y, kThumbWidth, kThumbHeight);
        context->setFillColor(platform::Color::white(1));
        context->fillRect(frame);
        if (auto image = platform::Image::fromFile(pictures[i])) {
            auto picture = image->size();
            double scale = std::min(kThumbWidth / picture.width, kThumbHeight / picture.height);
            context->drawImage(*image, platform::Rect::make(x + (kThumbWidth - picture.width * scale) / 2, y,
                                                            picture.width * scale, picture.height * scale));
        }
        context->setStrokeColor(platform::Color::white(0.6));
        context->setLineWidth(1);
        context->strokeRect(frame);
        context->drawText(pictures[i].stem().string(),
                          platform::Rect::make(x, y + kThumbHeight + 4, kThumbWidth, kCaption - 4), font,
                          platform::Color::white(0.1), platform::TextAlignment::Center,
                          platform::LineBreakMode::CharWrap, 2);
    }
    auto sheet = context->makeImage();
    return sheet && platform::writeFileAtomically(path, sheet->pngData(), 0644);
}
