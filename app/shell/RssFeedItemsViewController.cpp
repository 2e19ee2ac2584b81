/*
 * Fetches an RSS feed and flattens its items into plain story records. parseXMLFileAtURLHidden
 * downloads, parses and fills stories_ in one blocking call; it neither reads nor changes feed_,
 * so the caller keeps address and stories in step.
 */
#include "app/shell/RssFeedItemsViewController.h"

#include "data/XMLReader.h"
#include "platform/net/HttpClient.h"

std::shared_ptr<RssFeedItemsViewController> RssFeedItemsViewController::create() {
    return std::make_shared<RssFeedItemsViewController>();
}

void RssFeedItemsViewController::setFeed(const std::string& feed) {
    // Setting the same address again keeps the stories already parsed.
    if (feed != feed_) stories_.clear();
    feed_ = feed;
}

void RssFeedItemsViewController::parseXMLFileAtURLHidden(const std::string& url) {
    stories_.clear();
    if (url.empty()) return;
    platform::HttpRequest request;
    request.setURL(url);
    request.setTimeoutInterval(kFeedTimeout);
    // Blocks the calling thread until the answer or an error; kFeedTimeout is the request's
    // timeout.
    auto result = platform::HttpClient::shared()->sendSynchronously(request);
    if (result.error || result.response.statusCode() != 200) return;

    auto reader = XMLReader::create();
    reader->setXmlString(result.response.body());
    const platform::Value* items = nullptr;
    // Each level is checked before the next is looked up, so a document of another shape ends with
    // no stories.
    if (auto rss = reader->result().find("rss"); rss != reader->result().end() && rss->is_object())
        if (auto channel = rss->find("channel"); channel != rss->end() && channel->is_object())
            if (auto item = channel->find("item"); item != channel->end()) items = &*item;
    if (!items) return;
    auto text = [](const platform::Value& item, const char* key) {
        return platform::text::trimmed(platform::values::string(item, key).value_or(""));
    };
    auto add = [&](const platform::Value& item) {
        if (!item.is_object()) return;
        stories_.push_back(platform::Value{{"title", text(item, "title")},
                                           {"link", text(item, "link")},
                                           {"summary", text(item, "description")},
                                           {"date", text(item, "pubDate")}});
    };
    // A channel with a single item yields an object instead of an array, so it is added directly.
    if (items->is_array()) for (auto& item : *items) add(item);
    else add(*items);
}
