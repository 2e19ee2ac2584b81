/*
 * Creates cost rows and links each to its detail line through one keyed relation, the counterpart
 * of the rows collection in BalanceDetail.
 */
#include "data/BalanceDetailRow.h"

#include "data/BalanceDetail.h"

std::shared_ptr<BalanceDetailRow> BalanceDetailRow::create() {
    return std::shared_ptr<BalanceDetailRow>(new BalanceDetailRow());
}

std::shared_ptr<BalanceDetail> BalanceDetailRow::relatedBalanceDetail() const {
    return toOne<BalanceDetail>("relatedBalanceDetail");
}
void BalanceDetailRow::setRelatedBalanceDetail(const std::shared_ptr<BalanceDetail>& object) {
    setToOne("relatedBalanceDetail", object);
}
