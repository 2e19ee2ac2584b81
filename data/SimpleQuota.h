#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

class Quota;

// One quota as the quota lists show it: a copy of a stored Quota that QuotaManager may merge with others of
// the same category and unit (never written back to the store).
class SimpleQuota : public platform::Object {
public:
    static std::shared_ptr<SimpleQuota> initWithQuota(const Quota& quota);

    std::optional<std::string> Description;
    std::optional<std::string> Category;
    std::optional<std::string> Unit;
    std::optional<std::string> Used;
    std::optional<std::string> Limit;
    std::optional<std::string> Remaining;
    std::optional<std::int64_t> sortIndex;
    std::optional<std::string> allowanceType;
    std::optional<std::string> chargedAmount;
    std::optional<std::string> topupLimit;
    std::optional<std::string> expireDate;
    std::vector<std::string> serviceIDs;

private:
    SimpleQuota() = default;
};
