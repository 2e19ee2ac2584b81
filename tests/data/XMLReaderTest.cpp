/*
 * Feeds XML texts to the reader and compares the nested value it builds with the expected JSON.
 * Setting the text does the parsing; afterwards the result and the error can be asked for
 * independently, and a text that breaks off still yields what was read. The simple tests go
 * through read(), which looks at the result alone, while the limit tests keep the reader to check
 * its error code as well.
 */
#include "data/XMLReader.h"
#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class XMLReaderTest : public testsupport::PlatformTest {
protected:
    // Each text gets a fresh reader, so nothing carries over between cases. The error is dropped
    // here, which lets cut or invalid texts be checked by their result.
    static Value read(const std::string& text) {
        auto reader = XMLReader::create();
        reader->setXmlString(text);
        return reader->result();
    }
};

TEST_F(XMLReaderTest, ElementsReadAsTextsDictionariesListsAndEmptyTexts) {
    struct Case {
        const char* xml;
        const char* expected;  // JSON of the result
    };
    // Repeated elements depend on their content: texts are joined, so 1 and 2 give "12", while
    // dictionaries become a list. An empty first element counts as text, and a dictionary after it
    // is lost. An attribute and a child of the same name share one entry, giving "attrchild".
    // Prefixes stay part of the names, and a namespace declaration is kept like an attribute.
    const Case cases[] = {
        {"<a>x</a>", R"({"a":"x"})"},
        {"<a k=\"v\">x</a>", R"({"a":"x"})"},  // text wins over attributes
        {"<a k=\"v\"/>", R"({"a":{"k":"v"}})"},
        {"<a/>", R"({"a":""})"},
        {"<r><b>1</b><b>2</b></r>", R"({"r":{"b":"12"}})"},
        {"<r><b k=\"1\"/><b k=\"2\"/><b k=\"3\"/></r>", R"({"r":{"b":[{"k":"1"},{"k":"2"},{"k":"3"}]}})"},
        {"<r><b/><b k=\"2\"/></r>", R"({"r":{"b":""}})"},
        {"<r><b><c>1</c></b></r>", R"({"r":{"b":{"c":"1"}}})"},
        {"<r k=\"attr\"><k>child</k></r>", R"({"r":{"k":"attrchild"}})"},
        {"<r><s> + </s></r>", R"({"r":{"s":" + "}})"},  // blanks inside a text are kept
        {"<r><s> </s></r>", R"({"r":{"s":" "}})"},
        {"<p:r xmlns:p=\"urn:x\"><p:b>1</p:b></p:r>", R"({"p:r":{"xmlns:p":"urn:x","p:b":"1"}})"},
        {"<r>&lt;&amp;&gt;</r>", R"({"r":"<&>"})"},
    };
    // The expected JSON is parsed first, so its spacing has no influence on the comparison.
    for (const auto& c : cases) EXPECT_EQ(read(c.xml), Value::parse(c.expected)) << c.xml;
}

// Indentation does not hide anything: text on its own line is kept (trimmed), children after blank text are
// kept, and CDATA is text.
TEST_F(XMLReaderTest, IndentedTextChildrenAfterBlanksAndCdata) {
    // The raw string opens directly with the declaration, because XML allows nothing before it,
    // not even a line break.
    Value result = read(R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration>
  <application showTimestamp="true">
    <passwordResetUrl>
      https://example.net/reset
    </passwordResetUrl>
    <text><![CDATA[<b>bold</b> & more]]></text>
  </application>
</configuration>)");
    Value expected = Value::parse(R"({"configuration":{"application":{"showTimestamp":"true",
        "passwordResetUrl":"https://example.net/reset","text":"<b>bold</b> & more"}}})");
    EXPECT_EQ(result, expected);
    EXPECT_EQ(read("<r> <b>x</b></r>"), Value::parse(R"({"r":{"b":"x"}})"));
    EXPECT_EQ(read("<r>\t<b>x</b>\n</r>"), Value::parse(R"({"r":{"b":"x"}})"));
}

TEST_F(XMLReaderTest, ACutFileKeepsWhatWasRead) {
    // The text breaks off inside the second title. That second link has already been opened, so
    // link is a list, while the single location stays a dictionary.
    Value result = read("<content><locations><location page=\"a\"><link><title>One</title></link><link><title>Tw");
    const Value& location = result["content"]["locations"]["location"];
    EXPECT_EQ(location["page"], "a");
    // Stops the test here if link is no list, since the next check indexes into it.
    ASSERT_TRUE(location["link"].is_array());
    EXPECT_EQ(location["link"][0]["title"], "One");
    // A text without any element gives an empty dictionary, so callers can look up keys without a
    // special case.
    EXPECT_EQ(read("not xml at all"), Value::object());
    EXPECT_EQ(read(""), Value::object());
}

