#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/xml/XMLError.h"

// Reads an XML text into nested dictionaries (the configuration and content files).
//
// `result` is keyed by the root element's name. An element reads as:
//   - its text, when it holds text that is not blank (attributes and children are then dropped). Text that
//     begins on a new line or with a tab after its tag (indentation) is trimmed; other text is kept as written.
//     CDATA sections count as text.
//   - otherwise a dictionary of its attributes and child entries, when it has either (blank text between
//     children is layout and does not hide them);
//   - otherwise the empty text (a text of blanks only that starts with a plain blank is kept: " ").
// An element name met again under one parent: two dictionaries become a list in document order, a further one
// is appended; a text met again appends to the text; a dictionary met after a text is dropped; a text met
// after a dictionary or list replaces it.
//
// Element names are used as written, prefixes included (no namespace processing). Entities other than the five
// predefined ones are never expanded, and no DTD or external entity is ever fetched. A text that is not well
// formed gives the tree read up to the first fatal error, the elements still open closed at that point; so does a
// text whose elements nest deeper than platform::kMaxXMLDepth, which stops at the first element too deep. A text
// past the limits of platform::XMLTextLimits (attributes per element, what the text becomes once read) is not
// read at all: an empty result and the error, code platform::kXMLTooDeepCode. Reading costs time in proportion
// to the text.
class XMLReader : public platform::Object {
public:
    static std::shared_ptr<XMLReader> create() { return std::shared_ptr<XMLReader>(new XMLReader()); }

    const std::string& xmlString() const { return xmlString_; }
    // Stores the text and parses it at once; a reader is used for one text.
    void setXmlString(std::string text);
    const platform::Value& result() const { return result_; }
    // Why reading stopped early: the text is not well formed, or goes past a limit (code platform::kXMLTooDeepCode).
    const std::optional<platform::XMLError>& error() const { return error_; }

    // Whether the bytes are valid UTF-8 (the downloaded files are decoded as UTF-8 first).
    static bool isValidUTF8(std::string_view bytes);

private:
    XMLReader() = default;
    void parse();

    std::string xmlString_;
    platform::Value result_ = platform::Value::object();
    std::optional<platform::XMLError> error_;
};
