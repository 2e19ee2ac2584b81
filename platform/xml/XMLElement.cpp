/*
 * Reads and edits one element of a libxml2 tree through a light handle made of the document and a
 * node pointer. Lookups walk the node's own linked lists afresh, so they reflect earlier edits to
 * the tree. A handle without a node is a normal result: readers answer empty values and editors do
 * nothing, so calls can be chained without checking each step. Editors check names first and pass
 * text through a filter that decodes UTF-8 and replaces what XML cannot hold, because libxml2
 * takes both as given.
 */
#include "platform/xml/XMLElement.h"

#include <libxml/tree.h>

#include "platform/foundation/Value.h"
#include "platform/xml/XMLDocument.h"

namespace platform {

namespace {

xmlNodePtr nodeOf(void* node) { return static_cast<xmlNodePtr>(node); }
std::string fromXml(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Text and CDATA of a subtree; entity references are not followed.
void appendText(xmlNodePtr node, std::string& out) {
    // Goes in document order, so <a>x<b>y</b>z</a> gives "xyz"; comments and processing
    // instructions add nothing. The recursion is as deep as the elements nest.
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) out += fromXml(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            appendText(child, out);
    }
}

// The characters XML 1.0 permits: of the control characters below 0x20, just tab, line feed and
// carriage return.
bool isAllowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at `i`; answers the code point and its length, or length 0 when malformed.
std::pair<char32_t, size_t> decode(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1};
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead <= 0xDF ? 2 : 0;
    if (length == 0 || i + length > text.size()) return {0, 0};
    // Keeps the lead byte's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. For E2 82 AC,
    // 0xE2 & 0x0F is 2, then the loop makes 0x82 and finally 0x20AC.
    char32_t c = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It refuses overlong forms: E0
    // 80 AF yields 0x2F, below 0x800.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

}  // namespace

// A read element with a bound prefix answers its local name, since libxml2 keeps the prefix in the
// namespace.
std::string XMLElement::name() const { return node_ ? fromXml(nodeOf(node_)->name) : ""; }

std::string XMLElement::text() const {
    std::string out;
    if (node_) appendText(nodeOf(node_), out);
    return out;
}

std::optional<std::string> XMLElement::attribute(std::string_view name) const {
    if (!node_) return std::nullopt;
    for (xmlAttrPtr attribute = nodeOf(node_)->properties; attribute; attribute = attribute->next) {
        if (fromXml(attribute->name) != name) continue;
        std::string value;
        // A value can be split into several nodes around entity references; only the text parts
        // are joined.
        for (xmlNodePtr part = attribute->children; part; part = part->next)
            if (part->type == XML_TEXT_NODE) value += fromXml(part->content);
        return value;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XMLElement::attributes() const {
    std::vector<std::pair<std::string, std::string>> list;
    if (!node_) return list;
    for (xmlAttrPtr property = nodeOf(node_)->properties; property; property = property->next) {
        std::string name = fromXml(property->name);
        list.emplace_back(name, attribute(name).value_or(""));
    }
    return list;
}

std::vector<XMLElement> XMLElement::children() const {
    std::vector<XMLElement> list;
    if (!node_) return list;
    for (xmlNodePtr child = nodeOf(node_)->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) list.emplace_back(document_, child);
    return list;
}

std::vector<XMLElement> XMLElement::children(std::string_view name) const {
    std::vector<XMLElement> list;
    for (auto& child : children())
        if (child.name() == name) list.push_back(child);
    return list;
}

XMLElement XMLElement::firstChild(std::string_view name) const {
    for (auto& child : children())
        if (child.name() == name) return child;
    return XMLElement();
}

// Stops at the first element found and builds no list, unlike children().
bool XMLElement::hasChildElements() const {
    if (!node_) return false;
    for (xmlNodePtr child = nodeOf(node_)->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return true;
    return false;
}

XMLElement XMLElement::addChild(std::string_view name) {
    if (!node_ || !isValidName(name)) return XMLElement();
    std::string copy(name);
    xmlNodePtr child = xmlNewDocNode(nodeOf(node_)->doc, nullptr, BAD_CAST copy.c_str(), nullptr);
    xmlAddChild(nodeOf(node_), child);
    return XMLElement(document_, child);
}

XMLElement XMLElement::addChild(std::string_view name, std::string_view text) {
    // If the name is refused, the child is an empty handle, setText does nothing and the caller
    // gets that empty handle.
    XMLElement child = addChild(name);
    child.setText(text);
    return child;
}

void XMLElement::setText(std::string_view text) {
    if (!node_) return;
    xmlNodePtr node = nodeOf(node_);
    // Removes child elements as well as text, so handles to anything below this node must not be
    // used afterwards. Unlinking moves node->children on, which ends the loop.
    while (xmlNodePtr child = node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    if (text.empty()) return;
    // A text node holds its content as given (no entity parsing); the writer escapes it.
    std::string safe = xmlSafeText(text);
    xmlAddChild(node, xmlNewDocText(node->doc, BAD_CAST safe.c_str()));
}

bool XMLElement::setAttribute(std::string_view name, std::string_view value) {
    if (!node_ || !isValidName(name)) return false;
    // An attribute already of this name has its value replaced.
    std::string key(name), safe = xmlSafeText(value);
    return xmlSetProp(nodeOf(node_), BAD_CAST key.c_str(), BAD_CAST safe.c_str()) != nullptr;
}

std::string XMLElement::xmlSafeText(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [c, length] = decode(text, i);
        if (length == 0) {
            out += kReplacement;
            // Moves on one byte only, so a valid character after a broken sequence survives: E2 82
            // 41 gives two replacements, then "A".
            ++i;
            continue;
        }
        // A NUL decodes normally but is not allowed, so it is replaced too; otherwise the callers'
        // c_str() would cut the text there.
        if (isAllowed(c)) out.append(text.substr(i, length));
        else
            out += kReplacement;
        i += length;
    }
    return out;
}

bool XMLElement::isValidName(std::string_view name) {
    // The check below reads a C string, so a name with an embedded NUL would be judged only by the
    // part before it.
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    std::string copy(name);
    return xmlValidateName(BAD_CAST copy.c_str(), 0) == 0;
}

}  // namespace platform
