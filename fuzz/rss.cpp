// RSS feeds: the feed list's reader, and every item cleaned for display.
#include "app/screenbase/RssFeedItemsViewController.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = RssFeedItemsViewController::parse(std::string(fuzzsupport::text(data, size)));
    for (const auto& story : result.stories) (void)RssFeedItemsViewController::cleanedStory(story);
    return 0;
}
