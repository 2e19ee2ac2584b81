#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/xml/XMLElement.h"
#include "platform/xml/XMLError.h"

namespace platform {

// An XML document tree on libxml2, read from memory or built from a new root element, and written to memory.
// Reading never accesses the network, never loads a DTD and never substitutes entities: entity references stay
// unexpanded nodes (they add nothing to text()), and a document whose entities nest too deep or grow too large
// (the "billion laughs") fails to read, as does one whose elements nest deeper than kMaxXMLDepth.
class XMLDocument : public Object {
public:
    struct ReadOptions {
        bool cdataAsText = false;    // CDATA sections become text nodes
        bool dropBlankText = false;  // text nodes that hold only white space are dropped
        bool forceUTF8 = false;      // read as UTF-8 whatever the document declares
        // Short texts are kept inside their nodes rather than in blocks of their own; the tree's texts must
        // then never be changed (for a read that only takes the texts out).
        bool compactText = false;
    };

    // Absent when the bytes are not a well-formed document; `error` then says why.
    static std::shared_ptr<XMLDocument> parse(std::string_view bytes, const ReadOptions& options,
                                              XMLError* error = nullptr);
    static std::shared_ptr<XMLDocument> parse(std::string_view bytes) { return parse(bytes, ReadOptions{}); }
    // A new document holding one empty root element; absent when `rootName` is not an XML name.
    static std::shared_ptr<XMLDocument> create(std::string_view rootName);

    ~XMLDocument() override;

    XMLElement root();
    // The document as UTF-8 bytes with an XML declaration; `formatted` indents the elements.
    std::string xmlData(bool formatted = false) const;

private:
    explicit XMLDocument(void* document) : document_(document) {}
    void* document_;  // xmlDocPtr, owned
};

}  // namespace platform
