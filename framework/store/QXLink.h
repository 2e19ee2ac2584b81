#pragma once
#include <memory>
#include <optional>
#include <string>

#include "framework/store/QXBaseOrderedEntity.h"

class QXLocation;

// A framework content link: what a menu row, a support-hub row, a banner or a content page shows and opens.
// `type` is the content agent's key; `title` and `shortDescription_` are framework text keys.
class QXLink : public QXEntity<QXLink, QXBaseOrderedEntity> {
public:
    static constexpr const char* kEntityName = "QXLink";
    static constexpr const char* kLocationKey = "location";

    static std::shared_ptr<QXLink> create() { return std::shared_ptr<QXLink>(new QXLink); }

    std::optional<std::string> type() const { return stringValue("type"); }
    std::optional<std::string> title() const { return stringValue("title"); }
    std::optional<std::string> shortDescription_() const { return stringValue("shortDescription_"); }
    std::optional<std::string> iconUrl() const { return stringValue("iconUrl"); }
    std::optional<std::string> pageUrl() const { return stringValue("pageUrl"); }
    std::optional<std::string> newsUrl() const { return stringValue("newsUrl"); }
    std::optional<std::string> newsPictureUrl() const { return stringValue("newsPictureUrl"); }
    std::optional<std::string> newsDescription() const { return stringValue("newsDescription"); }
    std::optional<std::string> priority() const { return stringValue("priority"); }
    std::optional<std::string> excludeFromSubscriptions() const { return stringValue("excludeFromSubscriptions"); }
    std::shared_ptr<QXLocation> location() const;

protected:
    QXLink() = default;
};
