// RssFeedItemsViewController: reading a feed document into its items, and cleaning an item for display.
#include <algorithm>
#include <cctype>

#include "app/screenbase/RssFeedItemsViewController.h"
#include "platform/xml/XMLParser.h"

namespace {

// The item state of one parse: the record being built, the text collectors and the element last started.
class FeedParse : public platform::XMLParserDelegate {
public:
    void didStartElement(platform::XMLParser&, const std::string& name, const platform::XMLAttributes&) override {
        currentElement_ = name;
        if (name != "item") return;
        inItem_ = true;
        title_.clear(), link_.clear(), summary_.clear(), date_.clear();
    }
    void foundCharacters(platform::XMLParser&, const std::string& text) override {
        if (!inItem_) return;  // the channel's own leading title, link and description reach no item
        if (currentElement_ == "title") title_ += text;
        else if (currentElement_ == "link") link_ += text;
        else if (currentElement_ == "description") summary_ += text;
        else if (currentElement_ == "pubDate") date_ += text;
    }
    void foundCDATA(platform::XMLParser& parser, const std::string& bytes) override { foundCharacters(parser, bytes); }
    void didEndElement(platform::XMLParser&, const std::string& name) override {
        if (name != "item") return;
        result.stories.push_back(platform::Value{{"title", title_}, {"link", link_}, {"summary", summary_}, {"date", date_}});
    }
    void parseErrorOccurred(platform::XMLParser&, const platform::XMLError& error) override { result.error = error; }

    RssFeedItemsViewController::ParseResult result;

private:
    std::string currentElement_, title_, link_, summary_, date_;
    bool inItem_ = false;
};

}  // namespace

std::string RssFeedItemsViewController::withoutCharacters(std::string text, std::string_view characters) {
    std::erase_if(text, [&](char c) { return characters.find(c) != std::string_view::npos; });
    return text;
}

RssFeedItemsViewController::ParseResult RssFeedItemsViewController::parse(const std::string& document) {
    auto state = std::make_shared<FeedParse>();
    auto parser = platform::XMLParser::create();
    parser->setDelegate(state);
    parser->parse(document);
    return std::move(state->result);
}

std::string RssFeedItemsViewController::escapedForURL(const std::string& text) {
    static constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=%";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (std::isalnum(c) || kKept.find(char(c)) != std::string_view::npos) {
            escaped += char(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

platform::Value RssFeedItemsViewController::cleanedStory(const platform::Value& story) {
    auto text = [&](const char* key) { return platform::values::string(story, key).value_or(""); };
    return platform::Value{{"title", withoutCharacters(text("title"), "\n\t")},
                           {"link", escapedForURL(withoutCharacters(text("link"), "\n\t"))},
                           {"summary", withoutCharacters(text("summary"), "\n\t")},
                           {"date", text("date")}};
}
