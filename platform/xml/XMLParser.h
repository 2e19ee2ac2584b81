#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/xml/XMLError.h"

namespace platform {

class XMLParser;
using XMLAttributes = std::vector<std::pair<std::string, std::string>>;  // in document order

// Receiver of the event parser's events, on the thread that feeds the parser.
class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    virtual void didStartElement(XMLParser&, const std::string& name, const XMLAttributes& attributes) {}
    virtual void foundCharacters(XMLParser&, const std::string& text) {}
    virtual void didEndElement(XMLParser&, const std::string& name) {}
    virtual void foundCDATA(XMLParser&, const std::string& bytes) {}
    virtual void parseErrorOccurred(XMLParser&, const XMLError& error) {}
};

// An event parser on libxml2's push parser. The text may be given whole or in chunks cut anywhere; the events
// do not depend on where it was cut: a run of character data between two other events is delivered as one
// foundCharacters (and adjacent CDATA as one foundCDATA). Without namespace processing: names are given as
// written, prefixes included. Comments and processing instructions give no event.
//
// Safety: no network access, no DTD loading, no entity substitution. A document that declares entities of its
// own (the way to an "billion laughs" or an external file) fails with an undefined-entity error and reads
// nothing. Elements nested deeper than kMaxXMLDepth, and a text past the limits of XMLTextLimits (checked as each
// piece arrives, before libxml2 reads it), fail with kXMLTooDeepCode. The first error stops the parser: text read
// before it is delivered, then the error once, and no event follows it.
class XMLParser : public Object {
public:
    static std::shared_ptr<XMLParser> create();
    ~XMLParser() override;

    void setDelegate(std::weak_ptr<XMLParserDelegate> delegate) { delegate_ = std::move(delegate); }

    // The whole document at once. Answers whether it was read without error.
    bool parse(std::string_view document);
    // Push parsing: chunks, then finish(). Each answers false once an error has stopped the parser.
    bool parseChunk(std::string_view chunk);
    bool finish();
    // Stops from inside a callback: no further event; the parse answers false with code kAbortedCode.
    void abortParsing();

    const std::optional<XMLError>& error() const { return error_; }

    static constexpr int kAbortedCode = 111;  // XML_ERR_USER_STOP

private:
    XMLParser() = default;
    bool feed(const char* bytes, size_t length, bool last);
    void flushPending();
    void fail(const XMLError& error, bool tellDelegate);
    std::shared_ptr<XMLParserDelegate> delegate() const { return delegate_.lock(); }

    struct Callbacks;
    friend struct Callbacks;

    std::weak_ptr<XMLParserDelegate> delegate_;
    void* context_ = nullptr;  // xmlParserCtxtPtr
    bool finished_ = false;
    int depth_ = 0;  // elements open
    std::optional<XMLError> error_;
    enum class Pending { None, Text, CDATA } pendingKind_ = Pending::None;
    std::string pending_;
    XMLTextLimits limits_;
};

}  // namespace platform
