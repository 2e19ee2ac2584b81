#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

class BaseQuotaCell;
class Product;
class SimpleQuota;
class Subscription;

// The quota rows of an overview page: the subscription's quotas merged into display quotas (in ascending
// sortIndex), each shown by the row class of its allowance type, and a tap opening the quota details.
class QuotasProvider : public platform::Object {
public:
    static std::shared_ptr<QuotasProvider> create() { return std::make_shared<QuotasProvider>(); }

    void loadForSubscription(const std::shared_ptr<Subscription>& subscription);
    void loadQuotasForSubscription(const std::shared_ptr<Subscription>& subscription);
    int amount() const { return static_cast<int>(quotasArray_.size()); }
    std::shared_ptr<BaseQuotaCell> cellForIndex(int index) { return cellForQuotaAtIndex(index); }
    std::shared_ptr<BaseQuotaCell> cellForQuotaAtIndex(int index);
    std::shared_ptr<BaseQuotaCell> cellWithIdentifier(const std::string& identifier,
                                                      const std::shared_ptr<SimpleQuota>& quota);
    void didSelectedRowAtIndex(int index);
    // The height of the row of quota `index`: `least` (the rows' height), or more where the row's title block
    // (a title over two lines, a caption, a cost) pushes its figure and buy button further down. Measured once per
    // load, on a row not shown then: within one turn, one kept per row class where the class measures quota after
    // quota (and shown, configured anew, as the first row of its class asked for in that turn), else a new one.
    double heightForQuotaAtIndex(int index, double least);
    // The data top-ups on offer for the page's number in a quota category, as EntitiesAggregator's
    // loadProductsForScreen answers for the local and the roaming list. The measuring row and the shown row of a
    // quota ask in the same turn: the answer is kept for that turn, while the number's records are unchanged.
    struct TopUpOffers {
        std::vector<std::shared_ptr<Product>> local, roaming;
    };
    const TopUpOffers& topUpOffers(const std::optional<std::string>& quotaType);
    // The same looked up afresh for `msisdn`, kept nowhere.
    static TopUpOffers lookUpTopUpOffers(const std::optional<std::string>& quotaType,
                                         const std::optional<std::string>& msisdn);
    // The row class for an allowance type.
    static std::string identifierForAllowanceType(const std::string& allowanceType);

    const std::vector<std::shared_ptr<SimpleQuota>>& quotasArray() const { return quotasArray_; }
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<platform::TableView> table) { tableView_ = std::move(table); }
    std::shared_ptr<platform::NavigationController> navigationController() const {
        return navigationController_.lock();
    }
    void setNavigationController(std::shared_ptr<platform::NavigationController> n) {
        navigationController_ = std::move(n);
    }
    std::shared_ptr<Subscription> subscription() const { return subscription_; }

private:
    static bool supportsDetailsPage();
    void keepMeasuringRow(const std::string& identifier, const std::shared_ptr<BaseQuotaCell>& row);
    // The row of that class kept for measuring in this turn, no longer kept, for showing (none: null).
    std::shared_ptr<BaseQuotaCell> takeMeasuringRow(const std::string& identifier);

    std::vector<std::shared_ptr<SimpleQuota>> quotasArray_;
    std::shared_ptr<platform::TableView> tableView_;
    std::weak_ptr<platform::NavigationController> navigationController_;  // not owned: it owns the page
    std::shared_ptr<Subscription> subscription_;
    std::vector<double> measuredHeights_;                                  // by quota index, 0 until measured
    std::map<std::string, std::shared_ptr<BaseQuotaCell>> measuringRows_;  // by row class, for the turn
    std::map<std::optional<std::string>, TopUpOffers> offers_;             // by category, for the turn
    std::string offersNumber_;                                             // the number and its change mark
    std::uint64_t offersMark_ = 0;                                         // that offers_ were looked up at
};
