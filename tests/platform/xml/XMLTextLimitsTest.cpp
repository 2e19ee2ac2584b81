// The limits on XML from outside: attributes per element, counted in start tags only whatever markup lies around
// them and wherever the text is cut, and the bound on what a text becomes once read; every reader refuses a text
// past them before libxml2 reads it.
#include "platform/xml/XMLTextLimits.h"

#include "platform/xml/XMLDictionary.h"
#include "platform/xml/XMLDocument.h"
#include "platform/xml/XMLParser.h"
#include "tests/support/PlatformTest.h"

using platform::kMaxXMLAttributes;
using platform::XMLTextLimits;
using Exceeded = platform::XMLTextLimits::Exceeded;

namespace {

class XMLTextLimitsTest : public testsupport::PlatformTest {};

std::string attributes(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"x\"";
    return text;
}

TEST_F(XMLTextLimitsTest, CountsAttributesOfStartTagsOnly) {
    const std::string atLimit = attributes(kMaxXMLAttributes), pastLimit = attributes(kMaxXMLAttributes + 1);
    struct Case {
        const char* name;
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {"at the limit", "<r" + atLimit + "/>", true},
        {"one more", "<r" + pastLimit + "/>", false},
        {"one more, single quotes", "<r" + pastLimit.substr(0, 8) + " b='1'" + atLimit.substr(8) + "/>", false},
        {"many elements at the limit", "<r><e" + atLimit + "/><e" + atLimit + "/><e" + atLimit + "/></r>", true},
        {"equals signs in a value", "<r a=\"" + std::string(1000, '=') + "\" b='=" + std::string(500, '=') + "'/>",
         true},
        {"in a comment", "<r><!-- <e" + pastLimit + "/> --></r>", true},
        {"in a CDATA section", "<r><![CDATA[ <e" + pastLimit + "/> ]]></r>", true},
        {"in a processing instruction", "<r><?pi" + pastLimit + "?></r>", true},
        {"in text", "<r>" + std::string(2000, '=') + "</r>", true},
        {"after a comment", "<r><!-- x --><e" + pastLimit + "/></r>", false},
        {"after a DOCTYPE with a subset",
         "<?xml version=\"1.0\"?><!DOCTYPE r [ <!ENTITY x \"<e" + pastLimit + ">\"> <!-- ' --> <?p ]?> ]><r" +
             pastLimit + "/>",
         false},
        {"a DOCTYPE's quoted texts", "<!DOCTYPE r SYSTEM \"a[b]>\"><r" + atLimit + "/>", true},
        {"lines in text, values and tags before the refusal",
         "<r>\n\ntext\n<e a=\"1\n2\"\n b='\n'>x</e\n><!--\n--><e\n" + pastLimit + "/></r>", false},
    };
    for (const auto& c : cases) {
        XMLTextLimits whole;
        whole.feed(c.text);
        EXPECT_EQ(XMLTextLimits::check(c.text) == Exceeded::None, c.within) << c.name;
        for (size_t piece : {1, 2, 3, 64}) {
            XMLTextLimits limit;
            bool within = true;
            for (size_t at = 0; at < c.text.size(); at += piece)
                within = limit.feed(std::string_view(c.text).substr(at, piece)) && within;
            EXPECT_EQ(within, c.within) << c.name << " in pieces of " << piece;
            // Cut anywhere, the text is counted alike: the line of a refusal and the bound on what it becomes.
            EXPECT_EQ(limit.line(), whole.line()) << c.name << " in pieces of " << piece;
            EXPECT_EQ(limit.readBytesBound(), whole.readBytesBound()) << c.name << " in pieces of " << piece;
        }
    }
    int line = 0;
    EXPECT_EQ(XMLTextLimits::check("<r>\n<e/>\n<e" + pastLimit + "/></r>", &line), Exceeded::Attributes);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(XMLTextLimits::check(cases[std::size(cases) - 1].text, &line), Exceeded::Attributes);
    EXPECT_EQ(line, 10);
}

// Elements and attributes are counted at what they take once read: a text that would become more than
// kMaxXMLReadBytes is refused however it is cut into elements, and the largest content files are far inside.
TEST_F(XMLTextLimitsTest, TextsThatWouldTakeTooMuchRoomOnceReadAreRefused) {
    auto many = [](const std::string& item, size_t bytes) {
        std::string text = "<r>";
        while (text.size() + item.size() + 4 <= bytes) text += item;
        return text + "</r>";
    };
    constexpr size_t kFile = 4 << 20;
    EXPECT_EQ(XMLTextLimits::check(many("<a/>", kFile)), Exceeded::Size);
    EXPECT_EQ(XMLTextLimits::check(many("<a b='' c='' d=''/>", kFile)), Exceeded::Size);
    EXPECT_EQ(XMLTextLimits::check(many("<a>" + std::string(1000, 'x') + "</a>", kFile)), Exceeded::None);
    // Content of 5,000 links with all their fields, and more.
    const std::string link =
        "<link><type>web</type><title>Link 1234</title><shortDescription>About link 1234"
        "</shortDescription><iconUrl>http://127.0.0.1/icons/1234.png</iconUrl><pageUrl>"
        "http://127.0.0.1/pages/1234.html</pageUrl><priority>1</priority></link>\n";
    XMLTextLimits limits;
    EXPECT_TRUE(limits.feed(many(link, 5000 * link.size())));
    EXPECT_LT(limits.readBytesBound(), platform::kMaxXMLReadBytes / 4);
    EXPECT_EQ(XMLTextLimits::check(many(link, kFile)), Exceeded::None);
}

TEST_F(XMLTextLimitsTest, EveryReaderRefusesAnElementPastTheLimit) {
    const std::string document = "<r><e" + attributes(100000) + "/></r>";
    platform::XMLError error;
    EXPECT_EQ(platform::XMLDocument::parse(document, {}, &error), nullptr);
    EXPECT_EQ(error.code, platform::kXMLTooDeepCode);
    EXPECT_EQ(error.message, "an element with more than 256 attributes");
    EXPECT_FALSE(platform::XMLDictionary::read(document));

    struct Log : platform::XMLParserDelegate {
        int starts = 0;
        std::optional<platform::XMLError> error;
        void didStartElement(platform::XMLParser&, const std::string&, const platform::XMLAttributes&) override {
            ++starts;
        }
        void parseErrorOccurred(platform::XMLParser&, const platform::XMLError& e) override { error = e; }
    };
    auto log = std::make_shared<Log>();
    auto parser = platform::XMLParser::create();
    parser->setDelegate(log);
    EXPECT_TRUE(parser->parseChunk("<r><ok" + attributes(kMaxXMLAttributes) + "/>"));
    EXPECT_FALSE(parser->parseChunk(document.substr(3)));
    EXPECT_FALSE(parser->finish());
    ASSERT_TRUE(log->error);
    EXPECT_EQ(log->error->code, platform::kXMLTooDeepCode);
    EXPECT_EQ(log->starts, 2);  // the elements before the piece that went past the limit
}

}  // namespace
