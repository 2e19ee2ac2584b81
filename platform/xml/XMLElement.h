#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class XMLDocument;

// One element of an XMLDocument. A light handle: it keeps its document alive. A null element (from a failed
// look-up or a refused addition) answers empty values and ignores changes.
class XMLElement {
public:
    XMLElement() = default;
    XMLElement(std::shared_ptr<XMLDocument> document, void* node) : document_(std::move(document)), node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }

    std::string name() const;
    // The text of the element and its descendants, CDATA included, in document order.
    std::string text() const;
    std::optional<std::string> attribute(std::string_view name) const;
    std::vector<std::pair<std::string, std::string>> attributes() const;

    std::vector<XMLElement> children() const;  // child elements only
    std::vector<XMLElement> children(std::string_view name) const;
    XMLElement firstChild(std::string_view name) const;
    bool hasChildElements() const;

    // Writing. Names must be XML names; texts are escaped when written, and characters that XML cannot carry
    // (control characters, malformed UTF-8) become U+FFFD.
    XMLElement addChild(std::string_view name);
    XMLElement addChild(std::string_view name, std::string_view text);
    void setText(std::string_view text);
    bool setAttribute(std::string_view name, std::string_view value);

    // A text with every character that XML 1.0 cannot carry replaced by U+FFFD.
    static std::string xmlSafeText(std::string_view text);
    static bool isValidName(std::string_view name);

private:
    std::shared_ptr<XMLDocument> document_;
    void* node_ = nullptr;  // xmlNodePtr, owned by the document
};

}  // namespace platform
