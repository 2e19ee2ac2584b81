#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

class Location;

// One link of a content-file location.
class Link : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Link";
    static std::shared_ptr<Link> create();

    std::optional<std::string> Type() const { return stringValue("Type"); }
    void setType(std::optional<std::string> value) { record::setText(*this, "Type", std::move(value)); }
    std::optional<std::string> Priority() const { return stringValue("Priority"); }
    void setPriority(std::optional<std::string> value) { record::setText(*this, "Priority", std::move(value)); }
    std::optional<std::string> Title() const { return stringValue("Title"); }
    void setTitle(std::optional<std::string> value) { record::setText(*this, "Title", std::move(value)); }
    std::optional<std::string> ShortDescription() const { return stringValue("ShortDescription"); }
    void setShortDescription(std::optional<std::string> value) {
        record::setText(*this, "ShortDescription", std::move(value));
    }
    std::optional<std::string> PageURL() const { return stringValue("PageURL"); }
    void setPageURL(std::optional<std::string> value) { record::setText(*this, "PageURL", std::move(value)); }
    std::optional<std::string> ApplicationURL() const { return stringValue("ApplicationURL"); }
    void setApplicationURL(std::optional<std::string> value) {
        record::setText(*this, "ApplicationURL", std::move(value));
    }
    std::optional<std::string> AppstoreURL() const { return stringValue("AppstoreURL"); }
    void setAppstoreURL(std::optional<std::string> value) { record::setText(*this, "AppstoreURL", std::move(value)); }
    std::optional<std::string> NewsURL() const { return stringValue("NewsURL"); }
    void setNewsURL(std::optional<std::string> value) { record::setText(*this, "NewsURL", std::move(value)); }
    std::optional<std::string> NewsPictureUrl() const { return stringValue("NewsPictureUrl"); }
    void setNewsPictureUrl(std::optional<std::string> value) {
        record::setText(*this, "NewsPictureUrl", std::move(value));
    }
    std::optional<std::string> FeedURL() const { return stringValue("FeedURL"); }
    void setFeedURL(std::optional<std::string> value) { record::setText(*this, "FeedURL", std::move(value)); }
    std::optional<std::string> ServiceURL() const { return stringValue("ServiceURL"); }
    void setServiceURL(std::optional<std::string> value) { record::setText(*this, "ServiceURL", std::move(value)); }
    std::optional<std::string> IconURL() const { return stringValue("IconURL"); }
    void setIconURL(std::optional<std::string> value) { record::setText(*this, "IconURL", std::move(value)); }
    std::optional<std::string> NewsDescription() const { return stringValue("NewsDescription"); }
    void setNewsDescription(std::optional<std::string> value) {
        record::setText(*this, "NewsDescription", std::move(value));
    }
    std::optional<std::string> ExcludeFromSubscription() const { return stringValue("ExcludeFromSubscription"); }
    void setExcludeFromSubscription(std::optional<std::string> value) {
        record::setText(*this, "ExcludeFromSubscription", std::move(value));
    }
    std::optional<std::int64_t> NativeSortOrder() const { return integerValue("NativeSortOrder"); }
    void setNativeSortOrder(std::optional<std::int64_t> value) { record::setNumber(*this, "NativeSortOrder", value); }

    std::shared_ptr<Location> RelatedLocation() const;
    void setRelatedLocation(const std::shared_ptr<Location>& object);

    // The subtitle shown for the link: its own short description, or when it has none, the description of the
    // product a service link names (given by the service check). That one is kept on the object only: the
    // stored texts are the content file's, because they make the link's identity (linkHash) and so its read mark.
    std::string shownShortDescription() const;
    void setProductShortDescription(std::optional<std::string> text) { productShortDescription_ = std::move(text); }

protected:
    Link() = default;

    // Content file mapping
public:
    // Sets the fourteen attributes of a "link" entry (exact-case names); a missing entry clears its attribute.
    void mapLinkWithData(const platform::Value& data);

private:
    std::optional<std::string> productShortDescription_;  // not stored
};
