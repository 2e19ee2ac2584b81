#include "platform/xml/XMLDictionary.h"

#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xml/XMLElement.h"
#include "platform/xml/XMLReading.h"

namespace platform {

namespace {

// Puts a leaf's text under `name` in `parent`: it replaces whatever the name held.
void putLeafText(Value& parent, std::string name, std::string text) {
    auto found = parent.find(name);
    if (found != parent.end()) *found = std::move(text);
    else
        parent.emplace(std::move(name), std::move(text));
}

// Puts a dictionary under `name` in `parent`: a second one of a name makes a list.
void putDictionary(Value& parent, std::string name, Value dictionary) {
    auto found = parent.find(name);
    if (found == parent.end()) {
        parent.emplace(std::move(name), std::move(dictionary));
    } else if (found->is_array()) {
        found->push_back(std::move(dictionary));
    } else {
        Value pair = Value::array({std::move(*found), std::move(dictionary)});
        *found = std::move(pair);
    }
}

// MARK: through the whole tree

void addTreeElement(const XMLElement& element, Value& parent);

void addTreeChildren(const XMLElement& element, Value& into) {
    for (auto& child : element.children()) addTreeElement(child, into);
}

void addTreeElement(const XMLElement& element, Value& parent) {
    if (!element.hasChildElements()) return putLeafText(parent, element.name(), element.text());
    Value contents = Value::object();
    addTreeChildren(element, contents);
    putDictionary(parent, element.name(), std::move(contents));
}

// MARK: while reading

// One entry of an open element's dictionary: the name as libxml2 keeps it (interned in the read's dictionary, so
// that one name is one pointer) and its value.
struct DictionaryEntry {
    const xmlChar* name;
    Value value;
};

bool sameName(const xmlChar* a, const xmlChar* b) {
    return a == b || std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0;
}

// The entries of one open element, with an index by name beside them once there are more than a few (an element
// of many differently named children costs the same per child as one of a few).
struct OpenEntries {
    std::vector<DictionaryEntry> entries;
    std::unordered_map<std::string_view, size_t> byName;  // the first entry of each name; names live in the read

    void clear() {
        entries.clear();
        byName.clear();
    }
};

// The entries of the open elements by depth (index 0: the root's children). The entries of an element are made
// into its dictionary when it ends; the emptied list keeps its room for the element's next sibling.
struct DictionaryBuilder {
    static constexpr size_t kIndexedAbove = 8;

    xmlParserCtxtPtr context = nullptr;  // the document's read (an entity's content is read in a context of its own)
    std::vector<OpenEntries> open;
    std::optional<Value> result;

