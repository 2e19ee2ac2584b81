/*
 * Looks up the framework's bundle, images and texts through the main bundle, keeping no copy here.
 */
#include "framework/core/QuarvoBundle.h"

#include "framework/core/QXLook.h"

std::shared_ptr<platform::Bundle> QuarvoBundle::quarvoBundle() {
    return platform::Bundle::mainBundle()->subBundle(kBundleName);
}

std::shared_ptr<platform::Bundle> QuarvoBundle::quarvoBundleForImages() {
    auto bundle = quarvoBundle();
    // A missing bundle goes back as null before the look is asked.
    if (!bundle || !QXLook::usesNewerLook()) return bundle;
    return bundle->subBundle(kImagesBundleName);
}

std::string QuarvoBundle::localizedString(const std::string& key) {
    auto bundle = quarvoBundle();
    return bundle ? bundle->localizedString(key, "") : key;
}
