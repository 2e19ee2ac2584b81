/*
 * Implements the creation of the record and its three subscription links, each a getter and setter
 * pair over one relation name.
 */
#include "data/Info.h"

#include "data/Subscription.h"

std::shared_ptr<Info> Info::create() { return std::shared_ptr<Info>(new Info()); }

std::shared_ptr<Subscription> Info::UserRelatedSubscription() const {
    return toOne<Subscription>("UserRelatedSubscription");
}
void Info::setUserRelatedSubscription(const std::shared_ptr<Subscription>& object) {
    setToOne("UserRelatedSubscription", object);
}

std::shared_ptr<Subscription> Info::LegalResponsibleRelatedSubscription() const {
    return toOne<Subscription>("LegalResponsibleRelatedSubscription");
}
void Info::setLegalResponsibleRelatedSubscription(const std::shared_ptr<Subscription>& object) {
    setToOne("LegalResponsibleRelatedSubscription", object);
}

std::shared_ptr<Subscription> Info::InvoiceReciverRelatedSubscription() const {
    // The spelling of this name is part of the lookup: changing it in the getter alone would make
    // it read another relation than the setter below writes.
    return toOne<Subscription>("InvoiceReciverRelatedSubscription");
}
void Info::setInvoiceReciverRelatedSubscription(const std::shared_ptr<Subscription>& object) {
    setToOne("InvoiceReciverRelatedSubscription", object);
}
