/*
 * Finds resource files, strings tables and Info.plist values in a folder, and keeps the shared
 * main bundle. Named files go through pathForResource, which tries paths laid in by hand, then the
 * folder itself, then the localisation folders that localizations() worked out. Tables and
 * Info.plist are read on first use and cached. The caches are guarded by mutex_, which is not
 * recursive, so a method must let go of it before calling another that locks it.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

#include "platform/foundation/Locale.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInfoPlist = "Info.plist";
constexpr const char* kInfoPlistTable = "InfoPlist";
constexpr const char* kBundleExtension = ".bundle";

// Guards mainPathOverride alone; the bundle itself sits in the slot below.
std::mutex mainPathMutex;
std::optional<fs::path> mainPathOverride;

// A function-local static is built on first use, so the slot is ready even for code running during
// static initialisation.
SharedInstance<Bundle>& mainBundleSlot() {
    static SharedInstance<Bundle> slot;
    return slot;
}

fs::path defaultMainBundlePath() {
    {
        std::lock_guard lock(mainPathMutex);
        if (mainPathOverride) return *mainPathOverride;
    }
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv(Bundle::kResourcesEnvironmentVariable); env && *env) return env;
#ifdef SELFSERVICE_RESOURCES_DIR
    return SELFSERVICE_RESOURCES_DIR;
#else
    return fs::current_path() / "resources";
#endif
}

bool isFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Bundle's constructor is protected and std::make_shared needs a public one, which this derived
// type supplies.
struct BundleMaker : Bundle {
    explicit BundleMaker(fs::path path) : Bundle(std::move(path)) {}
};

}  // namespace

Bundle::Bundle(fs::path path) : path_(std::move(path)) {}

std::shared_ptr<Bundle> Bundle::mainBundle() {
    return mainBundleSlot().get([] {
        static std::once_flag once;
        // The maker can run again after a reset, while the reset of the override is to be
        // registered once only.
        std::call_once(once, [] {
            SharedInstances::addReset([] {
                std::lock_guard lock(mainPathMutex);
                mainPathOverride.reset();
            });
        });
        return std::static_pointer_cast<Bundle>(std::make_shared<BundleMaker>(defaultMainBundlePath()));
    });
}

void Bundle::setMainBundlePath(const fs::path& path) {
    mainBundle();  // registers the resets before the override is set
    {
        std::lock_guard lock(mainPathMutex);
        // Made absolute so that a later change of working directory does not move the bundle.
        mainPathOverride = fs::absolute(path);
    }
    // Comes after the override is stored, so that the next bundle made takes the new path. Code
    // still holding the earlier shared_ptr keeps the earlier bundle.
    mainBundleSlot().reset();
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const fs::path& path) {
    std::error_code ec;
    // The error_code form turns a file system error into false, hence an absent bundle, instead of
    // an exception.
    if (!fs::is_directory(path, ec)) return nullptr;
    return std::make_shared<BundleMaker>(path);
}

std::shared_ptr<Bundle> Bundle::subBundle(const std::string& name) const {
    std::string folder = name;
    // 7 is the length of ".bundle". The size is tested first because size() - 7 is unsigned and
    // would wrap for a shorter name.
    if (folder.size() < 7 || folder.compare(folder.size() - 7, 7, kBundleExtension) != 0) folder += kBundleExtension;
    // Held from the search to the insertion, so two threads asking at once get the same object.
    std::lock_guard lock(mutex_);
    auto found = subBundles_.find(folder);
    if (found != subBundles_.end()) return found->second;
    auto bundle = bundleWithPath(path_ / folder);
    // A missing folder is not remembered, so one that appears later is found.
    if (bundle) subBundles_[folder] = bundle;
    return bundle;
}

std::vector<std::string> Bundle::localizationFolders() const { return localizations()->folders; }

std::shared_ptr<const Bundle::Localizations> Bundle::localizations() const {
    // The stamp is read before the languages: a change made meanwhile leaves an older stamp, read again next time.
    const auto defaults = UserDefaults::standard();
    const std::uint64_t stamp = defaults->changeStamp();
    const auto locale = Locale::current();
    {
        std::lock_guard lock(mutex_);
        if (localizations_ && localizations_->defaultsStamp == stamp && localizations_->locale == locale.identifier())
            return localizations_;
    }
    // Built without the lock, because developmentRegion() below takes mutex_ through
    // infoDictionary().
    auto made = std::make_shared<Localizations>();
    made->defaultsStamp = stamp;
    made->locale = locale.identifier();
    auto& folders = made->folders;
    // Skips empty and repeated languages; a repeated one keeps its first, higher place.
    auto add = [&](const std::string& language) {
        if (language.empty()) return;
        auto folder = language + ".lproj";
        for (const auto& f : folders)
            if (f == folder) return;
        folders.push_back(folder);
    };
    // The preferred languages the application chose ("AppleLanguages"), then the device's.
    if (auto languages = defaults->stringArrayForKey(kPreferredLanguagesKey)) {
        for (const auto& language : *languages) {
            add(language);
            // "da-DK" gives "da-DK.lproj" and then "da.lproj". A plain "da" has no separator, so
            // the whole string comes back and add drops it as a repeat.
            add(language.substr(0, language.find_first_of("-_")));
        }
    }
    add(locale.identifier());
    add(locale.languageCode());
    add(developmentRegion());
    add("Base");

    for (const auto& folder : folders) {
        // Unset means not looked up yet, which differs from a known false.
        std::optional<bool> present;
        {
            std::lock_guard lock(mutex_);
            if (auto known = folderPresent_.find(folder); known != folderPresent_.end()) present = known->second;
        }
        if (!present) {
            std::error_code ec;
            present = fs::is_directory(path_ / folder, ec);
            std::lock_guard lock(mutex_);
            folderPresent_.emplace(folder, *present);
        }
        if (*present) made->present.push_back(path_ / folder);
    }
    std::lock_guard lock(mutex_);
    // Replaces the pointer and leaves the earlier object alone, so a caller still walking the
    // older lists is not disturbed.
    localizations_ = made;
    return made;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string file = name;
    if (!type.empty()) file += (type[0] == '.' ? "" : ".") + type;
    {
        std::lock_guard lock(mutex_);
        // A path laid in wins over the bundle's own files and is answered without looking at the
        // disk.
        if (auto laid = resourcePaths_.find(file); laid != resourcePaths_.end()) return laid->second;
    }
    if (isFile(path_ / file)) return path_ / file;
    for (const auto& folder : localizations()->present) {
        auto candidate = folder / file;
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

void Bundle::setResourcePath(const std::string& name, const std::string& type, fs::path path) {
    std::string file = name;
    // Must build the key exactly as pathForResource does, or the entry is not found. Lay a strings
    // table in before its first use, since stringsTable keeps what it has read. Info.plist is read
    // straight from the folder and does not consult this map.
    if (!type.empty()) file += (type[0] == '.' ? "" : ".") + type;
    std::lock_guard lock(mutex_);
    resourcePaths_[file] = std::move(path);
}

std::optional<fs::path> Bundle::pathForImageNamed(const std::string& name, double scale, double screenHeight) const {
    if (name.empty()) return std::nullopt;
    std::string base = name;
    // "icon.png" becomes "icon", so the scale suffix can go before the extension. The name ".png"
    // alone is left whole.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    std::vector<std::string> candidates;
    if (scale >= 2 && screenHeight == 568) candidates.push_back(base + "-568h@2x.png");
    if (scale >= 2) candidates.push_back(base + "@2x.png");
    candidates.push_back(base + ".png");
    // Serves other formats: "photo.jpg" at scale 1 tries "photo.jpg.png" and then "photo.jpg".
    candidates.push_back(name);
    for (const auto& candidate : candidates) {
        if (auto path = pathForResource(candidate, "")) return path;
    }
    return std::nullopt;
}

const StringsTable::Entries& Bundle::stringsTable(const std::string& table) const {
    const std::string name = table.empty() ? kDefaultTable : table;
    {
        std::lock_guard lock(mutex_);
        if (auto found = tables_.find(name); found != tables_.end()) return found->second;
    }
    // Stays empty when the file is missing, which is not logged, or cannot be parsed, which is.
    // The empty table is cached too, so later calls neither read nor log again.
    StringsTable::Entries entries;
    if (auto path = pathForResource(name, "strings")) {
        std::string error;
        auto bytes = readFile(*path);
        auto parsed = bytes ? StringsTable::parse(*bytes, &error) : std::nullopt;
        if (parsed) entries = std::move(*parsed);
        else
            Log::error("Bundle: strings table " + path->string() + " is malformed: " + (bytes ? error : "unreadable"));
    }
    std::lock_guard lock(mutex_);
    // The reference outlives the lock because std::map does not move its elements and no entry is
    // erased or changed afterwards.
    return tables_.emplace(name, std::move(entries)).first->second;  // a table read meanwhile is kept
}

std::string Bundle::localizedString(const std::string& key, const std::string& value, const std::string& table) const {
    const auto& entries = stringsTable(table);
    // An entry whose text is empty still counts as found and is returned as it is.
    if (auto it = entries.find(key); it != entries.end()) return it->second;
    return value.empty() ? key : value;
}

const Value& Bundle::infoDictionary() const {
    // Held during the read, so the file is loaded once. info_ is not changed after that, which
    // lets callers use the reference without the lock.
    std::lock_guard lock(mutex_);
    if (!info_) {
        auto result = PropertyList::readDictionary(path_ / kInfoPlist);
        if (!result && result.error != PropertyList::Error::Missing)
            Log::error("Bundle: Info.plist is " + PropertyList::describe(result.error));
        info_ = result.value ? std::move(*result.value) : Value::object();
    }
    return *info_;
}

Value Bundle::localizedInfoDictionary() const {
    // A copy, so the localised texts do not reach the cached dictionary.
    Value info = infoDictionary();
    for (const auto& [key, text] : stringsTable(kInfoPlistTable)) info[key] = text;
    return info;
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto text = values::string(localizedInfoDictionary(), key)) return text;
    return std::nullopt;
}

std::string Bundle::identifier() const { return values::string(infoDictionary(), kIdentifierKey).value_or(""); }

std::string Bundle::displayName() const {
    // A localised name that is empty or missing falls back to the plain information dictionary's.
    if (auto name = values::string(localizedInfoDictionary(), kDisplayNameKey); name && !name->empty()) return *name;
    if (auto name = values::string(infoDictionary(), kDisplayNameKey); name && !name->empty()) return *name;
    return values::string(infoDictionary(), kNameKey).value_or("");
}

std::string Bundle::shortVersion() const { return values::string(infoDictionary(), kShortVersionKey).value_or(""); }
std::string Bundle::version() const { return values::string(infoDictionary(), kVersionKey).value_or(""); }

// Must read the plain dictionary: the localised one needs stringsTable, which needs
// localizations(), which calls this method, and the calls would not end.
std::string Bundle::developmentRegion() const {
    auto region = values::string(infoDictionary(), kDevelopmentRegionKey).value_or("");
    return region.empty() ? "en" : region;
}

std::string localizedString(const std::string& key, const std::string& value, const std::string& table) {
    // Asks for the main bundle on each call, so it follows setMainBundlePath.
    return Bundle::mainBundle()->localizedString(key, value, table);
}

}  // namespace platform