// No entity is expanded and nothing outside the text is read: neither an external entity nor an external DTD.
TEST_F(XMLReaderTest, NoExternalEntityOrDtdIsFetched) {
    // A real, readable file, so that its content would show up in the result if the entity were
    // followed.
    auto secret = home() / "secret.txt";
    ASSERT_TRUE(platform::writeFileAtomically(secret, "TOP-SECRET"));
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret.string() +
                      "\">]>\n<r><a>&x;</a><b>kept</b></r>";
    Value result = read(xml);
    EXPECT_EQ(result.dump().find("TOP-SECRET"), std::string::npos) << result.dump();

    // Each level multiplies by ten: a is 10 letters, b is 100 and c is 1000. Finding even four in
    // a row would mean that an entity was expanded.
    std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<r><v>&c;</v></r>";
    EXPECT_EQ(read(laughs).dump().find("aaaa"), std::string::npos);

    std::string externalDtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + secret.string() + "\"><r>ok</r>";
    // The named file exists but holds no DTD. The reader must neither need it nor fail over it.
    EXPECT_EQ(read(externalDtd), Value::parse(R"({"r":"ok"})"));
}

TEST_F(XMLReaderTest, Utf8Check) {
    EXPECT_TRUE(XMLReader::isValidUTF8("plain ascii"));
    EXPECT_TRUE(XMLReader::isValidUTF8("Ærø \xE2\x82\xAC"));
    EXPECT_FALSE(XMLReader::isValidUTF8("\xC6r\xF8"));     // Latin-1
    // The first two bytes of the three-byte character accepted above.
    EXPECT_FALSE(XMLReader::isValidUTF8("\xE2\x82"));      // cut sequence
    EXPECT_FALSE(XMLReader::isValidUTF8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(XMLReader::isValidUTF8("\xED\xA0\x80"));  // surrogate
}

}  // namespace

namespace {
// The attribute on each level matters: it makes even the innermost element a dictionary instead of
// an empty text, so depthOf() counts it. Depth 2 gives <a k="0"><a k="1"></a></a>, which counts as
// 2.
std::string nestedXML(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a k=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}
// Follows "a" from dictionary to dictionary and stops at the first level without one. A loop
// rather than recursion, so the depth of the result costs no stack.
int depthOf(const Value& result) {
    int depth = 0;
    for (const Value* at = &result; (at = platform::values::dictionary(*at, "a"));) ++depth;
    return depth;
}
}  // namespace

// Elements nested deeper than the limit stop the reader with its error; what was read above them is kept like
// in a cut file, so the result is never deeper than the limit. The deepest text allowed reads whole.
TEST_F(XMLReaderTest, ElementsNestedTooDeepStopTheReader) {
    auto reader = XMLReader::create();
    reader->setXmlString(nestedXML(platform::kMaxXMLDepth));
    EXPECT_FALSE(reader->error());
    EXPECT_EQ(depthOf(reader->result()), platform::kMaxXMLDepth);

    // One level past the limit checks the exact boundary, 100000 a text far beyond it. Both must
    // stop at the same depth.
    for (int depth : {platform::kMaxXMLDepth + 1, 100000}) {
        reader = XMLReader::create();
        reader->setXmlString(nestedXML(depth));
        ASSERT_TRUE(reader->error()) << depth;
        EXPECT_EQ(reader->error()->code, platform::kXMLTooDeepCode);
        EXPECT_EQ(depthOf(reader->result()), platform::kMaxXMLDepth);
    }

    reader = XMLReader::create();
    reader->setXmlString("<a><b>");
    ASSERT_TRUE(reader->error());
    // An unfinished text is an error too, but with another code, so a caller can tell it from one
    // nested too deep.
    EXPECT_NE(reader->error()->code, platform::kXMLTooDeepCode);
    EXPECT_EQ(reader->result(), Value::parse(R"({"a":{"b":""}})"));
}

// A text past the readers' limits is not read at all and says which limit; one just inside is read whole.
TEST_F(XMLReaderTest, TextsPastTheLimitsAreRefusedWhole) {
    // Attribute names are numbered because XML forbids repeating one within an element. A count of
    // 2 gives <e a0="0" a1="1"/>. The element after it shows whether reading went on past the
    // attributes.
    auto withAttributes = [](int count) {
        std::string xml = "<configuration><application><e";
        for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return xml + "/><kept>yes</kept></application></configuration>";
    };
    auto reader = XMLReader::create();
    reader->setXmlString(withAttributes(platform::kMaxXMLAttributes));
    EXPECT_FALSE(reader->error());
    // The element has attributes and nothing else, so the size of its dictionary is the number of
    // attributes read.
    EXPECT_EQ(reader->result()["configuration"]["application"]["e"].size(), size_t(platform::kMaxXMLAttributes));
    EXPECT_EQ(reader->result()["configuration"]["application"]["kept"], "yes");

    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"attributes", withAttributes(platform::kMaxXMLAttributes + 1)},
        {"tiny elements", "<configuration>" +
                              [] {
                                  // Builds 3 MiB from 4-byte elements, which makes 786432 of them:
                                  // shallow and without attributes, so neither depth nor attribute
                                  // count can be the reason for the refusal.
                                  std::string many;
                                  while (many.size() < (3u << 20)) many += "<a/>";
                                  return many;
                              }() +
                              "</configuration>"},
    };
    for (auto& c : cases) {
        reader = XMLReader::create();
        reader->setXmlString(c.xml);
        ASSERT_TRUE(reader->error()) << c.name;
        // The code is shared with texts nested too deep, but the result differs: there the upper
        // levels are kept, here it is empty.
        EXPECT_EQ(reader->error()->code, platform::kXMLTooDeepCode) << c.name;
        EXPECT_EQ(reader->result(), Value::object()) << c.name;
    }
}
