// The XML event parser, whole and in chunks cut at a point taken from the input, and the document tree with
// every read option, walked through its elements, texts and attributes and written back.
#include "fuzz/FuzzSupport.h"
#include "platform/xml/XMLDocument.h"
#include "platform/xml/XMLParser.h"

namespace {

// Counts what it receives, and at times aborts from inside a callback.
class Counter : public platform::XMLParserDelegate {
public:
    size_t events = 0;
    size_t abortAt = 0;
    void didStartElement(platform::XMLParser& parser, const std::string& name,
                         const platform::XMLAttributes& attributes) override {
        events += 1 + name.size() + attributes.size();
        if (abortAt && events >= abortAt) parser.abortParsing();
    }
    void foundCharacters(platform::XMLParser&, const std::string& text) override { events += text.size(); }
    void didEndElement(platform::XMLParser&, const std::string&) override { ++events; }
    void foundCDATA(platform::XMLParser&, const std::string& bytes) override { events += bytes.size(); }
    void parseErrorOccurred(platform::XMLParser&, const platform::XMLError& error) override {
        events += error.message.size();
    }
};

void walk(const platform::XMLElement& element, int depth) {
    if (depth > platform::kMaxXMLDepth) __builtin_trap();  // the tree is never deeper than the limit
    (void)element.name();
    (void)element.attributes();
    (void)element.attribute("id");
    if (depth == 1) (void)element.text();
    for (const auto& child : element.children()) walk(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    std::string_view input = fuzzsupport::text(data, size);

    auto counter = std::make_shared<Counter>();
    auto whole = platform::XMLParser::create();
    whole->setDelegate(counter);
    whole->parse(input);

    auto chunked = platform::XMLParser::create();
    auto abortingCounter = std::make_shared<Counter>();
    abortingCounter->abortAt = size > 0 ? data[0] * 4 : 0;
    chunked->setDelegate(abortingCounter);
    size_t step = size > 1 ? 1 + data[1] % 64 : 1;
    for (size_t at = 0; at < input.size(); at += step) chunked->parseChunk(input.substr(at, step));
    chunked->finish();

    platform::XMLDocument::ReadOptions options;
    options.cdataAsText = size > 2 && (data[2] & 1);
    options.dropBlankText = size > 2 && (data[2] & 2);
    options.forceUTF8 = size > 2 && (data[2] & 4);
    platform::XMLError error;
    if (auto document = platform::XMLDocument::parse(input, options, &error)) {
        walk(document->root(), 1);
        (void)document->xmlData(size > 2 && (data[2] & 8));
    }
    return 0;
}
