#include "app/look/ImageGen.h"

#include <cmath>
#include <filesystem>

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "tests/support/PlatformTest.h"

using platform::Color;
using platform::Size;

namespace {

// Drawn images are kept under the build folder so that a person can look at them.
std::filesystem::path artifactPath(const std::string& name) {
    auto dir = testsupport::artifactsFolder() / "ImageGen";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
}

class ImageGenTest : public testsupport::PlatformTest {
protected:
    // Writes the image, reads the PNG back and checks its pixel size for `points` at the screen's scale 2.
    std::shared_ptr<platform::Image> keep(const std::shared_ptr<platform::Image>& image, const std::string& name,
                                          Size points) {
        EXPECT_TRUE(image) << name;
        if (!image) return nullptr;
        const auto path = artifactPath(name);
        EXPECT_TRUE(image->writePng(path));
        auto decoded = platform::Image::fromFile(path);
        EXPECT_TRUE(decoded) << name;
        if (!decoded) return nullptr;
        EXPECT_EQ(decoded->pixelWidth(), static_cast<int>(std::ceil(points.width * 2))) << name;
        EXPECT_EQ(decoded->pixelHeight(), static_cast<int>(std::ceil(points.height * 2))) << name;
        return decoded;
    }
    // The pixel under a point (scale 2).
    static Color at(const platform::Image& image, double x, double y) {
        return image.pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
    }
};

const Color kRed = Color::rgba(1, 0, 0);
const Color kBlue = Color::rgba(0, 0, 1);
const Color kGreen = Color::rgba(0, 1, 0);

}  // namespace

TEST_F(ImageGenTest, EveryImageRendersToAPngOfItsSize) {
    keep(ImageGen::addContactImage(60, kBlue), "addContact", {60, 60});
    keep(ImageGen::backgroungSpectralBarImage({200, 20}, Color::white(0.8)), "barBackground", {200, 20});
    keep(ImageGen::foregroundSpectralBarImage({200, 20}, Color::whiteColor()), "barGloss", {200, 20});
    keep(ImageGen::barSpectralBarImage({200, 20}, {kGreen, Color::rgba(1, 1, 0), kRed}), "barColoured", {200, 20});
    keep(ImageGen::timeCircle(80, 15, 40), "timeCircle", {80, 80});
    keep(ImageGen::loadingImage(80, 0.3, kRed, kBlue, Color::whiteColor()), "loading", {80, 80});
    auto back = ImageGen::backSyleNavigationButton("Back", Color::rgba(0.2, 0.4, 0.8));
    ASSERT_EQ(back.size(), 2u);
    const Size buttonSize = back[0]->size();
    EXPECT_GT(buttonSize.width, 20);
    EXPECT_GT(buttonSize.height, 10);
    keep(back[0], "backNormal", buttonSize);
    keep(back[1], "backPressed", buttonSize);
}

TEST_F(ImageGenTest, ImagesAreDrawnAtScaleOneBeforeSystemVersionFour) {
    platform::Device::currentDevice()->setSystemVersion("3.1");
    EXPECT_EQ(ImageGen::addContactImage(40, kBlue)->pixelWidth(), 40);
    platform::Device::currentDevice()->setSystemVersion("7.1");
    platform::Screen::mainScreen()->setScale(3);
    EXPECT_EQ(ImageGen::addContactImage(40, kBlue)->pixelWidth(), 120);
}

TEST_F(ImageGenTest, ContactBadgeIsADiscWithAWhitePlusOnAClearCorner) {
    auto image = ImageGen::addContactImage(100, kBlue);
    EXPECT_LT(at(*image, 1, 1).alpha, 0.05);                               // outside the disc (and its shadow)
    EXPECT_TRUE(at(*image, 50, 50).nearlyEquals(Color::whiteColor(), 3));  // the plus
    const Color disc = at(*image, 30, 62);                                 // between plus and ring, below the gloss
    EXPECT_GT(disc.blue, 0.6);
    EXPECT_LT(disc.red, 0.4);
}

