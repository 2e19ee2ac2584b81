// The data layer's XML reader as the configuration and content files are read: the text into nested
// dictionaries, then the configuration's key table and the content import over the root the file names.
#include <cstdlib>

#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/XMLReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/store/ManagedObjectContext.h"

using platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    std::string text(fuzzsupport::text(data, size));
    (void)XMLReader::isValidUTF8(text);
    auto reader = XMLReader::create();
    reader->setXmlString(std::move(text));
    const Value& result = reader->result();
    (void)result.dump();

    // The store is opened once, as the program's launch opens it.
    static const bool opened = DataStorage::openSharedInstance(nullptr).has_value();
    if (!opened) std::abort();
    for (const char* rootName : {"configuration", "content"}) {
        const Value* root = platform::values::dictionary(result, rootName);
        if (!root) continue;
        Value copy = *root;
        (void)Configuration::configurationsFromData(copy);
        auto storage = DataStorage::sharedInstance();
        storage->importContent(copy);
        storage->managedObjectContext()->rollback();
    }
    return 0;
}
