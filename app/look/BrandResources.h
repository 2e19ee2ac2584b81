#pragma once
#include <filesystem>

#include "platform/foundation/Bundle.h"

// A brand's own pictures. One build serves one brand: besides its property list, the brand's folder
// (resources/brands/<folder>/) may hold files under the same relative paths as the main bundle's, such as
// "app_top_bar.png" or "QuarvoBundle.bundle/Images~iOS7.bundle/navbar_header.png"; each stands in for the
// shared file of that path, in the main bundle and in the sub-bundles the path runs through, so a lookup by
// the main bundle's path and one inside the framework's bundle find the same file.
class BrandResources {
public:
    static constexpr const char* kPropertyListName = "brand.plist";

    // Lays every regular file of `brandFolder` but its property list over `bundle`; answers how many.
    // Paths that leave the folder (links pointing out of it) are skipped.
    static int layIn(platform::Bundle& bundle, const std::filesystem::path& brandFolder);
};