    static DictionaryEntry* find(OpenEntries& level, const xmlChar* name) {
        auto& entries = level.entries;
        if (entries.size() <= kIndexedAbove) {
            for (auto& entry : entries)
                if (sameName(entry.name, name)) return &entry;
            return nullptr;
        }
        // Entries are only ever added at the end: the ones not yet in the index are the last ones.
        for (size_t i = level.byName.size(); i < entries.size(); ++i)
            level.byName.emplace(reinterpret_cast<const char*>(entries[i].name), i);
        auto found = level.byName.find(reinterpret_cast<const char*>(name));
        return found == level.byName.end() ? nullptr : &entries[found->second];
    }
    // A leaf's text replaces whatever the name held.
    static void putText(OpenEntries& level, const xmlChar* name, std::string text) {
        if (auto* found = find(level, name)) found->value = std::move(text);
        else
            level.entries.push_back({name, Value(std::move(text))});
    }
    // A second dictionary of a name makes a list.
    static void putDictionary(OpenEntries& level, const xmlChar* name, Value dictionary) {
        auto* found = find(level, name);
        if (!found) {
            level.entries.push_back({name, std::move(dictionary)});
        } else if (found->value.is_array()) {
            found->value.push_back(std::move(dictionary));
        } else {
            Value pair = Value::array();
            pair.get_ref<Value::array_t&>().reserve(4);
            pair.push_back(std::move(found->value));
            pair.push_back(std::move(dictionary));
            found->value = std::move(pair);
        }
    }
    // The entries as a dictionary, in their order; the list is left empty.
    static Value dictionaryOf(OpenEntries& level) {
        Value dictionary = Value::object();
        auto& members = dictionary.get_ref<Value::object_t&>();
        members.reserve(level.entries.size());
        for (auto& entry : level.entries)
            members.emplace_back(std::string(reinterpret_cast<const char*>(entry.name)), std::move(entry.value));
        level.clear();
        return dictionary;
    }
};

thread_local DictionaryBuilder* currentBuilder = nullptr;

const xmlChar* nameOf(xmlNodePtr node) { return node->name ? node->name : reinterpret_cast<const xmlChar*>(""); }

// The tree builder's element end, then the element turned into an entry of its parent and its subtree freed. The
// element itself stays, empty, in its parent: what libxml2 decides about the parent's blank text (from its first
// and last children's kinds) does not change.
void endElementIntoDictionary(void* user, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri) {
    auto* context = static_cast<xmlParserCtxtPtr>(user);
    DictionaryBuilder* builder = currentBuilder;
    xmlNodePtr node = context->node;
    int depth = context->nodeNr;  // the ending element's, the root's being 1
    xmlSAX2EndElementNs(user, localName, prefix, uri);
    if (!builder || context != builder->context || !node || node->type != XML_ELEMENT_NODE || depth < 1) return;

    auto& open = builder->open;
    if (open.size() < static_cast<size_t>(depth)) open.resize(depth);
    auto& entries = open[depth - 1];
    if (depth == 1) {
        // The root: its children whatever it holds, under its name.
        Value result = Value::object();
        result.emplace(reinterpret_cast<const char*>(nameOf(node)), DictionaryBuilder::dictionaryOf(entries));
        builder->result = std::move(result);
    } else {
        bool hasChildElements = false;
        for (xmlNodePtr child = node->children; child && !hasChildElements; child = child->next)
            hasChildElements = child->type == XML_ELEMENT_NODE;
        auto& parent = open[depth - 2];
        if (!hasChildElements) {
            std::string text;
            for (xmlNodePtr child = node->children; child; child = child->next)
                if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
                    text += reinterpret_cast<const char*>(child->content);
            DictionaryBuilder::putText(parent, nameOf(node), std::move(text));
        } else {
            DictionaryBuilder::putDictionary(parent, nameOf(node), DictionaryBuilder::dictionaryOf(entries));
        }
    }
    if (node->children) {
        xmlNodePtr children = node->children;
        node->children = node->last = nullptr;
        xmlFreeNodeList(children);
    }
    // Attributes are not read into the dictionary: they go with the subtree rather than stay to the end.
    if (node->properties) {
        xmlAttrPtr properties = node->properties;
        node->properties = nullptr;
        xmlFreePropList(properties);
    }
}

void useDictionaryHandlers(xmlParserCtxtPtr context, void* data) {
    auto* builder = static_cast<DictionaryBuilder*>(data);
    builder->context = context;
    context->sax->endElementNs = &endElementIntoDictionary;
}

}  // namespace

XMLDocument::ReadOptions XMLDictionary::readOptions() {
    XMLDocument::ReadOptions options;
    options.cdataAsText = true;
    options.dropBlankText = true;
    options.forceUTF8 = true;
    return options;
}

std::optional<Value> XMLDictionary::read(std::string_view bytes) {
    DictionaryBuilder builder;
    DictionaryBuilder* outer = currentBuilder;
    currentBuilder = &builder;
    XMLError error;
    auto options = readOptions();
    options.compactText = true;  // the texts are only read, each leaf's as it ends
    xmlDocPtr document = xmlreading::read(bytes, options, &error, &useDictionaryHandlers, &builder);
    currentBuilder = outer;
    if (!document) return std::nullopt;
    xmlFreeDoc(document);
    if (!builder.result) return std::nullopt;
    return std::move(builder.result);
}

std::optional<Value> XMLDictionary::readThroughTree(std::string_view bytes) {
    auto document = XMLDocument::parse(bytes, readOptions());
    if (!document) return std::nullopt;
    auto root = document->root();
    if (!root) return std::nullopt;
    Value contents = Value::object();
    addTreeChildren(root, contents);
    Value result = Value::object();
    result[root.name()] = std::move(contents);
    return result;
}

}  // namespace platform
