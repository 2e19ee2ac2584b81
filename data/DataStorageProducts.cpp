// DataStorage: product changes, support tickets and usage graph data.
#include "data/DataLayerHost.h"
#include "data/DataPoint.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/GraphDataGroup.h"
#include "data/Localized.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/Subscription.h"
#include "platform/store/ManagedObjectContext.h"

using platform::Value;

namespace {

// The text of a failed product change. 403 is the back end refusing this change for this number (the session
// itself is fine, or it would answer 401): an ordinary failure for the receiver, not a wrong password.
std::string productChangeFailureText(long status) {
    if (status == 403) return localized(DataStorage::kProductChangeRefusedKey);
    return SSErrorClassifier::errorStringFromCode(status);
}

// Every load makes a new group; the earlier ones of the same number, graph and unit go with their points, so that
// opening a quota's details again and again does not grow the store.
void removeGraphDataGroupsLike(platform::ManagedObjectContext& context, const GraphDataGroup& group,
                               const Subscription& subscription) {
    for (auto& old : subscription.graphDataGroups()) {
        if (!old || old.get() == &group || old->msisdn() != group.msisdn() || old->name() != group.name() ||
            old->unit() != group.unit())
            continue;
        for (auto& point : old->dataPoints()) context.deleteObject(point);
        context.deleteObject(old);
    }
}

}  // namespace

void DataStorage::updateProduct(const std::string& productID, bool active,
                                const std::shared_ptr<Subscription>& subscription) {
    if (!session_.auth || !RequestFactory::internetConnectionStatus()) {
        callReceiver(Value{{"errorMessage", localized("CONNECTION_CHECK")}}, ReceiverCall::Failure);
        return;
    }
    const std::string msisdn = subscription ? subscription->msisdn().value_or("") : "";
    if (msisdn.empty()) {
        callReceiver(Value{{"errorMessage", localized(SSErrorClassifier::kInvalidData)}}, ReceiverCall::Failure);
        return;
    }
    DataLayerHost::current()->showWaitViewWithText(localized("UPDATE_WAIT"));
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    RequestFactory::shared()->updateProductsWithID(
        productID, active, msisdn,
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            DataLayerHost::current()->hideWaitView();
            self->callReceiver(reply, ReceiverCall::Reply);
        },
        [weak, msisdn, ticketsAtSend = ticketsReceived_](long status, const platform::HttpError&) {
            if (auto self = weak.lock())
                self->didFailWithError(productChangeFailureText(status), msisdn, false, kProductUpdateRequest,
                                       ticketsAtSend);
        });
}

void DataStorage::sendSupportTicket(const std::string& ticket) {
    DataLayerHost::current()->showWaitViewWithText(localized("SEND_WAIT"));
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    RequestFactory::shared()->sendSupportTicket(
        ticket,
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            DataLayerHost::current()->hideWaitView();
            self->callReceiver(reply, ReceiverCall::Reply);
        },
        [weak](long status, const platform::HttpError&) {
            // The ticket goes without a session: a 401 or 403 on it refuses the ticket and says nothing about
            // anyone's session, so it is reported like any other failure and no running load is stopped.
            const std::string text = status == 401 || status == 403 ? localized(kRequestRefusedKey)
                                                                    : SSErrorClassifier::errorStringFromCode(status);
            if (auto self = weak.lock()) self->didFailWithError(text, std::nullopt, false, kSupportTicketRequest);
        });
}

void DataStorage::loadGraphDataWithMSISDN(const std::string& msisdn, const std::vector<std::string>& serviceIDs,
                                          const std::string& unit, GraphDataLoaded sucess) {
    std::weak_ptr<DataStorage> weak = weakSelf<DataStorage>();
    RequestFactory::shared()->getGraphDataWithMSISDN(
        msisdn, serviceIDs, unit,
        [weak, msisdn, sucess = std::move(sucess)](const Value& reply) {
            auto self = weak.lock();
            if (!self || !reply.is_object() || reply.empty()) return;
            auto group = self->managedObjectContext()->insertNewObject<GraphDataGroup>(GraphDataGroup::kEntityName);
            self->scheduleSave();
            group->mapGraphDataGroupWithData(reply);
            group->setMsisdn(msisdn);
            if (auto subscription = EntitiesAggregator::shared()->subscriptionWithMSISDN(msisdn)) {
                removeGraphDataGroupsLike(*self->managedObjectContext(), *group, *subscription);
                subscription->addGraphDataGroupsObject(group);
            }
            if (sucess) sucess(group);
        },
        [](long, const platform::HttpError&) {});
}
