/*
 * Holds the data of one tab-bar entry as plain values with getters and setters. The setters just
 * store: none of them tells a bar that something changed. Title attributes are kept per state and
 * looked up by the same number they were stored under.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TextAttributes.h"

namespace platform {

// A controller's tab-bar entry: title, images and a badge value. Appearance settings for this class apply
// when an item is created.
class TabBarItem : public Object {
public:
    // Use this to make items: it is the step that applies the appearance settings, which
    // constructing an item directly leaves out.
    static std::shared_ptr<TabBarItem> create(const std::string& title = "", std::shared_ptr<Image> image = nullptr,
                                              int tag = 0);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    std::shared_ptr<Image> selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::shared_ptr<Image> image) { selectedImage_ = std::move(image); }
    // None: no badge.
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    // An empty string still counts as a badge value; pass nullopt to remove the badge.
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Replaces the whole set stored for that state; nothing is merged with the earlier one.
    void setTitleTextAttributes(TextAttributes attributes, unsigned state) {
        attributes_[state] = std::move(attributes);
    }
    std::optional<TextAttributes> titleTextAttributesForState(unsigned state) const;

private:
    std::string title_;
    std::shared_ptr<Image> image_, selectedImage_;
    std::optional<std::string> badgeValue_;
    int tag_ = 0;
    bool enabled_ = true;
    std::map<unsigned, TextAttributes> attributes_;
};

}  // namespace platform
