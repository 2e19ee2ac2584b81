#include "platform/xml/XMLDocument.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "platform/foundation/Value.h"
#include "platform/xml/XMLLibrary.h"
#include "platform/xml/XMLReading.h"

namespace platform {

namespace {
// The error collector of the read running on this thread (libxml2 hands its own user data to the handler).
thread_local XMLError* currentCollector = nullptr;

// Collects the first error of one read instead of letting libxml2 print it.
void collectError(void*, xmlErrorPtr error) {
    XMLError* first = currentCollector;
    if (!first || !error || error->level < XML_ERR_ERROR || first->code != 0) return;
    first->code = error->code;
    first->message = error->message ? text::trimmed(error->message) : "";
    first->line = error->line;
    first->column = error->int2;
}
// The tree builder's element start, refusing elements nested deeper than kMaxXMLDepth before they are built.
void startElementWithinDepth(void* user, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                             const xmlChar** attributes) {
    xmlreading::depthCheckedStartElement(user, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                                         defaultedCount, attributes);
}

}  // namespace

bool xmlreading::depthCheckedStartElement(void* user, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                                          int namespaceCount, const xmlChar** namespaces, int attributeCount,
                                          int defaultedCount, const xmlChar** attributes) {
    auto* context = static_cast<xmlParserCtxtPtr>(user);
    if (context->nameNr >= kMaxXMLDepth) {  // the open elements, this one's parent included
        XMLError* first = currentCollector;
        if (first && first->code == 0)
            *first = XMLError::tooDeep(xmlSAX2GetLineNumber(context), xmlSAX2GetColumnNumber(context));
        context->wellFormed = 0;
        xmlStopParser(context);
        return false;
    }
    xmlSAX2StartElementNs(user, name, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount,
                          attributes);
    return true;
}

xmlDocPtr xmlreading::read(std::string_view bytes, const XMLDocument::ReadOptions& options, XMLError* error,
                           void (*adjust)(xmlParserCtxtPtr, void*), void* data) {
    // Never XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay references, no DTD is
    // fetched, and libxml2's limits on entity growth stay in force.
    int flags = XML_PARSE_NONET | XML_PARSE_NOWARNING;
    if (options.cdataAsText) flags |= XML_PARSE_NOCDATA;
    if (options.dropBlankText) flags |= XML_PARSE_NOBLANKS;
    if (options.compactText) flags |= XML_PARSE_COMPACT;

    // A text past the limits (libxml2's cost grows with the square of an element's attributes; many tiny elements
    // take far more room read than written) is refused before it is read.
    int line = 0;
    if (auto exceeded = XMLTextLimits::check(bytes, &line); exceeded != XMLTextLimits::Exceeded::None) {
        if (error) *error = XMLError::pastLimit(exceeded, line);
        return nullptr;
    }
    prepareXMLLibrary();
    XMLError first;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        if (error) *error = {XML_ERR_NO_MEMORY, "cannot create a parser"};
        return nullptr;
    }
    context->sax->serror = &collectError;
    context->sax->startElementNs = &startElementWithinDepth;
    context->sax->initialized = XML_SAX2_MAGIC;
    if (adjust) adjust(context, data);
    currentCollector = &first;
    xmlDocPtr document = nullptr;
    if (bytes.size() <= static_cast<size_t>(INT32_MAX))
        document = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                     options.forceUTF8 ? "UTF-8" : nullptr, flags);
    currentCollector = nullptr;
    bool wellFormed = document && context->wellFormed;
    if (!wellFormed && first.code == 0)
        first = {context->errNo ? context->errNo : XML_ERR_DOCUMENT_EMPTY, "not a well-formed document"};
    xmlFreeParserCtxt(context);
    if (!wellFormed) {
        if (document) xmlFreeDoc(document);
        if (error) *error = first;
        return nullptr;
    }
    if (!xmlDocGetRootElement(document)) {
        xmlFreeDoc(document);
        if (error) *error = {XML_ERR_DOCUMENT_EMPTY, "no root element"};
        return nullptr;
    }
    return document;
}

std::shared_ptr<XMLDocument> XMLDocument::parse(std::string_view bytes, const ReadOptions& options, XMLError* error) {
    xmlDocPtr document = xmlreading::read(bytes, options, error);
    if (!document) return nullptr;
    return std::shared_ptr<XMLDocument>(new XMLDocument(document));
}

std::shared_ptr<XMLDocument> XMLDocument::create(std::string_view rootName) {
    prepareXMLLibrary();
    if (!XMLElement::isValidName(rootName)) return nullptr;
    xmlDocPtr document = xmlNewDoc(BAD_CAST "1.0");
    std::string name(rootName);
    xmlNodePtr root = xmlNewDocNode(document, nullptr, BAD_CAST name.c_str(), nullptr);
    xmlDocSetRootElement(document, root);
    return std::shared_ptr<XMLDocument>(new XMLDocument(document));
}

XMLDocument::~XMLDocument() { xmlFreeDoc(static_cast<xmlDocPtr>(document_)); }

XMLElement XMLDocument::root() {
    return XMLElement(self<XMLDocument>(), xmlDocGetRootElement(static_cast<xmlDocPtr>(document_)));
}

std::string XMLDocument::xmlData(bool formatted) const {
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(static_cast<xmlDocPtr>(document_), &bytes, &size, "UTF-8", formatted ? 1 : 0);
    std::string data = bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)) : "";
    xmlFree(bytes);
    return data;
}

}  // namespace platform
