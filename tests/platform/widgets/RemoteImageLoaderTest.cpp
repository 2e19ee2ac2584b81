/*
 * Loads pictures from a scripted sandbox server through the shared loader and its memory and disk
 * cache. A test scripts a reply, starts a load, runs the loop until the callback has filled an
 * Outcome, and then compares the reported cache type with the number of requests the server saw.
 * That request count is what proves whether a picture was cached, fetched again or delivered by a
 * fetch already running. The ageing test moves the clock by hand and the damage test rewrites the
 * cache entry on disk.
 */
#include "platform/widgets/RemoteImageLoader.h"

#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "platform/ui/ImageView.h"
#include "platform/widgets/RemoteImageCache.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

// Holds what one load's callback received. The done flag is needed because an empty image and no
// error would otherwise look the same as a callback that has not run yet.
struct Outcome {
    bool done = false;
    std::shared_ptr<Image> image;
    std::optional<ImageLoadError> error;
    RemoteImageLoader::CacheType type = RemoteImageLoader::CacheType::None;
};

class RemoteImageLoaderTest : public testsupport::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        png = Image::create(4, 3, 1, Color::redColor())->pngData();
        server().script("GET", "/pic.png", sandbox::SandboxReply{200, {{"Content-Type", "image/png"}}, png});
        loader = RemoteImageLoader::shared();
    }

    // Returns without waiting, so a caller can tell a cache hit, already done on return, from a
    // fetch still under way. The callback shares ownership of the outcome, so a late completion
    // has somewhere to write even if the test has dropped its copy.
    std::shared_ptr<Outcome> load(const std::string& path) {
        auto outcome = std::make_shared<Outcome>();
        loader->loadImage(url(path), [outcome](std::shared_ptr<Image> image, const std::optional<ImageLoadError>& error,
                                               RemoteImageLoader::CacheType type) {
            outcome->done = true;
            outcome->image = std::move(image);
            outcome->error = error;
            outcome->type = type;
        });
        return outcome;
    }
    std::shared_ptr<Outcome> loadAndWait(const std::string& path) {
        auto outcome = load(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        return outcome;
    }
    size_t fetches(const std::string& path) { return server().requestsTo("GET", path).size(); }

    std::string png;
    std::shared_ptr<RemoteImageLoader> loader;
};

TEST_F(RemoteImageLoaderTest, ASecondLoadComesFromTheCacheWithoutARequest) {
    auto first = load("/pic.png");
    EXPECT_FALSE(first->done);  // a fetch never completes inside the call
    ASSERT_TRUE(runUntil([&] { return first->done; }));
    ASSERT_TRUE(first->image);
    EXPECT_FALSE(first->error);
    EXPECT_EQ(first->image->size(), (Size{4, 3}));
    EXPECT_EQ(first->image->pixelAt(1, 1), Color::redColor());
    EXPECT_EQ(fetches("/pic.png"), 1u);

    auto second = load("/pic.png");
    // No loop has run since the call, so a hit completes inside it; the disk hit further down does
    // the same.
    EXPECT_TRUE(second->done);
    EXPECT_EQ(second->type, RemoteImageLoader::CacheType::Memory);

    // A new process (empty memory) still finds the bytes on disk.
    loader->cache()->clearMemory();
    auto third = load("/pic.png");
    EXPECT_TRUE(third->done);
    EXPECT_EQ(third->type, RemoteImageLoader::CacheType::Disk);
    EXPECT_EQ(third->image->size(), (Size{4, 3}));
    EXPECT_EQ(fetches("/pic.png"), 1u);
    EXPECT_TRUE(loader->cache()->folder().string().starts_with(home().string()));
}

// Entries are replaced without waiting for the disk, so a power cut can leave one empty or cut short: such an entry
// is dropped when read and the picture fetched again.
TEST_F(RemoteImageLoaderTest, AnEntryTheDiskLeftUnreadableIsDroppedAndFetchedAgain) {
    loadAndWait("/pic.png");
    const auto entry = loader->cache()->pathForKey(url("/pic.png"));
    // The two kinds of damage are an entry of no bytes and one holding only the first half of the
    // PNG.
    for (const std::string& left : {std::string(), png.substr(0, png.size() / 2)}) {
        // Without this the picture would be answered from memory and the damaged entry would never
        // be read.
        loader->cache()->clearMemory();
        ASSERT_TRUE(writeFileAtomically(entry, left));
        // The count grows across rounds, from 1 to 2 in the first and from 2 to 3 in the second,
        // so each round compares with its own start.
        const size_t before = fetches("/pic.png");
        auto again = loadAndWait("/pic.png");
        ASSERT_TRUE(again->image);
        EXPECT_EQ(again->type, RemoteImageLoader::CacheType::None);
        EXPECT_EQ(again->image->size(), (Size{4, 3}));
        EXPECT_EQ(fetches("/pic.png"), before + 1);
        EXPECT_EQ(readFile(entry), png);  // the fetched bytes are the entry again
    }
}

