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
    static std::shared_ptr<RssFeedItemsViewController> create();

    const std::string& feed() const { return feed_; }
    // A different address empties the parsed stories.
    void setFeed(const std::string& feed);
    const std::vector<platform::Value>& stories() const { return stories_; }
    std::shared_ptr<platform::Image> cellIconImage() const { return cellIconImage_; }
    void setCellIconImage(std::shared_ptr<platform::Image> image) { cellIconImage_ = std::move(image); }

private:
    std::string feed_;
    std::vector<platform::Value> stories_;
    std::shared_ptr<platform::Image> cellIconImage_;
};
