#include "platform/xml/XMLParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <cstring>

#include "platform/foundation/Value.h"
#include "platform/xml/XMLLibrary.h"

namespace platform {

namespace {
std::string parsedText(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }
}  // namespace

struct XMLParser::Callbacks {
    static XMLParser& parser(void* user) { return *static_cast<XMLParser*>(user); }

    static void startElement(void* user, const xmlChar* name, const xmlChar** attributes) {
        auto& self = parser(user);
        self.flushPending();
        if (++self.depth_ > kMaxXMLDepth) {
            auto* context = static_cast<xmlParserCtxtPtr>(self.context_);
            self.fail(XMLError::tooDeep(context ? xmlSAX2GetLineNumber(context) : 0,
                                        context ? xmlSAX2GetColumnNumber(context) : 0),
                      true);
            return;
        }
        XMLAttributes list;
        for (const xmlChar** a = attributes; a && a[0]; a += 2) list.emplace_back(parsedText(a[0]), parsedText(a[1]));
        if (auto delegate = self.delegate()) delegate->didStartElement(self, parsedText(name), list);
    }

    static void endElement(void* user, const xmlChar* name) {
        auto& self = parser(user);
        self.flushPending();
        --self.depth_;
        if (auto delegate = self.delegate()) delegate->didEndElement(self, parsedText(name));
    }

    static void append(XMLParser& self, Pending kind, const xmlChar* bytes, int length) {
        if (self.pendingKind_ != kind) self.flushPending();
        self.pendingKind_ = kind;
        self.pending_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }

    static void characters(void* user, const xmlChar* bytes, int length) {
        append(parser(user), Pending::Text, bytes, length);
    }
    static void cdata(void* user, const xmlChar* bytes, int length) {
        append(parser(user), Pending::CDATA, bytes, length);
    }
    static void other(void* user, const xmlChar*, const xmlChar*) { parser(user).flushPending(); }

    // libxml2 records the error in the context before it calls the handler; the message arguments are not needed.
    static void error(void* user, const char*, ...) {
        auto& self = parser(user);
        if (!self.context_) return;
        const xmlError& last = static_cast<xmlParserCtxtPtr>(self.context_)->lastError;
        if (last.level < XML_ERR_ERROR) return;  // warnings are not errors
        XMLError reported;
        reported.code = last.code;
        reported.message = last.message ? text::trimmed(last.message) : "";
        reported.line = last.line;
        reported.column = last.int2;
        self.fail(reported, true);
    }
};

std::shared_ptr<XMLParser> XMLParser::create() { return std::shared_ptr<XMLParser>(new XMLParser()); }

XMLParser::~XMLParser() {
    auto* context = static_cast<xmlParserCtxtPtr>(context_);
    if (!context) return;
    // The push parser keeps a document of its own for entity declarations it meets in a DOCTYPE.
    if (context->myDoc) xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
}

bool XMLParser::parse(std::string_view document) { return parseChunk(document) && finish(); }

bool XMLParser::parseChunk(std::string_view chunk) {
    if (finished_ || error_) return !error_;
    return feed(chunk.data(), chunk.size(), false);
}

bool XMLParser::finish() {
    if (finished_ || error_) return !error_;
    bool ok = feed(nullptr, 0, true);
    finished_ = true;
    return ok;
}

bool XMLParser::feed(const char* bytes, size_t length, bool last) {
    auto self = this->self<XMLParser>();  // a delegate may drop the last outside reference
    if (!context_) {
        // A SAX1 handler: element names as written (no namespace processing). No entity declaration or
        // look-up handler: a document's own entities stay undeclared, so nothing can be expanded or fetched.
        static xmlSAXHandler handler = [] {
            xmlSAXHandler h;
            std::memset(&h, 0, sizeof h);
            h.initialized = 1;
            h.startElement = &Callbacks::startElement;
            h.endElement = &Callbacks::endElement;
            h.characters = &Callbacks::characters;
            h.ignorableWhitespace = &Callbacks::characters;
            h.cdataBlock = &Callbacks::cdata;
            h.processingInstruction = &Callbacks::other;
            h.error = &Callbacks::error;
            h.fatalError = &Callbacks::error;
            return h;
        }();
        prepareXMLLibrary();
        xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
        if (!context) {
            fail({XML_ERR_NO_MEMORY, "cannot create a parser"}, true);
            return false;
        }
        xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOWARNING);
        context_ = context;
    }
    auto* context = static_cast<xmlParserCtxtPtr>(context_);
    // A text past the limits (libxml2's cost grows with the square of an element's attributes; many tiny elements
    // take far more room read than written) stops before libxml2 reads the piece.
    if (bytes && !limits_.feed(std::string_view(bytes, length))) {
        fail(XMLError::pastLimit(limits_.exceeded(), limits_.line()), true);
        return false;
    }
    // Large inputs go in slices: the push parser takes an int length.
    constexpr size_t kSlice = 1 << 20;
    do {
        size_t now = std::min(length, kSlice);
        bool end = last && now == length;
        xmlParseChunk(context, bytes, static_cast<int>(now), end ? 1 : 0);
        if (error_) return false;
        bytes = bytes ? bytes + now : bytes;
        length -= now;
    } while (length > 0);
    if (last) flushPending();
    return !error_;
}

void XMLParser::flushPending() {
    if (pendingKind_ == Pending::None || error_) {
        pendingKind_ = Pending::None;
        pending_.clear();
        return;
    }
    Pending kind = pendingKind_;
    std::string text = std::move(pending_);
    pending_.clear();
    pendingKind_ = Pending::None;
    if (auto delegate = this->delegate()) {
        if (kind == Pending::Text) delegate->foundCharacters(*this, text);
        else
            delegate->foundCDATA(*this, text);
    }
}

void XMLParser::abortParsing() {
    if (error_) return;
    fail({kAbortedCode, "parsing aborted"}, false);
}

void XMLParser::fail(const XMLError& error, bool tellDelegate) {
    if (error_) return;
    // Text read before a parse error is still delivered (a cut file keeps what it had); an abort drops it.
    if (tellDelegate) flushPending();
    error_ = error;
    pending_.clear();
    pendingKind_ = Pending::None;
    if (context_) xmlStopParser(static_cast<xmlParserCtxtPtr>(context_));
    if (tellDelegate)
        if (auto delegate = this->delegate()) delegate->parseErrorOccurred(*this, error);
}

}  // namespace platform
