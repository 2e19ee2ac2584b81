#pragma once
#include <memory>
#include <vector>

class Quota;
class SimpleQuota;

// Merges quotas for display.
class QuotaManager {
public:
    // One entry per (category, unit) pair, in the order of each pair's first quota. Merged entries hold the sums
    // of Limit, Used, Remaining and chargedAmount (single precision, written "%f"), both lists of service
    // identifiers, and "UNLIMITED" when any merged quota is; the first quota's other values stay.
    static std::vector<std::shared_ptr<SimpleQuota>> simpleQuotasFromQuotas(
        const std::vector<std::shared_ptr<Quota>>& quotas);
};
