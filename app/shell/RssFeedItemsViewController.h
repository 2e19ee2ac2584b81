#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

// The shared feed list, built once at launch. A stand-in with what the application shell uses of it: the
// feed address, its stories and the row icon; the account screens replace it with the full list.
class RssFeedItemsViewController : public platform::ViewController {
public:
    static constexpr double kFeedTimeout = 10;

    static std::shared_ptr<RssFeedItemsViewController> create();

    const std::string& feed() const { return feed_; }
    // A different address empties the parsed stories.
    void setFeed(const std::string& feed);
    // Empties the stories and reads the feed at that address at once (no wait overlay, no reload): every
    // "item" with its "title", "link" (trimmed), "summary" (the description) and "date". A feed that cannot
    // be read leaves no stories.
    void parseXMLFileAtURLHidden(const std::string& url);
    const std::vector<platform::Value>& stories() const { return stories_; }
    std::shared_ptr<platform::Image> cellIconImage() const { return cellIconImage_; }
    void setCellIconImage(std::shared_ptr<platform::Image> image) { cellIconImage_ = std::move(image); }

private:
    std::string feed_;
    std::vector<platform::Value> stories_;
    std::shared_ptr<platform::Image> cellIconImage_;
};
