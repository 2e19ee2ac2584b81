/*
 * Walks a brand's folder recursively and registers its files with a bundle under their relative
 * paths. A path that starts with bundle folders is registered once more in each of them, with the
 * leading part dropped. Failures are held in error codes, so an unreadable folder lays nothing and
 * returns 0.
 */
#include "app/look/BrandResources.h"

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isSubBundleFolder(const std::string& part) {
    static const std::string extension = ".bundle";
    return part.size() > extension.size() &&
           part.compare(part.size() - extension.size(), extension.size(), extension) == 0;
}

}  // namespace

int BrandResources::layIn(platform::Bundle& bundle, const fs::path& brandFolder) {
    std::error_code ec;
    const fs::path root = fs::canonical(brandFolder, ec);
    if (ec) return 0;
    int laid = 0;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Resolving links first means a link that points outside gives a relative path starting
        // with "..", which is dropped below.
        const fs::path file = fs::canonical(it->path(), ec);
        if (ec) continue;
        const fs::path relative = file.lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") continue;
        // Compares the whole relative path, so only the top-level property list is left out.
        if (relative == kPropertyListName) continue;
        // The main bundle's path, then the rest of the path inside each sub-bundle it runs through.
        std::vector<std::string> parts;
        for (const auto& part : relative) parts.push_back(part.string());
        platform::Bundle* current = &bundle;
        std::shared_ptr<platform::Bundle> holder;
        for (size_t i = 0; current && i < parts.size(); ++i) {
            fs::path rest;
            for (size_t j = i; j < parts.size(); ++j) rest /= parts[j];
            // For "A.bundle/B.bundle/c.png" the passes register the full path, then
            // "B.bundle/c.png", then "c.png", each one bundle deeper.
            current->setResourcePath(rest.generic_string(), "", file);
            if (i + 1 == parts.size() || !isSubBundleFolder(parts[i])) break;
            // The holder owns the sub-bundle while the raw pointer is in use; a null one ends the
            // loop.
            holder = current->subBundle(parts[i]);
            current = holder.get();
        }
        ++laid;
    }
    return laid;
}
