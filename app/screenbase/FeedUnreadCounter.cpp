#include "app/screenbase/FeedUnreadCounter.h"

#include "app/screenbase/InAppHtmlViewController.h"
#include "app/screenbase/RssFeedItemsViewController.h"
#include "data/DataStorage.h"
#include "data/StringHash.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpClient.h"

namespace {

// What one fetch read: the stories' cleaned links and the error that stopped the parse, if any.
struct FeedLinks {
    std::vector<std::string> links;
    std::optional<platform::XMLError> error;
};

FeedLinks linksOfDocument(const std::string& document) {
    auto parsed = RssFeedItemsViewController::parse(document);  // a parser and item state of its own
    FeedLinks result;
    result.error = parsed.error;
    for (auto& story : parsed.stories)
        result.links.push_back(
            platform::values::string(RssFeedItemsViewController::cleanedStory(story), "link").value_or(""));
    return result;
}

}  // namespace

std::shared_ptr<FeedUnreadCounter> FeedUnreadCounter::shared() {
    static platform::SharedInstance<FeedUnreadCounter> instance;
    return instance.get([] { return create(); });
}

std::optional<int> FeedUnreadCounter::lastKnownUnread(const std::string& feedURL) const {
    auto found = links_.find(feedURL);
    if (found == links_.end()) return std::nullopt;
    auto storage = DataStorage::sharedInstance();
    int unread = 0;
    for (auto& link : found->second)
        if (!storage->checkNews(StringHash::hash(link))) ++unread;
    return unread;
}

void FeedUnreadCounter::countUnreadStories(const std::string& feedURL, Completion completion) {
    auto [waiting, first] = waiting_.try_emplace(feedURL);
    if (completion) waiting->second.push_back(std::move(completion));
    if (!first) return;  // the fetch in flight answers this count too

    std::weak_ptr<FeedUnreadCounter> weak = self<FeedUnreadCounter>();
    auto done = [weak, feedURL](FeedLinks result) {
        auto counter = weak.lock();
        if (!counter) return;
        if (result.error) RssFeedItemsViewController::showParseErrorAlert(*result.error);
        counter->finish(feedURL, std::move(result.links));
    };
    if (!InAppHtmlViewController::isLoadableAddress(feedURL)) {
        platform::dispatchMain([done] { done({}); });
        return;
    }
    platform::HttpRequest request;
    request.setURL(feedURL);
    request.setTimeoutInterval(RssFeedItemsViewController::kFeedTimeout);
    request.setMaximumBodyLength(platform::ReplyLimits::kFeed);
    platform::HttpClient::shared()->send(request, [done](const platform::HttpResponse& response,
                                                         const std::optional<platform::HttpError>& error) {
        // A document that cannot be loaded gives no stories and no parse error.
        if (error || response.statusCode() >= 400 || response.body().empty()) {
            done({});
            return;
        }
        platform::WorkQueue::global().async<FeedLinks>([body = response.body()] { return linksOfDocument(body); },
                                                       done);
    });
}

void FeedUnreadCounter::finish(const std::string& feedURL, std::vector<std::string> links) {
    auto keep = self<FeedUnreadCounter>();
    links_[feedURL] = std::move(links);
    auto found = waiting_.find(feedURL);
    if (found == waiting_.end()) return;
    auto completions = std::move(found->second);
    waiting_.erase(found);
    const int unread = lastKnownUnread(feedURL).value_or(0);
    for (auto& completion : completions) completion(unread);
}
