#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class ImageTest : public testsupport::PlatformTest {};

TEST_F(ImageTest, UndecodableBytesGiveNone) {
    const std::string cases[] = {
        "",
        "hello",
        std::string("\x89PNG\r\n\x1a\n", 8) + "garbage after a PNG signature",
        std::string("\xff\xd8\xff\xe0", 4) + "not really a JPEG",
        "GIF89a\x01",
    };
    for (const auto& bytes : cases) EXPECT_EQ(Image::fromData(bytes), nullptr) << bytes;

    writeFileAtomically(home() / "broken.png", "not an image");
    EXPECT_EQ(Image::fromFile(home() / "broken.png"), nullptr);
    EXPECT_EQ(Image::fromFile(home() / "missing.png"), nullptr);
}

TEST_F(ImageTest, PngRoundTripKeepsSizeAndPixels) {
    auto image = Image::create(4, 3, 1, Color::rgba255(77, 21, 112));
    ASSERT_TRUE(image);
    auto decoded = Image::fromData(image->pngData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 4);
    EXPECT_EQ(decoded->pixelHeight(), 3);
    EXPECT_EQ(decoded->pixelAt(3, 2), Color::rgba255(77, 21, 112));
    EXPECT_EQ(decoded->pixelAt(4, 0), Color::clear());

    ASSERT_TRUE(image->writePng(home() / "icon@2x.png"));
    auto fromFile = Image::fromFile(home() / "icon@2x.png");
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->scale(), 2);
    EXPECT_EQ(fromFile->size(), (Size{2, 1.5}));
}

TEST_F(ImageTest, NamedAnswersNoneForAnUnknownName) {
    EXPECT_EQ(Image::named("NoSuchImage"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
}

}  // namespace
