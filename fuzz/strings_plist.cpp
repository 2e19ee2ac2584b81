// Strings tables and property lists (XML and binary), read and written back.
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringsTable.h"

// Feeds the same bytes to both readers independently and compares no results, so an input fails
// only by crashing, hanging or throwing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = fuzzsupport::text(data, size);
    (void)platform::StringsTable::decodeText(bytes);
    std::string error;
    (void)platform::StringsTable::parse(bytes, &error);

    auto value = platform::PropertyList::parse(bytes);
    if (!value) return 0;
    for (auto format : {platform::PropertyList::Format::XML, platform::PropertyList::Format::Binary}) {
        // A value read from either format is written in both; one that yields no output is skipped
        // without ending the loop.
        auto written = platform::PropertyList::serialize(*value, format);
        if (written) (void)platform::PropertyList::parse(*written);
    }
    return 0;
}
