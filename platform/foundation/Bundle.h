#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/Value.h"

namespace platform {

// A folder of resources. The main bundle is the application's resources/ folder; a sub-bundle is a folder
// ending ".bundle" inside it, with its own resources, Info.plist and strings tables.
//
// Localised resources live in "<language>.lproj" folders. A lookup tries the bundle's folder itself, then
// the localisation folders in order: the languages of the user default "AppleLanguages", the device language
// (Locale), the development region of Info.plist ("en" when it names none), then "Base".
class Bundle : public Object {
public:
    static constexpr const char* kResourcesEnvironmentVariable = "SELFSERVICE_RESOURCES";
    static constexpr const char* kDefaultTable = "Localizable";
    // User default: the application's preferred localisations, a list of language codes.
    static constexpr const char* kPreferredLanguagesKey = "AppleLanguages";

    // Info.plist keys.
    static constexpr const char* kDisplayNameKey = "CFBundleDisplayName";
    static constexpr const char* kNameKey = "CFBundleName";
    static constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* kVersionKey = "CFBundleVersion";
    static constexpr const char* kIdentifierKey = "CFBundleIdentifier";
    static constexpr const char* kDevelopmentRegionKey = "CFBundleDevelopmentRegion";

    // The resources/ folder: setMainBundlePath, else $SELFSERVICE_RESOURCES, else the source tree's
    // resources folder known at build time. Reset with the other shared instances.
    static std::shared_ptr<Bundle> mainBundle();
    static void setMainBundlePath(const std::filesystem::path& path);
    // Absent when `path` is not a folder.
    static std::shared_ptr<Bundle> bundleWithPath(const std::filesystem::path& path);

    // "QuarvoBundle" (or "QuarvoBundle.bundle") -> <bundle>/QuarvoBundle.bundle; absent when missing.
    // The same object is answered on every call.
    std::shared_ptr<Bundle> subBundle(const std::string& name) const;

    const std::filesystem::path& bundlePath() const { return path_; }

    // "<name>.<type>" (type may be empty when the name carries its extension, and may start with a dot),
    // in the folder or a localisation folder; absent when missing.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type) const;
    // Serves `path` as the resource "<name>.<type>" of this bundle from now on (the executable lays the
    // chosen brand's list in as "brand.plist" this way).
    void setResourcePath(const std::string& name, const std::string& type, std::filesystem::path path);
    // The image file for `name`: "name-568h@2x.png" (screen height 568 at scale 2), "name@2x.png" (scale 2),
    // "name.png", then `name` as given; absent when none exists.
    std::optional<std::filesystem::path> pathForImageNamed(const std::string& name, double scale = 1.0,
                                                           double screenHeight = 0) const;

    // The table's text for `key`; else `value` when it is not empty; else the key itself.
    std::string localizedString(const std::string& key, const std::string& value = "",
                                const std::string& table = kDefaultTable) const;
    // The table's entries ("Localizable" when `table` is empty); empty when the table is missing or malformed
    // (a malformed table is logged once).
    const StringsTable::Entries& stringsTable(const std::string& table = kDefaultTable) const;

    // Info.plist as a dictionary (empty when missing or malformed).
    const Value& infoDictionary() const;
    // Info.plist with the texts of InfoPlist.strings laid over it.
    Value localizedInfoDictionary() const;
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;
    std::string identifier() const;
    std::string displayName() const;  // localised display name, else the plain one, else the bundle name
    std::string shortVersion() const;
    std::string version() const;
    std::string developmentRegion() const;  // "en" when Info.plist names none

    // Localisation folders tried after the bundle's own folder, in order ("da.lproj", "en.lproj", "Base.lproj").
    // Made again only when the preferred languages or the device's locale change; which of them the bundle has
    // is looked up once per folder (a bundle's folders are taken to stay as they are while it is in use; its
    // files are looked up on every call).
    std::vector<std::string> localizationFolders() const;

protected:
    explicit Bundle(std::filesystem::path path);

private:
    // The localisation folders for the languages they were made for: the user defaults' stamp and the locale.
    struct Localizations {
        std::uint64_t defaultsStamp = 0;
        std::string locale;
        std::vector<std::string> folders;
        std::vector<std::filesystem::path> present;  // those of `folders` the bundle has, as paths
    };
    // The current localisations, made again when the languages changed.
    std::shared_ptr<const Localizations> localizations() const;

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable std::optional<Value> info_;
    mutable std::map<std::string, StringsTable::Entries> tables_;
    mutable std::map<std::string, std::shared_ptr<Bundle>> subBundles_;
    std::map<std::string, std::filesystem::path> resourcePaths_;  // file name -> path laid in
    mutable std::shared_ptr<const Localizations> localizations_;
    mutable std::map<std::string, bool> folderPresent_;  // localisation folder name -> whether the bundle has it
};

// The main bundle's localizedString.
std::string localizedString(const std::string& key, const std::string& value = "",
                            const std::string& table = Bundle::kDefaultTable);

}  // namespace platform
