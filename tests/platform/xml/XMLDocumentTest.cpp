/*
 * Checks the XML tree reader and writer from both ends: literal texts are parsed and walked from
 * root() down, and a tree built with create() and addChild() is written by xmlData() and parsed
 * again. A refused text gives no document and, where an XMLError is passed in, leaves the reason
 * there. Later tests turn to entity declarations, nesting depth and first use from several threads
 * at once. That last one parses in child processes, because a library is set up once per process.
 */
#include "platform/xml/XMLDocument.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/support/PlatformTest.h"

using platform::XMLDocument;
using platform::XMLElement;
using platform::XMLError;

namespace {

class XMLDocumentTest : public testsupport::PlatformTest {};

TEST_F(XMLDocumentTest, ReadsElementsByNameChildrenTextAndAttributes) {
    auto document = XMLDocument::parse(
        "<configuration><application version=\"3\" name=\"x\">\n"
        "  <link><title>One</title></link>\n"
        "  <link><title>Two &amp; <![CDATA[<three>]]></title></link>\n"
        "  <note/>\n"
        "</application></configuration>");
    ASSERT_TRUE(document);
    XMLElement root = document->root();
    EXPECT_EQ(root.name(), "configuration");
    XMLElement application = root.firstChild("application");
    ASSERT_TRUE(application);
    EXPECT_EQ(application.attribute("version"), "3");
    EXPECT_FALSE(application.attribute("missing"));
    EXPECT_EQ(application.attributes(),
              (std::vector<std::pair<std::string, std::string>>{{"version", "3"}, {"name", "x"}}));
    // The line breaks and indentation between the elements are text, not children, so the count is
    // three: two links and one note.
    ASSERT_EQ(application.children().size(), 3u);
    auto links = application.children("link");
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].firstChild("title").text(), "One");
    EXPECT_EQ(links[1].firstChild("title").text(), "Two & <three>");
    EXPECT_FALSE(application.firstChild("note").hasChildElements());
    EXPECT_EQ(application.firstChild("note").text(), "");
    EXPECT_TRUE(application.firstChild("nothing").isNull());
    // A missing child is a null element that still answers text(), so lookups can be chained
    // without a test at each step.
    EXPECT_EQ(application.firstChild("nothing").text(), "");
}

TEST_F(XMLDocumentTest, ReadOptionsControlCDATABlankTextAndEncoding) {
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\n  <b><![CDATA[x]]></b>\n  <c>Grüße</c></a>";

    auto plain = XMLDocument::parse(bytes);
    ASSERT_TRUE(plain);
    // In UTF-8 ü is the two bytes C3 BC; taken as ISO-8859-1 they become two separate characters,
    // so the text no longer matches.
    EXPECT_NE(plain->root().firstChild("c").text(), "Grüße") << "read as declared, the UTF-8 bytes are Latin-1";

    XMLDocument::ReadOptions options;
    options.cdataAsText = true;
    options.dropBlankText = true;
    options.forceUTF8 = true;
    auto forced = XMLDocument::parse(bytes, options);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->root().firstChild("c").text(), "Grüße");
    // text() on the root gathers what lies below it: x from the CDATA section in b, then Grüße
    // from c. Indentation, had it been kept, would stand before each of them.
    EXPECT_EQ(forced->root().text(), "xGrüße") << "blank text dropped";
}

TEST_F(XMLDocumentTest, MalformedDocumentsAreRefusedWithTheirError) {
    // Each text fails for its own reason: no input, a wrong end tag, no markup, an undeclared
    // entity, and a declaration with no root element after it.
    for (std::string bytes : {"", "<a><b></a>", "not xml", "<a>&undefined;</a>", "<?xml version=\"1.0\"?>"}) {
        // Declared inside the loop so that a code left by one text cannot pass for the error of
        // the next.
        XMLError error;
        EXPECT_FALSE(XMLDocument::parse(bytes, {}, &error)) << bytes;
        EXPECT_NE(error.code, 0) << bytes;
    }
}

TEST_F(XMLDocumentTest, WrittenDocumentsParseBackWithTheSameValues) {
    // Holds what a writer has to escape in text or in an attribute value: markup characters, both
    // kinds of quote, and the ]]> that may not stand literally in text.
    const std::string tricky = "a < b && c > \"d\" 'e' ]]> Grüße";
    auto document = XMLDocument::create("issue");
    ASSERT_TRUE(document);
    XMLElement root = document->root();
    root.addChild("summary", tricky);
    XMLElement device = root.addChild("device");
    device.setAttribute("model", tricky);
    device.addChild("name", "phone");
    // XML 1.0 has no way to write the control character 07, and the byte FF never occurs in UTF-8.
    // Each comes back as one U+FFFD, so the output stays well formed.
    device.addChild("control", std::string("bell\x07 and \xff byte"));
    // Names are checked, not escaped: a bad one yields a null element or false. The count of two
    // children after reading back shows that neither refused element was left in the tree.
    EXPECT_TRUE(root.addChild("bad name", "x").isNull());
    EXPECT_TRUE(root.addChild("<script>").isNull());
    EXPECT_FALSE(device.setAttribute("a=\"1\" b", "x"));

    std::string bytes = document->xmlData();
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    auto back = XMLDocument::parse(bytes);
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(back->root().name(), "issue");
    EXPECT_EQ(back->root().firstChild("summary").text(), tricky);
    EXPECT_EQ(back->root().firstChild("device").attribute("model"), tricky);
    EXPECT_EQ(back->root().firstChild("device").firstChild("name").text(), "phone");
    EXPECT_EQ(back->root().firstChild("device").firstChild("control").text(), "bell\uFFFD and \uFFFD byte");
    EXPECT_EQ(back->root().children().size(), 2u);

    EXPECT_FALSE(XMLDocument::create("1abc"));
    auto formatted = document->xmlData(true);
    EXPECT_NE(formatted.find("\n  <summary>"), std::string::npos) << formatted;
}