TEST_F(RemoteImageLoaderTest, AnEntryOlderThanTheMaximumAgeIsFetchedAgainAndCleanedFromDisk) {
    // 172800 seconds is 48 hours. The limit holds for the memory copy too: it answers at 172800
    // and no longer at 172801.
    loader->cache()->setMaxCacheAge(172800);
    loadAndWait("/pic.png");
    advance(172800);
    EXPECT_EQ(load("/pic.png")->type, RemoteImageLoader::CacheType::Memory);  // exactly the maximum age still counts
    advance(1);
    auto again = load("/pic.png");
    // Not being done on return shows that the stale copy was passed over and a fetch begun.
    EXPECT_FALSE(again->done);
    ASSERT_TRUE(runUntil([&] { return again->done; }));
    EXPECT_TRUE(again->image);
    EXPECT_EQ(fetches("/pic.png"), 2u);

    // Clean-up removes only what has aged out.
    server().script("GET", "/other.png", sandbox::SandboxReply{200, {}, png});
    advance(100000);
    loadAndWait("/other.png");
    EXPECT_EQ(loader->cache()->diskCount(), 2u);
    // The first picture was fetched again 200000 seconds ago, past the limit of 172800, while the
    // other is only 100000 seconds old and must stay.
    advance(100000);
    loader->cache()->cleanDisk();
    EXPECT_EQ(loader->cache()->diskCount(), 1u);
    EXPECT_TRUE(std::filesystem::exists(loader->cache()->pathForKey(url("/other.png"))));
}

TEST_F(RemoteImageLoaderTest, FailuresCompleteWithAnErrorAndCacheNothing) {
    server().script("GET", "/text.png", sandbox::SandboxReply::text("not a picture"));
    // The expected status is the one the error carries: 200 for the text, since the request itself
    // succeeded, and 0 for the refused connection, which brought no reply.
    struct Case {
        std::string address;
        ImageLoadError::Kind kind;
        int status;
    };
    const Case cases[] = {
        {url("/missing.png"), ImageLoadError::Kind::HTTPStatus, 404},
        {url("/text.png"), ImageLoadError::Kind::NotAnImage, 200},
        {refusedURL("/pic.png"), ImageLoadError::Kind::Network, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto outcome = std::make_shared<Outcome>();
        // The loader is called directly because these addresses are already complete, while load()
        // would pass them through url() again.
        loader->loadImage(c.address, [outcome](auto image, auto& error, auto) {
            outcome->done = true;
            outcome->image = image;
            outcome->error = error;
        });
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_FALSE(outcome->image);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->kind, c.kind);
        EXPECT_EQ(outcome->error->statusCode, c.status);
    }
    EXPECT_EQ(loader->cache()->diskCount(), 0u);
    EXPECT_EQ(fetches("/missing.png"), 1u);
    // Loading the address once more has to reach the server, which raises the count from 1 to 2.
    loadAndWait("/missing.png");
    EXPECT_EQ(fetches("/missing.png"), 2u);  // a failure is not remembered
}

TEST_F(RemoteImageLoaderTest, OverlappingLoadsShareOneRequestAndCancelledOnesStaySilent) {
    // The delay keeps the first fetch running while the other two loads join it.
    server().script("GET", "/slow.png", sandbox::SandboxReply{200, {}, png}.withDelay(0.05));
    auto a = load("/slow.png");
    auto cancelled = std::make_shared<bool>(false);
    auto op = loader->loadImage(url("/slow.png"), [cancelled](auto, auto&, auto) { *cancelled = true; });
    auto b = load("/slow.png");
    // Cancelling one load must leave the shared fetch alive, because two others still wait for its
    // result.
    op->cancel();
    ASSERT_TRUE(runUntil([&] { return a->done && b->done; }));
    // Gives a wrongly delivered callback the chance to run before the flag is read.
    runUntilIdle();
    EXPECT_TRUE(a->image && b->image);
    EXPECT_FALSE(*cancelled);
    EXPECT_EQ(fetches("/slow.png"), 1u);
}

TEST_F(RemoteImageLoaderTest, ImageViewShowsThePlaceholderThenOnlyItsLatestAddress) {
    auto red = png;
    // The two pictures differ in size, 4 by 3 and 2 by 2, so the size at the end tells which one
    // the view holds.
    auto blue = Image::create(2, 2, 1, Color::blueColor())->pngData();
    server().script("GET", "/old.png", sandbox::SandboxReply{200, {}, red}.withDelay(0.05));
    server().script("GET", "/new.png", sandbox::SandboxReply{200, {}, blue});
    auto view = ImageView::create();
    auto placeholder = Image::create(1, 1);
    loader->setImageWithURL(view, url("/old.png"), placeholder);
    EXPECT_EQ(view->image(), placeholder);
    bool done = false;
    loader->setImageWithURL(view, url("/new.png"), placeholder, [&](auto, auto&, auto) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    // Waiting for the slow request to arrive and then for no fetch to be running gives the older
    // picture its chance to overwrite the newer one. Checking right after the new picture arrived
    // would prove nothing.
    ASSERT_TRUE(runUntil([&] { return server().requestsTo("GET", "/old.png").size() == 1; }));
    runUntil([&] { return loader->runningFetchCount() == 0; });
    runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->size(), (Size{2, 2}));
}

}  // namespace
