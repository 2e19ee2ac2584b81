/*
 * Links a detail line downwards to its cost rows and upwards to its balance, using keyed relations
 * of the managed object base.
 */
#include "data/BalanceDetail.h"

#include "data/Balance.h"
#include "data/BalanceDetailRow.h"

std::shared_ptr<BalanceDetail> BalanceDetail::create() { return std::shared_ptr<BalanceDetail>(new BalanceDetail()); }

std::vector<std::shared_ptr<BalanceDetailRow>> BalanceDetail::balanceDetailRows() const {
    // The type argument sets what the caller receives, while the key picks the relation; both must
    // fit the kind of object that the add methods put in.
    return toMany<BalanceDetailRow>("balanceDetailRows");
}
void BalanceDetail::addBalanceDetailRowsObject(const std::shared_ptr<BalanceDetailRow>& object) {
    addToMany("balanceDetailRows", object);
}
void BalanceDetail::removeBalanceDetailRowsObject(const std::shared_ptr<BalanceDetailRow>& object) {
    removeFromMany("balanceDetailRows", object);
}
void BalanceDetail::addBalanceDetailRows(const std::vector<std::shared_ptr<BalanceDetailRow>>& objects) {
    // The rows are upcast in a temporary vector, so the caller's own vector stays as it was.
    addToMany("balanceDetailRows",
              std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}
void BalanceDetail::removeBalanceDetailRows(const std::vector<std::shared_ptr<BalanceDetailRow>>& objects) {
    removeFromMany("balanceDetailRows",
                   std::vector<std::shared_ptr<platform::ManagedObject>>(objects.begin(), objects.end()));
}

// May be unset on a new line, since create links nothing.
std::shared_ptr<Balance> BalanceDetail::RelatedBalance() const { return toOne<Balance>("RelatedBalance"); }
void BalanceDetail::setRelatedBalance(const std::shared_ptr<Balance>& object) { setToOne("RelatedBalance", object); }
