/*
 * Copies stored quotas into plain SimpleQuota objects and merges those that share category and
 * unit. Sums are written to the copies, so the stored records stay unchanged.
 */
#include "data/QuotaManager.h"

#include "data/Quota.h"
#include "data/SafeValues.h"
#include "data/SimpleQuota.h"

std::shared_ptr<SimpleQuota> SimpleQuota::initWithQuota(const Quota& quota) {
    std::shared_ptr<SimpleQuota> simple(new SimpleQuota());
    simple->Description = quota.Description();
    simple->Category = quota.Category();
    simple->Unit = quota.Unit();
    simple->Used = quota.Used();
    simple->Limit = quota.Limit();
    simple->Remaining = quota.Remaining();
    simple->sortIndex = quota.sortIndex();
    simple->allowanceType = quota.allowanceType();
    simple->chargedAmount = quota.chargedAmount();
    simple->topupLimit = quota.topupLimit();
    simple->expireDate = quota.ExpireDate();
    // Identifiers are kept as texts; an entry that has no text form is left out.
    for (const platform::Value* id : SafeValues::listOrOne(&quota.serviceIDs()))
        if (auto text = platform::values::textOf(*id)) simple->serviceIDs.push_back(*text);
    if (quota.serviceIDs().is_string()) simple->serviceIDs.push_back(quota.serviceIDs().get<std::string>());
    return simple;
}

namespace {

// Adds two amounts held as text, a missing one read as empty text: "1.5" and "2" give "3.500000".
std::string sum(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    float total = platform::text::floatValue(a.value_or("")) + platform::text::floatValue(b.value_or(""));
    return platform::text::formatFixed(total, 6);
}

}  // namespace

std::vector<std::shared_ptr<SimpleQuota>> QuotaManager::simpleQuotasFromQuotas(
    const std::vector<std::shared_ptr<Quota>>& quotas) {
    std::vector<std::shared_ptr<SimpleQuota>> result;
    for (const auto& quota : quotas) {
        // Null entries are skipped, since the copy below dereferences the quota.
        if (!quota) continue;
        auto next = SimpleQuota::initWithQuota(*quota);
        std::shared_ptr<SimpleQuota> match;
        for (auto& entry : result) {
            // A missing category or unit matches an empty one.
            if (entry->Category.value_or("") == next->Category.value_or("") &&
                entry->Unit.value_or("") == next->Unit.value_or("")) {
                // Shares the object held in `result`, so the changes below reach the returned
                // list.
                match = entry;
                break;
            }
        }
        // The first quota of a pair goes in unchanged: a lone limit of "5" stays "5", and only a
        // second one of "2" turns it into "7.000000".
        if (!match) {
            result.push_back(next);
            continue;
        }
        match->Limit = sum(match->Limit, next->Limit);
        match->Used = sum(match->Used, next->Used);
        match->Remaining = sum(match->Remaining, next->Remaining);
        match->chargedAmount = sum(match->chargedAmount, next->chargedAmount);
        match->serviceIDs.insert(match->serviceIDs.end(), next->serviceIDs.begin(), next->serviceIDs.end());
        // Set but not reset here, so one unlimited quota marks the whole entry, whatever the
        // order.
        if (next->allowanceType == std::optional<std::string>("UNLIMITED")) match->allowanceType = "UNLIMITED";
    }
    return result;
}
