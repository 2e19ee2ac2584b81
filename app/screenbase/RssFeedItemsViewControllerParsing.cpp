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
    // Text goes to the collectors of the item under way. The channel's own texts, before the first item or
    // after the last (its title, link and description, an image's title or link), reach no item: a channel link
    // taken for an item's would open another page and keep the item's read mark under that page. Within an
    // item, characters count for the element started last, so text between an element's end and the next start
    // joins that element's field (the cleaning takes the layout's blanks off again).
    void foundCharacters(platform::XMLParser&, const std::string& text) override {
        if (!inItem_) return;
        struct Field {
            const char* element;
            std::string* collector;
        };
        const Field fields[] = {{"title", &title_}, {"link", &link_}, {"description", &summary_}, {"pubDate", &date_}};
        for (const auto& field : fields) {
            if (currentElement_ != field.element) continue;
            *field.collector += text;
            return;
        }
    }
    void foundCDATA(platform::XMLParser& parser, const std::string& bytes) override { foundCharacters(parser, bytes); }
    void didEndElement(platform::XMLParser&, const std::string& name) override {
        if (name != "item" || !inItem_) return;
        inItem_ = false;
        result.stories.push_back(
            platform::Value{{"title", title_}, {"link", link_}, {"summary", summary_}, {"date", date_}});
    }
    void parseErrorOccurred(platform::XMLParser&, const platform::XMLError& error) override { result.error = error; }

    RssFeedItemsViewController::ParseResult result;

private:
    std::string currentElement_, title_, link_, summary_, date_;
    bool inItem_ = false;  // an item has started and not yet ended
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
    // Line breaks and tabs go; the blanks an indented document puts around the texts are its layout, not
    // text (a link would otherwise end in escaped blanks and not open).
    auto cleaned = [&](const char* key) {
        std::string value = withoutCharacters(text(key), "\n\t");
        const auto first = value.find_first_not_of(" \r");
        if (first == std::string::npos) return std::string();
        return value.substr(first, value.find_last_not_of(" \r") - first + 1);
    };
    return platform::Value{{"title", cleaned("title")},
                           {"link", escapedForURL(cleaned("link"))},
                           {"summary", cleaned("summary")},
                           {"date", text("date")}};
}
