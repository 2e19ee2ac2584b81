// The dictionary form of XML read straight from the bytes against the same form built from the whole document
// tree: both must fail together or give the same value.
#include "fuzz/FuzzSupport.h"
#include "platform/xml/XMLDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    std::string_view input = fuzzsupport::text(data, size);
    auto streamed = platform::XMLDictionary::read(input);
    auto reference = platform::XMLDictionary::readThroughTree(input);
    if (streamed.has_value() != reference.has_value()) __builtin_trap();
    if (streamed && *streamed != *reference) __builtin_trap();
    return 0;
}
