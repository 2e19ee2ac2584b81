/*
 * Builds the store's schema in code: the entities, their attributes and relationships, and for the
 * typed ones the factory that makes the C++ object. The entity classes read their values by these
 * same attribute names, so a name changed here must change there too. Parents are added before the
 * entities that name them, and the two abstract ones pass id_, tag and orderID down to locations
 * and links, while configurations get only id_ and tag.
 */
#include "framework/store/QuarvoDataModel.h"

#include <string>

#include "framework/store/QXConfiguration.h"
#include "framework/store/QXIssue.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"

using platform::AttributeType;

namespace {

void addStrings(platform::EntityDescription& entity, std::initializer_list<const char*> names) {
    for (auto name : names) entity.addAttribute(name, AttributeType::String);
}

// Numbers the names from 1 to 4, the range QXConfiguration::numbered lets through: "supportTitle"
// gives supportTitle1 to supportTitle4. Raising kSupportLineCount alone would let reads ask for
// attributes the model lacks.
void addNumberedStrings(platform::EntityDescription& entity, const std::string& stem) {
    for (int i = 1; i <= 4; ++i) entity.addAttribute(stem + std::to_string(i), AttributeType::String);
}

}  // namespace

std::shared_ptr<platform::ManagedObjectModel> QuarvoDataModel::create() {
    auto model = platform::ManagedObjectModel::create(kModelName);

    model->addEntity(QXBaseEntity::kEntityName)
        .setAbstract(true)
        .addAttribute(QXBaseEntity::kIdKey, AttributeType::Double)
        .addAttribute(QXBaseEntity::kTagKey, AttributeType::Transformable, {.transient = true});

    model->addEntity(QXBaseOrderedEntity::kEntityName, QXBaseEntity::kEntityName)
        .setAbstract(true)
        .addAttribute(QXBaseOrderedEntity::kOrderIDKey, AttributeType::Integer64);

    auto& location = model->addEntity(QXLocation::kEntityName, QXBaseOrderedEntity::kEntityName);
    addStrings(location, {QXLocation::kPageKey, QXLocation::kPositionKey, QXLocation::kTitleKey});
    // The target and its inverse are given by name, so QXLink can be added afterwards. This end
    // and the "location" end on QXLink must go on naming each other.
    location.addToMany(QXLocation::kLinksKey, QXLink::kEntityName, QXLink::kLocationKey).setFactory([] {
        return QXLocation::create();
    });

    auto& link = model->addEntity(QXLink::kEntityName, QXBaseOrderedEntity::kEntityName);
    addStrings(link, {"type", "title", "shortDescription_", "iconUrl", "pageUrl", "newsUrl", "newsPictureUrl",
                      "newsDescription", "priority", "excludeFromSubscriptions"});
    link.addToOne(QXLink::kLocationKey, QXLocation::kEntityName, QXLocation::kLinksKey).setFactory([] {
        return QXLink::create();
    });

    auto& configuration = model->addEntity(QXConfiguration::kEntityName, QXBaseEntity::kEntityName);
    configuration.addAttribute("feedbackOptions", AttributeType::String);
    for (auto stem : {"supportTitle", "supportNumberHome", "supportNumberRoaming", "supportDescriptionShort",
                      "supportDescriptionLong"})
        addNumberedStrings(configuration, stem);
    // The constructor is protected, so the factory goes through the static create().
    configuration.setFactory([] { return QXConfiguration::create(); });

    // Has no parent entity, just as the class derives straight from platform::ManagedObject, so
    // reports carry no id_, tag or orderID.
    auto& issue = model->addEntity(QXIssue::kEntityName);
    addStrings(issue, {"issue_type", "context"});
    issue.addAttribute("time", AttributeType::Date);
    addStrings(issue, {"comments", "group", "phone", "company"});
    issue.addAttribute("download_speed_kbps", AttributeType::Double)
        .addAttribute("upload_speed_kbps", AttributeType::Double);
    addStrings(issue, {"app_id", "app_name"});
    issue.addAttribute("network_available", AttributeType::Integer16)
        .addAttribute("latitude", AttributeType::Double)
        .addAttribute("longitude", AttributeType::Double);
    addStrings(issue, {"address_line_1", "locality", "address_line_2", "address_line_3", "address_line_4",
                       "address_line_5", "address_line_6", "country_name", "identifier", "imei", "mcc", "mobile_os",
                       "mobile_os_version", "operator", "phone_type", "cell_id", "network_type"});
    // Set once the user has chosen the report's place: the overview's own position no longer replaces it.
    issue.addAttribute("placeChosen", AttributeType::Boolean, {.transient = true});
    issue.setFactory([] { return QXIssue::create(); });

    // A report accepted for later sending, kept until the back end accepts it: the report body as it was
    // built at submission and the record's attributes, from which the history record is made on acceptance.
    model->addEntity("QXHeldIssue")
        .addAttribute("report", AttributeType::String)
        .addAttribute("record", AttributeType::String)
        .addAttribute("created", AttributeType::Date);

    // QXIssue and QXHeldIssue are also listed in kDeviceEntityNames, whose records are kept when a
    // damaged store is replaced; renaming either one here means changing that list too.
    return model;
}
