/*
 * Checks the event-driven XML parser by recording each delegate callback as one line of text and
 * comparing the whole list. EventLog does the recording, and parseWhole() joins a log to a new
 * parser, feeds it a complete document and returns the verdict with the log. Tests that cut the
 * text or need the parser afterwards set up the pair themselves, calling parseChunk() for each
 * piece and finish() after the last. Since lists are compared whole, an extra, missing or
 * reordered event fails a test just as a wrong one does.
 */
#include "platform/xml/XMLParser.h"

#include <fstream>

#include "tests/support/PlatformTest.h"

using platform::XMLAttributes;
using platform::XMLError;
using platform::XMLParser;

namespace {

// Writes every event as one line; can abort the parse at a chosen element.
class EventLog : public platform::XMLParserDelegate {
public:
    std::vector<std::string> events;
    // Set only by parseErrorOccurred(), so it stays empty as long as no error has been reported to
    // the delegate.
    std::optional<XMLError> error;
    // Compared with the name of each started element; while it is empty it matches none, since an
    // XML name has at least one character.
    std::string abortAt;

    // The line is stored before the abort, so the element that triggers it is still the last entry
    // in the log.
    void didStartElement(XMLParser& parser, const std::string& name, const XMLAttributes& attributes) override {
        std::string line = "start " + name;
        for (auto& [key, value] : attributes) line += " " + key + "=" + value;
        events.push_back(line);
        if (name == abortAt) parser.abortParsing();
    }
    // The brackets make blank text and line breaks visible in a failed comparison.
    void foundCharacters(XMLParser&, const std::string& text) override { events.push_back("text [" + text + "]"); }
    void didEndElement(XMLParser&, const std::string& name) override { events.push_back("end " + name); }
    void foundCDATA(XMLParser&, const std::string& bytes) override { events.push_back("cdata [" + bytes + "]"); }
    void parseErrorOccurred(XMLParser&, const XMLError& e) override {
        // Only the position of the error goes into the list; its code and message are kept apart,
        // so expected lists need not repeat the library's wording.
        events.push_back("error");
        error = e;
    }
};

struct Run {
    bool ok;
    std::shared_ptr<EventLog> log;
};

Run parseWhole(std::string_view document, std::string abortAt = "") {
    auto log = std::make_shared<EventLog>();
    log->abortAt = std::move(abortAt);
    auto parser = XMLParser::create();
    parser->setDelegate(log);
    return {parser->parse(document), log};
}

class XMLParserTest : public testsupport::PlatformTest {};

// Packs the awkward cases into one document: an attribute with an undeclared prefix, a reference
// inside text, two-byte characters, a CDATA section, an empty element and a comment.
const char* const kContent =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<content version=\"2\">\n"
    "  <locations>\n"
    "    <location id=\"a\" qx:kind=\"menu\"><title>Tarife &amp; Optionen</title></location>\n"
    "    <location id=\"b\"><title>Grüße</title><html><![CDATA[<b>bold</b> & more]]></html><empty/></location>\n"
    "  </locations>\n"
    "  <!-- a comment -->\n"
    "</content>\n";

TEST_F(XMLParserTest, ReportsElementsAttributesTextAndCDATAInOrder) {
    auto run = parseWhole(kContent);
    ASSERT_TRUE(run.ok);
    // Text arrives in one event even where the source breaks it up: the reference does not split
    // "Tarife & Optionen", and the blanks on either side of the comment join into one text. CDATA
    // keeps an event of its own, and the empty element gives both a start and an end.
    const std::vector<std::string> expected = {
        "start content version=2",
        "text [\n  ]",
        "start locations",
        "text [\n    ]",
        "start location id=a qx:kind=menu",
        "start title",
        "text [Tarife & Optionen]",
        "end title",
        "end location",
        "text [\n    ]",
        "start location id=b",
        "start title",
        "text [Grüße]",
        "end title",
        "start html",
        "cdata [<b>bold</b> & more]",
        "end html",
        "start empty",
        "end empty",
        "end location",
        "text [\n  ]",
        "end locations",
        "text [\n  \n]",
        "end content",
    };
    EXPECT_EQ(run.log->events, expected);
}

TEST_F(XMLParserTest, EventsDoNotDependOnWhereTheTextIsCut) {
    auto whole = parseWhole(kContent).log->events;
    std::string document = kContent;
    // Both pieces are non-empty at every cut, and the cuts fall inside tags, the reference,
    // two-byte characters and the CDATA markers too.
    for (size_t cut = 1; cut < document.size(); ++cut) {
        auto log = std::make_shared<EventLog>();
        auto parser = XMLParser::create();
        parser->setDelegate(log);
        ASSERT_TRUE(parser->parseChunk(document.substr(0, cut)));
        ASSERT_TRUE(parser->parseChunk(document.substr(cut)));
        ASSERT_TRUE(parser->finish());
        ASSERT_EQ(log->events, whole) << "cut at " << cut;
    }
    // One byte at a time.
    auto log = std::make_shared<EventLog>();
    auto parser = XMLParser::create();
    parser->setDelegate(log);
    // The view points at the loop variable and is good only during the call, so the parser has to
    // copy whatever it needs from an unfinished token.
    for (char c : document) parser->parseChunk(std::string_view(&c, 1));
    ASSERT_TRUE(parser->finish());
    EXPECT_EQ(log->events, whole);
}

TEST_F(XMLParserTest, TheFirstErrorStopsTheParserAfterTheTextReadSoFar) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> events;
    };
    // Text already read is delivered before the error: "tex" is reported although its element
    // never closes. Nothing follows the error, neither an end for the open elements nor the d
    // after the wrong tag.
    const std::vector<Case> cases = {
        {"cut in the middle",
         "<a><b>1</b><b>tex",
         {"start a", "start b", "text [1]", "end b", "start b", "text [tex]", "error"}},
        {"mismatched tag", "<a><b>x</c><d/></a>", {"start a", "start b", "text [x]", "error"}},
        {"not XML", "{\"json\": true}", {"error"}},
        {"empty", "", {"error"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = parseWhole(c.document);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.log->events, c.events);
        ASSERT_TRUE(run.log->error);
        EXPECT_NE(run.log->error->code, 0);
        EXPECT_FALSE(run.log->error->message.empty());
    }
}

