/*
 * Loads an interface file from the framework's bundle for the given owner and turns a failed load
 * into an empty list, so the typed loaders find no match and return null.
 */
#include "framework/ui/UIView_QXLoading.h"

#include "framework/core/QuarvoBundle.h"
#include "platform/ui/InterfaceFile.h"

std::vector<std::shared_ptr<platform::Object>> UIView_QXLoading::topLevelObjects(
    const std::string& name, const std::shared_ptr<platform::Object>& owner) {
    auto objects = platform::InterfaceFile::load(name, owner, QuarvoBundle::kBundleName);
    return objects ? *objects : std::vector<std::shared_ptr<platform::Object>>{};
}
