#pragma once
#include <string>

#include "platform/xml/XMLTextLimits.h"

namespace platform {

// The deepest nesting of elements accepted in XML from outside (the event parser, the document tree and the data
// layer's reader). Far above the configuration, content and feed files, and low enough that every recursive walk
// of what was read stays shallow. Deeper documents fail with kXMLTooDeepCode.
constexpr int kMaxXMLDepth = 128;
// The error code of a document past one of our limits: nested too deep, an element of more than
// kMaxXMLAttributes attributes, or more to read than kMaxXMLReadBytes allows (XMLTextLimits). libxml2's
// XML_ERR_INTERNAL_ERROR, which it uses for its own depth limit.
constexpr int kXMLTooDeepCode = 1;

// A parse error: libxml2's error code (xmlParserErrors), its message and where it was found.
struct XMLError {
    int code = 0;
    std::string message;
    int line = 0;
    int column = 0;

    // The refusal of a document nested deeper than kMaxXMLDepth, found at `line` and `column`.
    static XMLError tooDeep(int line, int column) {
        return {kXMLTooDeepCode, "elements nested deeper than " + std::to_string(kMaxXMLDepth) + " levels", line,
                column};
    }
    // The refusal of a text past a limit of XMLTextLimits, found on `line`; none when it is within them.
    static XMLError pastLimit(XMLTextLimits::Exceeded what, int line) {
        if (what == XMLTextLimits::Exceeded::Attributes)
            return {kXMLTooDeepCode, "an element with more than " + std::to_string(kMaxXMLAttributes) + " attributes",
                    line, 0};
        return {kXMLTooDeepCode,
                "more elements and attributes than are read (" + std::to_string(kMaxXMLReadBytes / (1024 * 1024)) +
                    " MB once read)",
                line, 0};
    }
};

}  // namespace platform
