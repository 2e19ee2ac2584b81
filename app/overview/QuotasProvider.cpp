/*
 * Turns a subscription's balance into sorted display quotas and supplies a table with a row, a
 * height and a tap action for each. A load empties the list and the heights, fills the list again
 * and then reloads the table. Heights come from rows configured off screen; such a row can be kept
 * for the current main loop turn and then be handed out as a shown one. Top-up lookups are shared
 * for a turn in the same way, so measuring and showing a quota need one lookup.
 */
#include "app/overview/QuotasProvider.h"

#include <algorithm>

#include "app/overview/BaseQuotaCell.h"
#include "app/overview/ScreenInputs.h"
#include "data/Balance.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Quota.h"
#include "data/QuotaManager.h"
#include "data/SimpleQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceFile.h"

void QuotasProvider::loadForSubscription(const std::shared_ptr<Subscription>& subscription) {
    subscription_ = subscription;
    // Emptied here because the load below returns early without a balance: a null subscription
    // then leaves no rows instead of the previous ones.
    quotasArray_.clear();
    measuredHeights_.clear();
    loadQuotasForSubscription(subscription);
    if (tableView_) tableView_->reloadData();
}

void QuotasProvider::loadQuotasForSubscription(const std::shared_ptr<Subscription>& subscription) {
    auto balance = subscription ? subscription->balance() : nullptr;
    if (!balance) return;
    auto quotas = balance->Quotas();
    // Sorts a local copy. The sort is stable and a missing index counts as 0: indexes 2, none, 0,
    // 1 come out as none, 0, 1, 2.
    std::stable_sort(quotas.begin(), quotas.end(), [](const auto& a, const auto& b) {
        return a->sortIndex().value_or(0) < b->sortIndex().value_or(0);
    });
    quotasArray_ = QuotaManager::simpleQuotasFromQuotas(quotas);
}

double QuotasProvider::heightForQuotaAtIndex(int index, double least) {
    if (index < 0 || index >= amount()) return least;
    // The heights run parallel to quotasArray_: after a load of three quotas the first question
    // makes this {0, 0, 0}.
    if (measuredHeights_.size() != quotasArray_.size()) measuredHeights_.assign(quotasArray_.size(), 0);
    double& height = measuredHeights_[static_cast<size_t>(index)];
    // The stored height leaves out least, so each call may pass another one: a stored 72 answers
    // 72 for a least of 60 and 80 for a least of 80.
    if (height > 0) return std::max(least, height);
    auto quota = quotasArray_[static_cast<size_t>(index)];
    const std::string identifier = identifierForAllowanceType(quota->allowanceType.value_or(""));
    std::shared_ptr<BaseQuotaCell> row;
    if (auto kept = measuringRows_.find(identifier); kept != measuringRows_.end()) row = kept->second;
    if (!row) {
        row = platform::InterfaceFile::loadFirst<BaseQuotaCell>(identifier);
        if (!row) return least;
        row->setMeasuresHeightOnly(true);
        // A row whose class does not measure quota after quota is dropped after this one
        // measurement.
        if (row->measuresQuotaAfterQuota()) keepMeasuringRow(identifier, row);
    }
    row->setSubscription(subscription_);
    row->setQuotasProvider(self<QuotasProvider>());
    row->configureWithQuota(quota);
    row->updateTitlePosition();  // a row that places its title block later does it now
    height = row->neededHeight();
    return std::max(least, height);
}

void QuotasProvider::keepMeasuringRow(const std::string& identifier, const std::shared_ptr<BaseQuotaCell>& row) {
    // For this turn only (a table asks all its heights in one): on later turns the row's deferred work (its
    // colours, a layout pass) would change it as it changes a shown row, and it would no longer answer as a new
    // row does.
    if (measuringRows_.empty()) {
        // Posted just when the map was empty, so rows that join it later share the one clear. The
        // weak pointer lets the provider go away before the clear runs.
        std::weak_ptr<QuotasProvider> weak = self<QuotasProvider>();
        platform::dispatchMain([weak] {
            if (auto provider = weak.lock()) provider->measuringRows_.clear();
        });
    }
    measuringRows_[identifier] = row;
}

// The reference points into offers_. It survives the adding of other categories, as map nodes stay
// put, but ends with the posted clear or a change of number or mark, so copy whatever must last
// longer.
const QuotasProvider::TopUpOffers& QuotasProvider::topUpOffers(const std::optional<std::string>& quotaType) {
    const auto msisdn = subscription_ ? subscription_->msisdn() : std::nullopt;
    // The empty string stands in for a missing number in the comparison only; the lookup itself
    // gets msisdn as it is.
    const std::string number = msisdn.value_or("");
    const std::uint64_t mark = DataStorage::sharedInstance()->changeMarkOfNumber(number);
    // Answers belong to one number at one change mark. If either differs, all categories go, not
    // just the one asked for.
    if (number != offersNumber_ || mark != offersMark_) {
        offers_.clear();
        offersNumber_ = number;
        offersMark_ = mark;
    }
    if (auto kept = offers_.find(quotaType); kept != offers_.end()) return kept->second;
    if (offers_.empty()) {
        std::weak_ptr<QuotasProvider> weak = self<QuotasProvider>();
        platform::dispatchMain([weak] {
            if (auto provider = weak.lock()) provider->offers_.clear();
        });
    }
    // An empty answer is kept as well, so a category without offers is not looked up again in this
    // turn.
    return offers_.emplace(quotaType, lookUpTopUpOffers(quotaType, msisdn)).first->second;
}