TEST_F(ImageGenTest, BarLayerNeedsExactlyThreeColours) {
    EXPECT_FALSE(ImageGen::barSpectralBarImage({100, 10}, {kRed, kBlue}));
    EXPECT_FALSE(ImageGen::barSpectralBarImage({100, 10}, {kRed, kBlue, kGreen, kRed}));
    auto images = ImageGen::spectralBarImages({200, 20}, {kRed, kGreen, kBlue}, Color::white(0.5));
    ASSERT_EQ(images.size(), 3u);
    // The coloured layer runs from the first colour at the left to the last at the right.
    EXPECT_GT(at(*images[1], 20, 10).red, 0.7);
    EXPECT_GT(at(*images[1], 190, 10).blue, 0.6);
    // The background layer is filled inside its capsule and clear at its corners.
    EXPECT_TRUE(at(*images[2], 100, 10).nearlyEquals(Color::white(0.5), 3));
    EXPECT_LT(at(*images[2], 0, 0).alpha, 0.1);
}

TEST_F(ImageGenTest, ClockFaceWedgesFollowTheClampedMinutes) {
    const Color dark = Color::darkGray(), light = Color::lightGray();
    struct Case {
        int start, end;
        Color upperRight, lowerLeft;
    } cases[] = {
        {15, 75, dark, light},   // end past the hour: the whole disc under a quarter
        {-5, 75, light, light},  // a negative start draws no start wedge
        {0, 0, Color::whiteColor(), Color::whiteColor()},
        {15, 30, dark, Color::whiteColor()},  // the end wedge stops at 6 o'clock
    };
    for (const auto& c : cases) {
        auto image = ImageGen::timeCircle(100, c.start, c.end);
        EXPECT_TRUE(at(*image, 70, 30).nearlyEquals(c.upperRight, 3)) << c.start << "/" << c.end;
        EXPECT_TRUE(at(*image, 30, 70).nearlyEquals(c.lowerLeft, 3)) << c.start << "/" << c.end;
    }
}

TEST_F(ImageGenTest, LoadingFramesRunFromEmptyToFull) {
    EXPECT_TRUE(ImageGen::getLoadingImages(0, 40, kRed, kBlue, Color::black()).empty());
    EXPECT_TRUE(ImageGen::getLoadingImages(-2, 40, kRed, kBlue, Color::black()).empty());
    auto one = ImageGen::getLoadingImages(1, 40, kRed, kBlue, Color::black());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_GT(at(*one[0], 12, 28).red, at(*one[0], 12, 28).blue);  // a single frame is full

    auto frames = ImageGen::getLoadingImages(5, 40, kRed, kBlue, Color::black());
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) keep(frames[i], "loadingFrame" + std::to_string(i), {40, 40});
    // Points in the four quarters, clockwise from 12 o'clock: frame i covers the first i quarters.
    const std::pair<double, double> quarters[] = {{26, 12}, {26, 28}, {14, 28}, {14, 12}};
    for (size_t i = 0; i < frames.size(); ++i) {
        for (size_t q = 0; q < 4; ++q) {
            const Color p = at(*frames[i], quarters[q].first, quarters[q].second);
            const bool covered = q < i;
            EXPECT_EQ(p.red > p.blue, covered) << "frame " << i << " quarter " << q;
        }
    }
}

TEST_F(ImageGenTest, PressedBackButtonIsDarker) {
    auto images = ImageGen::backSyleNavigationButton("Settings", Color::rgba(0.5, 0.6, 0.7));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->pixelWidth(), images[1]->pixelWidth());
    const Size size = images[0]->size();
    const Color normal = at(*images[0], size.width - 3, size.height - 3);
    const Color pressed = at(*images[1], size.width - 3, size.height - 3);
    EXPECT_NEAR(normal.red - pressed.red, 0.15, 0.03);
    EXPECT_NEAR(normal.blue - pressed.blue, 0.15, 0.03);
}
