/*
 * Gives typed access to one stored location. The class has no data members of its own: texts and
 * relationships are kept by the managed object under string names, which getters and setters pass
 * on. The compiler does not check these names, so a getter and its setter must spell them alike.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/RecordValues.h"
#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"

// Forward declarations are enough for the pointers in the signatures below; the .cpp includes the
// full types.
class AppData;
class Link;

// One location (page and position) of the content file.
class Location : public platform::ManagedObject {
public:
    static constexpr const char* kEntityName = "Location";
    static std::shared_ptr<Location> create();

    std::optional<std::string> Page() const { return stringValue("Page"); }
    // The text is taken by value and moved on, so a caller's temporary is not copied here.
    void setPage(std::optional<std::string> value) { record::setText(*this, "Page", std::move(value)); }
    std::optional<std::string> Position() const { return stringValue("Position"); }
    void setPosition(std::optional<std::string> value) { record::setText(*this, "Position", std::move(value)); }
    std::optional<std::string> Title() const { return stringValue("Title"); }
    void setTitle(std::optional<std::string> value) { record::setText(*this, "Title", std::move(value)); }

    std::vector<std::shared_ptr<Link>> Links() const;
    void addLinksObject(const std::shared_ptr<Link>& object);
    void removeLinksObject(const std::shared_ptr<Link>& object);
    void addLinks(const std::vector<std::shared_ptr<Link>>& objects);
    void removeLinks(const std::vector<std::shared_ptr<Link>>& objects);
    std::shared_ptr<AppData> RelatedAppData() const;
    void setRelatedAppData(const std::shared_ptr<AppData>& object);

protected:
    Location() = default;
};
