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
    void setType(const std::optional<std::string>& value) { record::setText(*this, "Type", value); }
    std::optional<std::string> Priority() const { return stringValue("Priority"); }
    void setPriority(const std::optional<std::string>& value) { record::setText(*this, "Priority", value); }
    std::optional<std::string> Title() const { return stringValue("Title"); }
    void setTitle(const std::optional<std::string>& value) { record::setText(*this, "Title", value); }
    std::optional<std::string> ShortDescription() const { return stringValue("ShortDescription"); }
    void setShortDescription(const std::optional<std::string>& value) {
        record::setText(*this, "ShortDescription", value);
    }
    std::optional<std::string> PageURL() const { return stringValue("PageURL"); }
    void setPageURL(const std::optional<std::string>& value) { record::setText(*this, "PageURL", value); }
    std::optional<std::string> ApplicationURL() const { return stringValue("ApplicationURL"); }
    void setApplicationURL(const std::optional<std::string>& value) { record::setText(*this, "ApplicationURL", value); }
    std::optional<std::string> AppstoreURL() const { return stringValue("AppstoreURL"); }
    void setAppstoreURL(const std::optional<std::string>& value) { record::setText(*this, "AppstoreURL", value); }
    std::optional<std::string> NewsURL() const { return stringValue("NewsURL"); }
    void setNewsURL(const std::optional<std::string>& value) { record::setText(*this, "NewsURL", value); }
    std::optional<std::string> NewsPictureUrl() const { return stringValue("NewsPictureUrl"); }
    void setNewsPictureUrl(const std::optional<std::string>& value) { record::setText(*this, "NewsPictureUrl", value); }
    std::optional<std::string> FeedURL() const { return stringValue("FeedURL"); }
    void setFeedURL(const std::optional<std::string>& value) { record::setText(*this, "FeedURL", value); }
    std::optional<std::string> ServiceURL() const { return stringValue("ServiceURL"); }
    void setServiceURL(const std::optional<std::string>& value) { record::setText(*this, "ServiceURL", value); }
    std::optional<std::string> IconURL() const { return stringValue("IconURL"); }
    void setIconURL(const std::optional<std::string>& value) { record::setText(*this, "IconURL", value); }
    std::optional<std::string> NewsDescription() const { return stringValue("NewsDescription"); }
    void setNewsDescription(const std::optional<std::string>& value) {
        record::setText(*this, "NewsDescription", value);
    }
    std::optional<std::string> ExcludeFromSubscription() const { return stringValue("ExcludeFromSubscription"); }
    void setExcludeFromSubscription(const std::optional<std::string>& value) {
        record::setText(*this, "ExcludeFromSubscription", value);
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