QuotasProvider::TopUpOffers QuotasProvider::lookUpTopUpOffers(const std::optional<std::string>& quotaType,
                                                              const std::optional<std::string>& msisdn) {
    auto aggregator = EntitiesAggregator::shared();
    // The brace order must follow the members of TopUpOffers: local first, then roaming.
    return {aggregator->loadProductsForScreen("localdatatopuplist", quotaType, msisdn),
            aggregator->loadProductsForScreen("roamingdatatopuplist", quotaType, msisdn)};
}

std::shared_ptr<BaseQuotaCell> QuotasProvider::takeMeasuringRow(const std::string& identifier) {
    // Kept rows are those of classes whose configuration sets again everything it sets, as a row handed out
    // again; in this turn none of the row's deferred work has run yet, so it is as good as a new one.
    auto kept = measuringRows_.find(identifier);
    if (kept == measuringRows_.end()) return nullptr;
    // Leaves the map so that no later measurement configures a row that is now on show.
    auto row = std::move(kept->second);
    measuringRows_.erase(kept);
    row->setMeasuresHeightOnly(false);
    return row;
}

// The result serves as reuse identifier, interface file name and key of measuringRows_. The match
// is exact; other types, and the empty string passed for a quota without one, get the plain
// QuotaCell.
std::string QuotasProvider::identifierForAllowanceType(const std::string& allowanceType) {
    if (allowanceType == "PAY_GO") return "QuotaPayAsGoCell";
    if (allowanceType == "UNLIMITED") return "QuotaWithoutLimitCell";
    return "QuotaCell";
}

std::shared_ptr<BaseQuotaCell> QuotasProvider::cellForQuotaAtIndex(int index) {
    if (index < 0 || index >= amount()) return nullptr;
    auto quota = quotasArray_[index];
    auto cell = cellWithIdentifier(identifierForAllowanceType(quota->allowanceType.value_or("")), quota);
    if (!cell) return nullptr;
    // Set after the configuration and in both cases, since a reused row still has the style of its
    // last use.
    if (supportsDetailsPage()) {
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Blue);
    } else {
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    }
    return cell;
}

std::shared_ptr<BaseQuotaCell> QuotasProvider::cellWithIdentifier(const std::string& identifier,
                                                                  const std::shared_ptr<SimpleQuota>& quota) {
    std::shared_ptr<BaseQuotaCell> cell;
    // Three sources in turn: a row the table gives back, the one kept from measuring in this turn,
    // a new one from the interface file. A dequeued row of another class casts to null and falls
    // through to the next source.
    if (tableView_)
        cell = std::dynamic_pointer_cast<BaseQuotaCell>(tableView_->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = takeMeasuringRow(identifier);
    if (!cell) cell = platform::InterfaceFile::loadFirst<BaseQuotaCell>(identifier);
    if (!cell) return nullptr;
    // The subscription comes first: a donut row looks up its top-ups while it is configured.
    cell->setSubscription(subscription_);
    cell->setQuotasProvider(self<QuotasProvider>());
    cell->setNavigationController(navigationController());
    cell->configureWithQuota(quota);
    return cell;
}

void QuotasProvider::didSelectedRowAtIndex(int index) {
    if (!supportsDetailsPage() || index < 0 || index >= amount()) return;
    auto screen = ScreenInputs::screenNamed("QuotaUsageDetailsViewController");
    if (!screen) return;
    // The details screen takes its quota through its own setter; without that screen nothing opens.
    ScreenInputs::giveSubscription(screen, subscription_);
    // A screen without the mix-in is still pushed, just without the quota.
    if (auto inputs = ScreenInputs::inputsOf(screen)) inputs->setCurrentQuota(quotasArray_[index]);
    auto controller = std::dynamic_pointer_cast<platform::ViewController>(screen);
    auto navigation = navigationController();
    // The navigation controller is held weakly; once it is gone, a tap pushes nothing.
    if (controller && navigation) navigation->pushViewController(controller, true);
}

bool QuotasProvider::supportsDetailsPage() {
    auto storage = DataStorage::sharedInstance();
    // On unless configured off: a missing key counts as yes, a present one decides by its bool.
    return !storage->configurationForKey("supportQuotaDetailsPage") ||
           storage->configurationBoolForKey("supportQuotaDetailsPage");
}
