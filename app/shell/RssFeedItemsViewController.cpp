#include "app/shell/RssFeedItemsViewController.h"

std::shared_ptr<RssFeedItemsViewController> RssFeedItemsViewController::create() {
    return std::make_shared<RssFeedItemsViewController>();
}

void RssFeedItemsViewController::setFeed(const std::string& feed) {
    if (feed != feed_) stories_.clear();
    feed_ = feed;
}
