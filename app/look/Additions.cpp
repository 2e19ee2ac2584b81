/*
 * Chooses image files to suit the device's screen and makes images stretchable with equal caps on
 * opposite edges.
 */
#include "app/look/Additions.h"

#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace {

// A device that does not call itself a tablet counts as a phone.
bool isPhone() { return platform::Device::currentDevice()->model().find("Tablet") == std::string::npos; }

// The search resumes behind the inserted text. The replacement may contain the searched text, as
// below, and would otherwise be found again without end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string Additions::tallScreenVariantName(const std::string& name) {
    const std::string extension = std::filesystem::path(name).extension().string();  // ".png" or ""
    // Covers a name without an extension and one ending in a bare dot.
    if (extension.size() <= 1) return name + kTallScreenSuffix;
    std::string variant = name;
    replaceAll(variant, extension, std::string(kTallScreenSuffix) + extension);
    return variant;
}

std::shared_ptr<platform::Image> Additions::imageNamedForDevice(const std::string& name) {
    auto screen = platform::Screen::mainScreen();
    auto bundle = platform::Bundle::mainBundle();
    // Only a phone whose screen is 568 high at scale 2 tries the variant; if its file is missing
    // or does not load, the plain name is used.
    if (isPhone() && screen->bounds().height() == 568 && screen->scale() == 2) {
        const std::string variant = tallScreenVariantName(name);
        const bool hasExtension = std::filesystem::path(name).has_extension();
        if (auto path = bundle->pathForResource(variant, hasExtension ? "" : "png"))
            if (auto image = platform::Image::fromBundleFile(*path)) return image->withScale(2);
    }
    return platform::Image::named(name, screen->scale(), 0);
}

std::shared_ptr<platform::Image> Additions::resizableImagePortableWithCapSize(const platform::Image& image,
                                                                              platform::Size capSize) {
    // A cap 5 wide and 10 high gives {10, 5, 10, 5}.
    return image.resizableImage({capSize.height, capSize.width, capSize.height, capSize.width});
}
