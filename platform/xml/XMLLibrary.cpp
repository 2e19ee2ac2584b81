/*
 * Funnels libxml2's global initialisation through one call_once, so callers may repeat it freely.
 */
#include "platform/xml/XMLLibrary.h"

#include <libxml/parser.h>

#include <mutex>

namespace platform {

void prepareXMLLibrary() {
    static std::once_flag prepared;
    std::call_once(prepared, [] { xmlInitParser(); });
}

}  // namespace platform
