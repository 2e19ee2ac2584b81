#pragma once
// The worst shapes of what comes from outside, each grown to a given size, and the reader that handles it: a JSON
// reply (up to ReplyLimits::kJSON), a configuration or content file read by the data layer's reader and by the
// dictionary reader (up to ReplyLimits::kXMLFile), a feed through the event parser (up to ReplyLimits::kFeed) and
// a reply's header lines. The growth bench grows each from 1x to 16x and prints the time per step; the cost
// test reads each at its limit within the budget. Shared by both.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/XMLReader.h"
#include "platform/foundation/JSON.h"
#include "platform/net/HttpHeaders.h"
#include "platform/net/ReplyLimits.h"
#include "platform/xml/XMLDictionary.h"
#include "platform/xml/XMLParser.h"

namespace growthshapes {

// The most attributes an element may carry, and header bytes a reply block (the readers' own limits).
constexpr std::size_t kAttributesPerElement = 256;
constexpr std::size_t kHeaderBytes = 256 * 1024;
constexpr std::size_t kHeaderFields = 256;

struct Shape {
    const char* name;
    std::size_t limit;                             // the largest text of the format accepted
    std::function<std::string(std::size_t)> make;  // a text of about that many bytes, never more
    // Reads the text; answers whether it was read (false: refused as too large or past a limit). What was read is
    // let go of before it answers, so that the memory it took shows as the peak.
    std::function<bool(const std::string&)> read;
    // Memory the read may take beyond ten times the text's size (a page's pictures, whatever the page's size).
    std::size_t memoryAllowance = 0;
};

// Repeats `item(i)` (joined by `separator`) between `head` and `tail` while the whole stays within `size`.
inline std::string repeated(std::size_t size, const std::string& head, const std::string& tail,
                            const std::function<std::string(std::size_t)>& item, const char* separator = "") {
    std::string text = head;
    const std::string sep = separator;
    for (std::size_t i = 0;; ++i) {
        std::string next = (i ? sep : "") + item(i);
        if (text.size() + next.size() + tail.size() > size) break;
        text += next;
    }
    return text + tail;
}

// A number of a fixed width, so that items keep one size as they grow.
inline std::string numbered(std::size_t i, int width = 7) {
    std::string digits = std::to_string(i);
    return std::string(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, '0') + digits;
}

inline std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

inline bool readJSON(const std::string& text) { return !platform::parseJSON(text).is_discarded(); }

inline bool readWithXMLReader(const std::string& text) {
    auto reader = XMLReader::create();
    reader->setXmlString(text);
    return !reader->error() && !reader->result().empty();
}

inline bool readWithXMLDictionary(const std::string& text) { return platform::XMLDictionary::read(text).has_value(); }

inline bool readWithXMLParser(const std::string& text) {
    struct Counter : platform::XMLParserDelegate {
        std::size_t elements = 0;
        void didStartElement(platform::XMLParser&, const std::string&, const platform::XMLAttributes&) override {
            ++elements;
        }
    };
    auto counter = std::make_shared<Counter>();
    auto parser = platform::XMLParser::create();
    parser->setDelegate(counter);
    // In pieces, the way a feed arrives.
    constexpr std::size_t kPiece = 16 * 1024;
    for (std::size_t at = 0; at < text.size(); at += kPiece)
        if (!parser->parseChunk(std::string_view(text).substr(at, kPiece))) return false;
    return parser->finish();
}

// Header lines "Name: value" as the network thread collects them, one per line of the text, refused past the
// fields a reply block may carry.
inline bool readHeaderLines(const std::string& text) {
    platform::HttpHeaders headers;
    std::size_t start = 0, fields = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            if (++fields > kHeaderFields) return false;
            headers.add(line.substr(0, colon), line.substr(colon + 2));
        }
        start = end + 1;
    }
    return !headers.empty();
}

inline std::string attributes(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"v\"";
    return text;
}

