#include "data/XMLReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <cstring>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/xml/XMLLibrary.h"

using platform::Value;

namespace {

// One element being read.
struct Frame {
    std::string name;
    Value entries = Value::object();  // attributes, then child entries
    bool hasChildren = false;
    std::string text;
};

bool isBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

bool startsOnNewLine(std::string_view text) {
    return !text.empty() && (text[0] == '\n' || text[0] == '\r' || text[0] == '\t');
}

// Puts an element's value under its name in the entries of its parent (the merge rules of the header).
void merge(Value& entries, const std::string& name, Value value) {
    auto it = entries.find(name);
    if (it == entries.end()) {
        entries[name] = std::move(value);
        return;
    }
    Value& existing = *it;
    if (value.is_string()) {
        if (existing.is_string()) existing.get_ref<std::string&>() += value.get_ref<const std::string&>();
        else
            existing = std::move(value);
        return;
    }
    if (existing.is_object()) {
        Value list = Value::array();
        list.push_back(std::move(existing));
        list.push_back(std::move(value));
        existing = std::move(list);
    } else if (existing.is_array()) {
        existing.push_back(std::move(value));
    }
    // A dictionary after a text is dropped.
}

Value valueOf(Frame& frame) {
    if (!isBlank(frame.text))
        return startsOnNewLine(frame.text) ? Value(platform::text::trimmed(frame.text)) : Value(frame.text);
    if (!frame.entries.empty()) return std::move(frame.entries);
    if (!frame.text.empty() && !startsOnNewLine(frame.text) && !frame.hasChildren) return frame.text;
    return "";
}

struct ParseState {
    std::vector<Frame> stack;  // stack[0] holds the document's root entry
    xmlParserCtxtPtr parser = nullptr;
    std::optional<platform::XMLError> tooDeep;

    void start(const xmlChar* name, const xmlChar** attributes) {
        if (tooDeep) return;
        if (stack.size() > static_cast<size_t>(platform::kMaxXMLDepth)) {  // the open elements, below stack[0]
            tooDeep = platform::XMLError::tooDeep(xmlSAX2GetLineNumber(parser), xmlSAX2GetColumnNumber(parser));
            xmlStopParser(parser);
            return;
        }
        stack.back().hasChildren = true;
        Frame frame;
        frame.name = reinterpret_cast<const char*>(name);
        for (const xmlChar** a = attributes; a && a[0]; a += 2) {
            frame.entries[reinterpret_cast<const char*>(a[0])] = a[1] ? reinterpret_cast<const char*>(a[1]) : "";
        }
        stack.push_back(std::move(frame));
    }
    void end() {
        if (!tooDeep) close();
    }
    void close() {
        if (stack.size() < 2) return;
        Frame frame = std::move(stack.back());
        stack.pop_back();
        merge(stack.back().entries, frame.name, valueOf(frame));
    }
    void characters(const xmlChar* text, int length) {
        if (stack.size() < 2 || tooDeep) return;
        stack.back().text.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
};

// The callbacks get the parse state as their user data. That the user data is not the parser context also
// keeps the parser from looking entities up in its own table: only the predefined ones ever resolve.
ParseState& stateOf(void* userData) { return *static_cast<ParseState*>(userData); }

void onStart(void* context, const xmlChar* name, const xmlChar** attributes) {
    stateOf(context).start(name, attributes);
}
void onEnd(void* context, const xmlChar*) { stateOf(context).end(); }
void onCharacters(void* context, const xmlChar* text, int length) { stateOf(context).characters(text, length); }
xmlEntityPtr noEntity(void*, const xmlChar*) { return nullptr; }
void onDiagnostic(void*, const char*, ...) {}
void onStructuredError(void*, xmlErrorPtr) {}
// Never resolve an entity or an external resource.
xmlParserInputPtr noExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

}  // namespace

void XMLReader::setXmlString(std::string text) {
    xmlString_ = std::move(text);
    parse();
}

void XMLReader::parse() {
    result_ = Value::object();
    error_.reset();
    if (xmlString_.empty()) return;
    // A text past the limits (libxml2's cost grows with the square of an element's attributes; many tiny elements
    // take far more room read than written) is refused before it is read.
    int line = 0;
    if (auto exceeded = platform::XMLTextLimits::check(xmlString_, &line);
        exceeded != platform::XMLTextLimits::Exceeded::None) {
        error_ = platform::XMLError::pastLimit(exceeded, line);
        platform::Log::error("XMLReader: not read: " + error_->message);
        return;
    }

    // A first-generation handler (full element names, attributes as name/value pairs) with nothing but the
    // element, text and diagnostic callbacks: no entity lookup, no DTD, no external subset.
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = onStart;
    handler.endElement = onEnd;
    handler.characters = onCharacters;
    handler.cdataBlock = onCharacters;
    handler.getEntity = noEntity;
    handler.getParameterEntity = noEntity;
    handler.warning = onDiagnostic;
    handler.error = onDiagnostic;
    handler.fatalError = onDiagnostic;
    handler.serror = onStructuredError;

    ParseState state;
    state.stack.emplace_back();

    platform::prepareXMLLibrary();
    xmlExternalEntityLoader previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(noExternalEntity);
    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, &state, nullptr, 0, nullptr);
    if (parser) {
        state.parser = parser;
        xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
        // In slices: the push parser copies what it is given into its own buffer and lets go of what it has read,
        // so that its buffer stays small whatever the text's size.
        constexpr size_t kSlice = 64 * 1024;
        std::string_view rest(xmlString_);
        do {
            std::string_view slice = rest.substr(0, kSlice);
            rest.remove_prefix(slice.size());
            xmlParseChunk(parser, slice.data(), static_cast<int>(slice.size()), rest.empty() ? 1 : 0);
        } while (!rest.empty() && !state.tooDeep && parser->wellFormed);
        if (state.tooDeep) {
            error_ = state.tooDeep;
            platform::Log::error("XMLReader: reading stopped: " + error_->message);
        } else if (!parser->wellFormed) {
            error_ = platform::XMLError{parser->errNo, "not a well-formed document", xmlSAX2GetLineNumber(parser),
                                        xmlSAX2GetColumnNumber(parser)};
        }
        // Declarations of an internal subset are kept in a scratch document even in this mode.
        if (parser->myDoc) {
            xmlFreeDoc(parser->myDoc);
            parser->myDoc = nullptr;
        }
        xmlFreeParserCtxt(parser);
    }
    xmlSetExternalEntityLoader(previousLoader);

    // A text cut short: close what is still open so that everything read so far is kept.
    while (state.stack.size() > 1) state.close();
    result_ = std::move(state.stack.front().entries);
}

bool XMLReader::isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        size_t length;
        unsigned minimum;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}
