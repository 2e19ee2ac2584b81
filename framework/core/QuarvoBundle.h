#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"

// The framework's resource bundle "QuarvoBundle.bundle" inside the main bundle: its interface files, its
// strings table of "quarvo_" keys, its images (the newer look's in "Images~iOS7.bundle") and the embedded
// content file.
class QuarvoBundle {
public:
    static constexpr const char* kBundleName = "QuarvoBundle";
    static constexpr const char* kImagesBundleName = "Images~iOS7";
    static constexpr const char* kEmbeddedContentName = "EmbeddedContent";
    static constexpr const char* kEmbeddedContentType = "xml";

    // None when the main bundle has no framework bundle.
    static std::shared_ptr<platform::Bundle> quarvoBundle();
    // The newer look's image bundle, or the framework bundle itself in the older look.
    static std::shared_ptr<platform::Bundle> quarvoBundleForImages();
    // A framework text: the key looked up in the framework's default strings table with an empty fallback
    // (so a missing key answers the key itself).
    static std::string localizedString(const std::string& key);
};