TEST_F(XMLDocumentTest, EntityTricksNeitherExpandNorReadFiles) {
    auto secret = home() / "secret.txt";
    // The stream is a temporary, closed at the end of this statement, so the marker is on disk
    // before the first parse.
    std::ofstream(secret) << "TOP-SECRET-MARKER";
    std::string file = "file://" + secret.string();
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity names the one before it ten times. From the 10 characters of a, b stands for 100
    // and k for 10^11, though the document itself stays under a kilobyte.
    for (char name = 'b'; name <= 'k'; ++name) {
        std::string previous(1, static_cast<char>(name - 1));
        laughs += "<!ENTITY " + std::string(1, name) + " \"";
        for (int i = 0; i < 10; ++i) laughs += "&" + previous + ";";
        laughs += "\">";
    }
    laughs += "]><r>&k;</r>";
    const std::vector<std::string> documents = {
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + file + "\">]><r>&x;</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + file + "\"><r>a</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + file + "\">%p;]><r/>",
        laughs,
    };
    for (auto& bytes : documents) {
        SCOPED_TRACE(bytes.substr(0, 90));
        for (bool cdataAsText : {false, true}) {
            XMLDocument::ReadOptions options;
            options.cdataAsText = cdataAsText;
            auto document = XMLDocument::parse(bytes, options);
            if (!document) continue;  // refusing the document is a safe outcome
            std::string text = document->root().text();
            std::string written = document->xmlData();
            // The search is case-sensitive, so the file name secret.txt, which may be written back
            // with the DOCTYPE, does not count as a leak of the contents.
            EXPECT_EQ(text.find("SECRET"), std::string::npos);
            EXPECT_EQ(written.find("SECRET"), std::string::npos);
            EXPECT_LT(text.size(), 1000u);
            // Looser than the bound on the text, because the written form may repeat the entity
            // declarations themselves.
            EXPECT_LT(written.size(), 10000u);
        }
    }
}

}  // namespace

// A tree nested deeper than the limit is refused with its error before it is built; the deepest allowed reads.
TEST_F(XMLDocumentTest, TreesNestedTooDeepAreRefused) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    auto within = XMLDocument::parse(nested(platform::kMaxXMLDepth));
    ASSERT_TRUE(within);
    XMLElement element = within->root();
    int depth = 0;
    // The root counts as level one, and the loop ends when firstChild() gives a null element, so
    // depth equals the number of nested tags.
    for (; element; element = element.firstChild("a")) ++depth;
    EXPECT_EQ(depth, platform::kMaxXMLDepth);

    for (int tooDeep : {platform::kMaxXMLDepth + 1, 100000}) {
        XMLError error;
        EXPECT_FALSE(XMLDocument::parse(nested(tooDeep), {}, &error)) << tooDeep;
        EXPECT_EQ(error.code, platform::kXMLTooDeepCode) << tooDeep;
        EXPECT_EQ(error.message, "elements nested deeper than 128 levels");
        EXPECT_EQ(error.line, 1);
    }
}

// Threads whose first libxml2 call comes at the same moment share one library set-up. Run in a fresh process
// (the re-executing death-test style), where nothing has touched libxml2 yet; under the leak checker a second
// set-up shows as a lost mutex and a failing exit.
TEST_F(XMLDocumentTest, FirstReadsOnManyThreadsAtOnceSetUpTheLibraryOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto readAllAtOnce = [] {
        constexpr int kThreads = 8;
        // A countdown that works as a starting gate: each thread takes one off and spins until it
        // reaches zero, so no parse begins before all eight threads are running.
        std::atomic<int> waiting{kThreads};
        std::atomic<int> read{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) {}
                if (XMLDocument::parse("<a><b>text</b></a>")) read.fetch_add(1);
            });
        for (auto& thread : threads) thread.join();
        // EXPECT_EXIT needs the child process to end by itself. The joins come first, so the count
        // is final: status 0 means that all eight parses gave a document.
        std::exit(read.load() == kThreads ? 0 : 1);
    };
    // Every run is a new process and so a new first use; a race that one run happens to miss has
    // five chances to show.
    for (int run = 0; run < 5; ++run) EXPECT_EXIT(readAllAtOnce(), ::testing::ExitedWithCode(0), "") << run;
}