inline std::vector<Shape> all() {
    using platform::ReplyLimits;
    const std::size_t json = ReplyLimits::kJSON, xml = ReplyLimits::kXMLFile, feed = ReplyLimits::kFeed;
    const std::string configHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration><application>";
    const std::string configTail = "</application></configuration>";
    return {
        // JSON replies.
        {"json: many members", json,
         [](std::size_t n) {
             return repeated(
                 n, "{", "}", [](std::size_t i) { return "\"m" + numbered(i) + "\":0"; }, ",");
         },
         readJSON},
        {"json: many tiny items", json,
         [](std::size_t n) {
             return repeated(
                 n, "[", "]", [](std::size_t) { return std::string("0"); }, ",");
         },
         readJSON},
        {"json: many small objects", json,
         [](std::size_t n) {
             return repeated(
                 n, "[", "]", [](std::size_t) { return std::string("{}"); }, ",");
         },
         readJSON},
        {"json: many usage records", json,
         [](std::size_t n) {
             return repeated(
                 n, "{\"Balance\":{\"QuotaUsage\":{\"Quota\":[", "]}}}",
                 [](std::size_t i) { return "{\"Name\":\"q" + numbered(i) + "\",\"Used\":\"1\",\"Max\":\"2\"}"; }, ",");
         },
         readJSON},
        {"json: long texts", json,
         [](std::size_t n) {
             return repeated(
                 n, "[", "]", [](std::size_t) { return "\"" + std::string(200, 'x') + "\\u00e9\\n\""; }, ",");
         },
         readJSON},
        {"json: deep nesting", json,
         [](std::size_t n) {
             return repeated(
                 n, "[", "]", [](std::size_t) { return nested(platform::kMaxJSONDepth - 1, "{\"k\":", "1", "}"); },
                 ",");
         },
         readJSON},
        // Configuration and content files, through the data layer's reader.
        {"xml reader: many names", xml,
         [configHead, configTail](std::size_t n) {
             return repeated(n, configHead, configTail, [](std::size_t i) {
                 std::string name = "n" + numbered(i);
                 return "<" + name + ">v</" + name + ">";
             });
         },
         readWithXMLReader},
        {"xml reader: many attributes", xml,
         [configHead, configTail](std::size_t n) {
             return repeated(n, configHead, configTail, [](std::size_t i) {
                 return "<e" + numbered(i) + attributes(kAttributesPerElement) + "/>";
             });
         },
         readWithXMLReader},
        {"xml reader: one element of all attributes", xml,
         [](std::size_t n) {
             return repeated(n, "<configuration><application", "/></configuration>",
                             [](std::size_t i) { return " a" + numbered(i) + "=\"\""; });
         },
         readWithXMLReader},
        {"xml reader: one name again and again", xml,
         [configHead, configTail](std::size_t n) {
             return repeated(n, configHead, configTail, [](std::size_t) { return std::string("<t>text</t>"); });
         },
         readWithXMLReader},
        {"xml reader: deep nesting", xml,
         [configHead, configTail](std::size_t n) {
             return repeated(n, configHead, configTail,
                             [](std::size_t) { return nested(platform::kMaxXMLDepth - 4, "<d>", "x", "</d>"); });
         },
         readWithXMLReader},
        {"xml reader: long texts", xml,
         [configHead, configTail](std::size_t n) {
             return repeated(n, configHead, configTail, [](std::size_t i) {
                 std::string name = "n" + numbered(i);
                 return "<" + name + ">" + std::string(400, 't') + "</" + name + ">";
             });
         },
         readWithXMLReader},
        // The framework's XML replies, through the dictionary reader.
        {"xml dictionary: content links", xml,
         [](std::size_t n) {
             return repeated(n, "<content><locations><location>", "</location></locations></content>",
                             [](std::size_t i) {
                                 std::string k = numbered(i);
                                 return "<link><type>web</type><title>Link " + k + "</title><shortDescription>About " +
                                        k + "</shortDescription><iconUrl>http://127.0.0.1/icons/" + k +
                                        ".png</iconUrl><pageUrl>http://127.0.0.1/pages/" + k +
                                        ".html</pageUrl><priority>1</priority></link>\n";
                             });
         },
         readWithXMLDictionary},
        {"xml dictionary: many names", xml,
         [](std::size_t n) {
             return repeated(n, "<r>", "</r>", [](std::size_t i) {
                 std::string name = "n" + numbered(i);
                 return "<" + name + ">v</" + name + ">";
             });
         },
         readWithXMLDictionary},
        {"xml dictionary: many attributes", xml,
         [](std::size_t n) {
             return repeated(n, "<r>", "</r>", [](std::size_t i) {
                 return "<e" + numbered(i) + attributes(kAttributesPerElement) + "><c/></e" + numbered(i) + ">";
             });
         },
         readWithXMLDictionary},
        // A feed through the event parser, in pieces.
        {"xml parser: many attributes", feed,
         [](std::size_t n) {
             return repeated(n, "<rss>", "</rss>",
                             [](std::size_t) { return "<item" + attributes(kAttributesPerElement) + "/>"; });
         },
         readWithXMLParser},
        // Header lines of distinct names: as many as the fields allow with long values, and tiny ones.
        {"headers: fields at the limit", kHeaderBytes,
         [](std::size_t n) {
             return repeated(n, "", "", [n](std::size_t i) {
                 return "X-" + numbered(i) + ": " + std::string(n / kHeaderFields - 14, 'v') + "\n";
             });
         },
         readHeaderLines},
        {"headers: tiny fields", kHeaderBytes,
         [](std::size_t n) { return repeated(n, "", "", [](std::size_t i) { return "X-" + numbered(i) + ": v\n"; }); },
         readHeaderLines},
    };
}

}  // namespace growthshapes
