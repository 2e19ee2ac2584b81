// vCard files: every person with every field, photos included.
#include "fuzz/FuzzSupport.h"
#include "platform/services/AddressBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    std::string text(fuzzsupport::text(data, size));
    unsigned fields = platform::ContactFieldsDefault | platform::ContactFieldPhoto;
    (void)platform::AddressBook::parseVCards(text, fields);
    return 0;
}