TEST_F(XMLParserTest, AbortingFromACallbackStopsEveryFurtherEvent) {
    auto parser = XMLParser::create();
    auto log = std::make_shared<EventLog>();
    log->abortAt = "b";
    parser->setDelegate(log);
    EXPECT_FALSE(parser->parse("<a><b>text</b><c/></a>"));
    // The list has no "error" line: an abort is not reported to the delegate and is found only
    // through parse() returning false and the parser's error().
    EXPECT_EQ(log->events, (std::vector<std::string>{"start a", "start b"}));
    ASSERT_TRUE(parser->error());
    EXPECT_EQ(parser->error()->code, XMLParser::kAbortedCode);
}

TEST_F(XMLParserTest, EntityTricksFailWithoutExpandingOrReadingAnything) {
    auto secret = home() / "secret.txt";
    std::ofstream(secret) << "TOP-SECRET-MARKER";
    // Three documents point at the file, through a general entity, an external DTD and a parameter
    // entity. In the fourth each entity repeats the previous one ten times, so h would stand for
    // 10^8 characters.
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><r>&x;</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + secret.string() + "\"><r>a</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret.string() + "\">%p;]><r/>",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<r>&h;</r>",
    };
    for (auto& document : documents) {
        SCOPED_TRACE(document.substr(0, 80));
        auto run = parseWhole(document);
        std::string all;
        for (auto& event : run.log->events) all += event;
        EXPECT_EQ(all.find("SECRET"), std::string::npos);
        // One copy of the entity a is ten letters long, so twenty in a row would mean that a
        // nested entity had been expanded.
        EXPECT_EQ(all.find("aaaaaaaaaaaaaaaaaaaa"), std::string::npos);
        EXPECT_LT(all.size(), 200u);
    }
}

}  // namespace

namespace {
std::string nestedXML(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}
}  // namespace

// Elements nested deeper than the limit stop the parser with its error, whole or in chunks; the deepest
// document allowed reads whole.
TEST_F(XMLParserTest, ElementsNestedTooDeepStopTheParserWithTheirError) {
    auto within = parseWhole(nestedXML(platform::kMaxXMLDepth));
    EXPECT_TRUE(within.ok);
    // One start and one end per level plus the single x in the middle: 2 * 128 + 1 = 257 events.
    EXPECT_EQ(within.log->events.size(), 2u * platform::kMaxXMLDepth + 1);

    for (int depth : {platform::kMaxXMLDepth + 1, 100000}) {
        auto run = parseWhole(nestedXML(depth));
        EXPECT_FALSE(run.ok) << depth;
        ASSERT_TRUE(run.log->error) << depth;
        EXPECT_EQ(run.log->error->code, platform::kXMLTooDeepCode);
        EXPECT_EQ(run.log->error->message, "elements nested deeper than 128 levels");
        // The element that goes past the limit gets no start event: 128 starts and the error make
        // 129, for a document one level too deep as for one of 100000 levels.
        EXPECT_EQ(run.log->events.size(), static_cast<size_t>(platform::kMaxXMLDepth) + 1) << "starts, then the error";
        EXPECT_EQ(run.log->events.back(), "error");
    }

    auto log = std::make_shared<EventLog>();
    auto parser = XMLParser::create();
    parser->setDelegate(log);
    std::string deep = nestedXML(1000);
    bool ok = true;
    // Seven bytes match neither the three of a start tag nor the four of an end tag, so the pieces
    // cut through tags. The text has 7001 bytes, and substr() clips the last piece to one.
    for (size_t at = 0; at < deep.size() && ok; at += 7) ok = parser->parseChunk(std::string_view(deep).substr(at, 7));
    // The error may come from a chunk or only at the end; finish() is called just when every chunk
    // was accepted.
    EXPECT_FALSE(ok && parser->finish());
    ASSERT_TRUE(parser->error());
    EXPECT_EQ(parser->error()->code, platform::kXMLTooDeepCode);
}
