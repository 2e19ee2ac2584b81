#include "platform/xml/XMLDictionary.h"

#include <string>

#include "tests/support/PlatformTest.h"

using platform::Value;
using platform::XMLDictionary;

namespace {

class XMLDictionaryTest : public testsupport::PlatformTest {};

// Each shape read straight from the bytes gives what the whole tree gives, and that is the value expected.
TEST_F(XMLDictionaryTest, ReadsEveryShapeAsTheDocumentTreeDoes) {
    struct Case {
        std::string xml;
        std::string expected;  // JSON; "null" when the bytes do not read
    };
    const std::string spaces(400, ' ');
    const Case cases[] = {
        {"<a/>", R"({"a": {}})"},
        {"<a>only text</a>", R"({"a": {}})"},
        {"<a><b>1</b><c/></a>", R"({"a": {"b": "1", "c": ""}})"},
        // Repeated dictionaries become a list; a leaf replaces what the name held, a list included.
        {"<a><b><c>1</c></b><b><c>2</c></b><b><c>3</c></b></a>",
         R"({"a": {"b": [{"c": "1"}, {"c": "2"}, {"c": "3"}]}})"},
        {"<a><b><c>1</c></b><b>leaf</b><b><c>2</c></b></a>", R"({"a": {"b": ["leaf", {"c": "2"}]}})"},
        {"<a><b><c>1</c></b><b><c>2</c></b><b>leaf</b></a>", R"({"a": {"b": "leaf"}})"},
        {"<a>text<b>1</b>more<b><c/></b></a>", R"({"a": {"b": ["1", {"c": ""}]}})"},
        // Text and CDATA of a leaf are joined; references to the predefined entities and characters are text.
        {"<a><b>x<![CDATA[<y>]]>z&amp;&#65;</b></a>", R"({"a": {"b": "x<y>z&A"}})"},
        // Blank text: kept in a leaf that holds nothing else, dropped where libxml2 takes it for layout.
        {"<a><b>  </b><c>  <!--x-->  </c><d> <![CDATA[y]]> </d><e>x<!--c-->  </e></a>",
         R"({"a": {"b": "  ", "c": "", "d": "y ", "e": "x  "}})"},
        {"<a><b><!--1-->\xc3\xa9<!--2-->  </b><c><!--1-->x<!--2-->  </c><d> <?pi x?> </d></a>",
         R"({"a": {"b": "\u00e9  ", "c": "x", "d": ""}})"},
        {"<a xml:space='preserve'><b><!--c-->  </b></a>", R"({"a": {"b": "  "}})"},
        {"<a><b>" + spaces + "</b><c>" + spaces + "<!--c--> </c></a>", R"({"a": {"b": ")" + spaces + R"(", "c": ""}})"},
        // Declared element content drops blank text; an entity of the document's own adds nothing to a leaf.
        {"<!DOCTYPE a [<!ELEMENT b (c)*><!ELEMENT d (#PCDATA)><!ENTITY e 'E<f>F</f>'>]>"
         "<a><b>  </b><d> </d><g>&e;</g><g>x&e;y</g></a>",
         R"({"a": {"b": "", "d": " ", "g": "xy"}})"},
        // Names without their prefixes; declared encodings give way to UTF-8.
        {"<p:a xmlns:p='urn:p'><p:b>1</p:b><b>2</b></p:a>", R"({"a": {"b": "2"}})"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a><b>\xc3\xa6</b></a>", R"({"a": {"b": "\u00e6"}})"},
        {"<a>\r\n <b>1\r\n2</b>\r\n</a>", R"({"a": {"b": "1\n2"}})"},
        // Not documents.
        {"", "null"},
        {"not xml", "null"},
        {"<a><b></a>", "null"},
        {"<a/><b/>", "null"},
        {"<!DOCTYPE a [<!ENTITY x '&x;'>]><a><b>&x;</b></a>", "null"},
    };
    for (auto& c : cases) {
        auto streamed = XMLDictionary::read(c.xml);
        auto reference = XMLDictionary::readThroughTree(c.xml);
        auto expected = Value::parse(c.expected);
        ASSERT_EQ(streamed.has_value(), reference.has_value()) << c.xml;
        if (expected.is_null()) {
            EXPECT_FALSE(streamed) << c.xml;
            continue;
        }
        ASSERT_TRUE(streamed) << c.xml;
        EXPECT_EQ(*streamed, *reference) << c.xml;
        EXPECT_EQ(*streamed, expected) << c.xml;
    }
}

// Deep but allowed nesting reads; one level more than the limit does not.
TEST_F(XMLDictionaryTest, KeepsTheDepthLimit) {
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i) xml += "<e>";
        xml += "x";
        for (int i = 0; i < depth; ++i) xml += "</e>";
        return xml;
    };
    auto allowed = XMLDictionary::read(nested(platform::kMaxXMLDepth));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(*allowed, *XMLDictionary::readThroughTree(nested(platform::kMaxXMLDepth)));
    EXPECT_FALSE(XMLDictionary::read(nested(platform::kMaxXMLDepth + 1)));
}

}  // namespace
