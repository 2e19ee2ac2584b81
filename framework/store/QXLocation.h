#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/store/QXBaseOrderedEntity.h"

class QXLink;

// A framework content location: a side-menu section ("Start") or the support hub ("Support"), with its links.
class QXLocation : public QXEntity<QXLocation, QXBaseOrderedEntity> {
public:
    static constexpr const char* kEntityName = "QXLocation";
    static constexpr const char* kPageKey = "page";
    static constexpr const char* kPositionKey = "position";
    static constexpr const char* kTitleKey = "title";
    static constexpr const char* kLinksKey = "qxlink";
    // A location in this position always sorts first.
    static constexpr const char* kAppCenterPosition = "AppCenter";
    static constexpr std::int64_t kAppCenterOrderID = 4;

    static std::shared_ptr<QXLocation> create() { return std::shared_ptr<QXLocation>(new QXLocation); }

    std::optional<std::string> page() const { return stringValue(kPageKey); }
    void setPage(const std::string& page) { setValue(kPageKey, page); }
    std::optional<std::string> position() const { return stringValue(kPositionKey); }
    void setPosition(const std::string& position) { setValue(kPositionKey, position); }
    std::optional<std::string> title() const { return stringValue(kTitleKey); }
    void setTitle(const std::string& title) { setValue(kTitleKey, title); }
    // In insertion order.
    std::vector<std::shared_ptr<QXLink>> qxlink() const;

    // The locations' own counter.
    static std::int64_t incrementalValue();

    void willSave() override;

protected:
    QXLocation() = default;
    std::int64_t nextIncrementalValue() const override { return incrementalValue(); }
};
