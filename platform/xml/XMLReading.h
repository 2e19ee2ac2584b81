#pragma once
// Internal to platform/xml: the one way a document is read with libxml2, shared by the document tree and the
// readers that turn a document into something else while it is read.
#include <libxml/parser.h>

#include <string_view>

#include "platform/xml/XMLDocument.h"

namespace platform::xmlreading {

// Reads `bytes` with XMLDocument::parse's flags, limits and error reporting. `adjust`, when given, may replace
// handlers of the context's SAX table before the read (the depth limit's start handler is in place already; a
// replacement start handler must call depthCheckedStartElement). Answers the document, or null with `error`
// filled when the bytes are not a well-formed document with a root element.
xmlDocPtr read(std::string_view bytes, const XMLDocument::ReadOptions& options, XMLError* error,
               void (*adjust)(xmlParserCtxtPtr context, void* data) = nullptr, void* data = nullptr);

// The tree builder's element start behind the depth limit: refuses (and stops the read) an element nested deeper
// than kMaxXMLDepth; answers whether the element was built.
bool depthCheckedStartElement(void* user, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                              int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                              const xmlChar** attributes);

}  // namespace platform::xmlreading
