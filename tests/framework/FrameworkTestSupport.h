#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/PlatformTest.h"

namespace frameworktest {

// A main bundle (made from the resources folder `source`) in the test's data home holding the shipped framework bundle
// and Info.plist, and a settings file of the test's own (addresses at the test's sandbox server).
inline std::filesystem::path makeMainBundle(const std::filesystem::path& source, const std::filesystem::path& home,
                                            const platform::Value& settings,
                                            const std::string& applicationStrings = "") {
    auto folder = home / "Main.app";
    std::filesystem::create_directories(folder / "en.lproj");
    std::filesystem::create_directory_symlink(source / "QuarvoBundle.bundle", folder / "QuarvoBundle.bundle");
    std::filesystem::copy_file(source / "Info.plist", folder / "Info.plist");
    if (!settings.is_null()) platform::PropertyList::writeFile(folder / "QuarvoSettings.plist", settings);
    if (!applicationStrings.empty()) std::ofstream(folder / "en.lproj" / "Localizable.strings") << applicationStrings;
    platform::Bundle::setMainBundlePath(folder);
    return folder;
}

}  // namespace frameworktest
