#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/screenbase/CustomViewController.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TableView.h"
#include "platform/xml/XMLError.h"

// The feed list: the items of one RSS feed as rows with a NEW badge until the item has been opened; a tap marks
// the item read and opens its link outside the application. One list exists per process (the application
// delegate makes it at launch). It parses a feed in two ways: visibly, downloading and parsing on the work
// queue behind the wait overlay with the result handed back to the main thread, and hidden, synchronously on
// the caller's thread, only filling `stories`. The content rows' unread counts use neither: they read feeds
// through FeedUnreadCounter, which leaves this list alone.
//
// Every parse builds its items in its own state, so a hidden parse asked for while a visible one runs does not
// mix with it; a visible parse whose feed was replaced meanwhile is dropped. Only http and https feeds are
// downloaded; any other address behaves like a document that cannot be loaded (no items, no alert).
// Interface file: "RssFeedItemsViewController" (main bundle).
class RssFeedItemsViewController : public CustomViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate {
public:
    static constexpr const char* kNibName = "RssFeedItemsViewController";
    static constexpr const char* kCellIdentifier = "MyIdentifier";
    static constexpr const char* kAccessoryImage = "SupportDynamicAccessory";
    static constexpr const char* kParseErrorTitle = "Error loading content";
    static constexpr const char* kParseErrorMessage = "Unable to download story feed from web site (Error code %i )";
    static constexpr double kFeedTimeout = 10;
    static constexpr double kRowHeight = 60;

    // What one parse read: the raw items in document order and the error that stopped it, if any.
    struct ParseResult {
        std::vector<platform::Value> stories;
        std::optional<platform::XMLError> error;
    };

    static std::shared_ptr<RssFeedItemsViewController> create();
    RssFeedItemsViewController();

    const std::string& feed() const { return feed_; }
    // A different address drops the parsed items; the same one keeps them.
    void setFeed(const std::string& feed);
    const std::vector<platform::Value>& stories() const { return stories_; }
    std::shared_ptr<platform::Image> cellIconImage() const { return cellIconImage_; }
    void setCellIconImage(std::shared_ptr<platform::Image> image) { cellIconImage_ = std::move(image); }
    std::shared_ptr<platform::Image> cellAccesoryImage() const { return cellAccesoryImage_; }
    // The table outlet, passed through the table hook.
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    bool isParsing() const { return parsing_; }

    // The visible parse: downloads and parses on the work queue, then feedDidReceived on the main thread.
    void parseXMLFileAtURL(const std::string& url);
    // The main-thread end of a visible parse.
    void feedDidReceived(ParseResult result);
    // Empties the items, downloads and parses the feed on this thread and cleans the items.
    void parseXMLFileAtURLHidden(const std::string& url);
    void clearData();
    // Main thread: the wait overlay goes and, when online, the parse-error alert is shown.
    void parseErrorOccurred(const platform::XMLError& error);
    // The parse-error alert alone, when online.
    static void showParseErrorAlert(const platform::XMLError& error);

    // Downloads and parses a feed on the calling thread (any thread).
    static ParseResult downloadAndParse(const std::string& url);
    static ParseResult parse(const std::string& document);
    // One item cleaned: line breaks and tabs out of title, summary and link, and the blanks around them; the link
    // then escaped for a URL.
    static platform::Value cleanedStory(const platform::Value& story);
    static std::string escapedForURL(const std::string& text);
    // `text` without any of `characters`.
    static std::string withoutCharacters(std::string text, std::string_view characters);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return kRowHeight; }
    double heightForHeaderInSection(platform::TableView&, int) override { return 0; }
    double heightForFooterInSection(platform::TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

private:
    std::shared_ptr<platform::TableView> tableView_;
    std::string feed_;
    std::vector<platform::Value> stories_;
    std::shared_ptr<platform::Image> cellAccesoryImage_;
    std::shared_ptr<platform::Image> cellIconImage_;
    bool parsing_ = false;
    unsigned long long parseGeneration_ = 0;
};
