// The framework's content and configuration replies: the XML into its dictionary form, then the importer over
// the locations and the application entry, as the framework applies them; the store is emptied after each.
#include <cstdlib>

#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXConfiguration.h"
#include "framework/store/QXLocation.h"
#include "framework/webservice/QXBaseWebserviceRequest.h"
#include "fuzz/FuzzSupport.h"

using platform::Value;

namespace {

const Value* at(const Value& tree, std::initializer_list<const char*> path) {
    const Value* value = &tree;
    for (const char* key : path)
        if (!(value = platform::values::find(*value, key))) return nullptr;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    auto tree = QXBaseWebserviceRequest::objectFromXMLData(std::string(fuzzsupport::text(data, size)));
    if (!tree) return 0;
    // The store is opened once, as the program's launch opens it.
    static const bool opened = NSManagedObjectContext_QXUtils::openQuarvoSharedContext(nullptr).has_value();
    if (!opened) std::abort();
    auto context = NSManagedObjectContext_QXUtils::quarvoSharedContext();
    if (auto locations = at(*tree, {"content", "locations", "location"}))
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(*context, *locations, QXLocation::kEntityName);
    if (auto application = at(*tree, {"configuration", "application"}))
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(*context, *application,
                                                                   QXConfiguration::kEntityName);
    NSManagedObjectContext_QXUtils::clearAllEntities(*context);
    return 0;
}
