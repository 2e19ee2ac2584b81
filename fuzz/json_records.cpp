// JSON replies: the reader with its nesting limit, then every record mapping over the value and over each of its
// members (replies hold their records one level down), and the value written back.
#include <cstdlib>

#include "data/Balance.h"
#include "data/BalanceDetail.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/GraphDataGroup.h"
#include "data/Invoice.h"
#include "data/Payment.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Quota.h"
#include "data/Subscription.h"
#include "data/User.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/JSON.h"
#include "platform/store/ManagedObjectContext.h"

using platform::Value;

namespace {

void mapEveryRecord(platform::ManagedObjectContext& context, const Value& record) {
    context.insertNewObject<Subscription>(Subscription::kEntityName)->mapSubscriptionWithData(record);
    context.insertNewObject<User>(User::kEntityName)->mapUserWithData(record);
    context.insertNewObject<Balance>(Balance::kEntityName)->mapBalanceWithData(record);
    context.insertNewObject<BalanceDetail>(BalanceDetail::kEntityName)->mapBalanceDetailWithData(record);
    auto product = context.insertNewObject<Product>(Product::kEntityName);
    product->mapProductFormAPIWithData(record);
    product->mapQuotasWithData(record);
    context.insertNewObject<ProductQuota>(ProductQuota::kEntityName)->mapQuotaForProduct(record);
    context.insertNewObject<Quota>(Quota::kEntityName)->mapQuotaWithData(record);
    context.insertNewObject<Invoice>(Invoice::kEntityName)->mapInvoiceWithData(record);
    context.insertNewObject<Payment>(Payment::kEntityName)->mapPaymentWithData(record);
    context.insertNewObject<DataPoint>(DataPoint::kEntityName)->mapDataPointWithData(record);
    context.insertNewObject<GraphDataGroup>(GraphDataGroup::kEntityName)->mapGraphDataGroupWithData(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    const std::string_view text = fuzzsupport::text(data, size);
    platform::JSONRefusal refusal = platform::JSONRefusal::None;
    std::size_t objects = 0;
    Value value = platform::parseJSON(text, nullptr, &refusal, &objects);
    // What is read (unless refused by its depth or size) is what the library's own reader reads.
    if (refusal == platform::JSONRefusal::None || refusal == platform::JSONRefusal::NotJSON) {
        Value reference = Value::parse(text, nullptr, false);
        if (!platform::sameJSONValue(value, reference) || objects != platform::jsonObjectCount(reference)) std::abort();
    }
    if (value.is_discarded()) return 0;
    (void)value.dump();
    Value copy = value;

    // The store is opened once, as the program's launch opens it.
    static const bool opened = DataStorage::openSharedInstance(nullptr).has_value();
    if (!opened) std::abort();
    auto context = DataStorage::sharedInstance()->managedObjectContext();
    mapEveryRecord(*context, copy);
    if (copy.is_structured())
        for (const auto& member : copy) mapEveryRecord(*context, member);
    context->rollback();
    return 0;
}
