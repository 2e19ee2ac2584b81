#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"

// Unread-story counts of feeds, kept off the main loop and away from the feed list the user reads. Each count
// downloads its feed through the HTTP client and parses it with a parser of its own on the work queue; the
// stories' cleaned links come back to the main loop, are kept per feed address and are counted there against
// the read marks. A feed that cannot be read counts no stories. A count asked for while the same feed is being
// fetched waits for that fetch instead of starting another.
class FeedUnreadCounter : public platform::Object {
public:
    using Completion = std::function<void(int unread)>;

    static std::shared_ptr<FeedUnreadCounter> shared();
    static std::shared_ptr<FeedUnreadCounter> create() { return std::make_shared<FeedUnreadCounter>(); }

    // Reads the feed anew; `completion` runs on the main loop with its unread stories, always later, never
    // inside this call.
    void countUnreadStories(const std::string& feedURL, Completion completion);
    // The unread stories among those the feed held when it was read last; none when it was never read.
    std::optional<int> lastKnownUnread(const std::string& feedURL) const;
    bool isFetching(const std::string& feedURL) const { return waiting_.contains(feedURL); }

private:
    void finish(const std::string& feedURL, std::vector<std::string> links);

    std::map<std::string, std::vector<std::string>> links_;   // cleaned story links per feed, as read last
    std::map<std::string, std::vector<Completion>> waiting_;  // counts waiting for a fetch in flight
};
