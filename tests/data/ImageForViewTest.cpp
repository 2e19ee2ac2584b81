/*
 * Checks how a picture is loaded into an image view from a scripted local server: a spinner covers
 * the wait, the bytes go to the cache, and a later request for the same address is answered from
 * there. The view is shared by the fixture, and the tests run the loop until the spinner is gone
 * before they look at the result.
 */
#include "data/DataStorage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "tests/data/DataLayerTest.h"

using sandbox::SandboxReply;

class ImageForViewTest : public DataLayerTest {
protected:
    std::string pngBytes() { return platform::Image::create(3, 2, 1, platform::Color::redColor())->pngData(); }
    std::shared_ptr<platform::ImageView> imageView = platform::ImageView::create(platform::Rect::make(0, 0, 40, 40));
    // Looks at the last subview alone, so the spinner must be the topmost one. The empty check
    // comes first because back() needs an element.
    bool hasSpinner() {
        return !imageView->subviews().empty() &&
               std::dynamic_pointer_cast<platform::ActivityIndicatorView>(imageView->subviews().back());
    }
};

TEST_F(ImageForViewTest, ADownloadedPictureIsCachedAndShownWithoutASecondRequest) {
    server.script("GET", "/pics/icon.png", SandboxReply::text(pngBytes()).withHeader("Content-Type", "image/png"));
    const std::string address = server.url("/pics/icon.png");
    auto storage = DataStorage::sharedInstance();

    storage->getImage(address, imageView);
    EXPECT_TRUE(hasSpinner());
    ASSERT_TRUE(runUntil([&] { return !hasSpinner(); }));  // the loader picture shows meanwhile
    ASSERT_NE(imageView->image(), nullptr);
    EXPECT_EQ(imageView->image()->pixelWidth(), 3);
    EXPECT_EQ(storage->getCacheData(address), pngBytes());

    auto second = platform::ImageView::create(platform::Rect::make(0, 0, 40, 40));
    storage->getImage(address, second);
    ASSERT_NE(second->image(), nullptr);  // from the cache, at once
    // Gives a stray second request time to reach the server before the requests are counted.
    runUntilIdle();
    EXPECT_EQ(server.requestsTo("GET", "/pics/icon.png").size(), 1u);
}

TEST_F(ImageForViewTest, AFailedDownloadRemovesTheSpinnerAndCachesNothing) {
    server.script("GET", "/pics/missing.png", SandboxReply::ofStatus(404));
    const std::string address = server.url("/pics/missing.png");
    auto storage = DataStorage::sharedInstance();
    storage->getImage(address, imageView);
    ASSERT_TRUE(runUntil([&] { return !hasSpinner(); }));
    EXPECT_EQ(storage->getCacheData(address), std::nullopt);

    // An empty address leaves the view without a picture.
    storage->getImage("", imageView);
    EXPECT_EQ(imageView->image(), nullptr);
}
