#pragma once
#include <memory>

#include "platform/store/ManagedObjectModel.h"

// The framework store's data model "QuarvoDataModel": content locations and links, the downloaded
// configuration and the network reports.
//
//   QXBaseEntity (abstract)         id_ (number), tag (any value, transient)
//   QXBaseOrderedEntity (abstract)  orderID (64-bit)
//   QXLocation                      page, position, title; qxlink (to-many QXLink, inverse location)
//   QXLink                          type, title, shortDescription_, iconUrl, pageUrl, newsUrl, newsPictureUrl,
//                                   newsDescription, priority, excludeFromSubscriptions; location (to-one)
//   QXConfiguration                 feedbackOptions, supportTitle1-4, supportNumberHome1-4,
//                                   supportNumberRoaming1-4, supportDescriptionShort1-4, supportDescriptionLong1-4
//   QXIssue                         the network report (see QXIssue.h)
//   QXHeldIssue                     report (JSON body), record (JSON of the QXIssue attributes), created (date):
//                                   a report waiting to be sent
//
// Deleting a location nullifies its links' back reference; the core clears both entities itself.
class QuarvoDataModel {
public:
    static constexpr const char* kModelName = "QuarvoDataModel";
    // A new model object (finalised on first use by a coordinator).
    static std::shared_ptr<platform::ManagedObjectModel> create();
};
