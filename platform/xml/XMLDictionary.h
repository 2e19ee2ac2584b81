#pragma once
#include <optional>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/xml/XMLDocument.h"

namespace platform {

// The dictionary form of an XML document: {root name: {child name: dictionary | list of dictionaries | text}}.
// An element with child elements is a dictionary (its own text is ignored); one without is a leaf, whose text and
// CDATA are joined. Repeated names of elements with children become a list; a leaf's text replaces what its
// parent held under the same name. Attributes, comments and processing instructions are ignored. The document is
// read as UTF-8 whatever it declares, CDATA counts as text and blank text between elements is dropped, with the
// safety and limits of XMLDocument::parse.
class XMLDictionary {
public:
    // Read straight from the bytes: each element is turned into its value as it ends and its subtree is freed at
    // once, so the whole document tree is never held. None when the bytes are not a well-formed document.
    static std::optional<Value> read(std::string_view bytes);
    // The same form from the whole document tree (the reference `read` is checked against).
    static std::optional<Value> readThroughTree(std::string_view bytes);

    // The read options of the dictionary form.
    static XMLDocument::ReadOptions readOptions();
};

}  // namespace platform
