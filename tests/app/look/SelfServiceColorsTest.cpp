/*
 * Checks the application's colour helpers and its image helpers: parsing hexadecimal texts, the
 * fixed palette, colours by quota category and from user defaults, resizing, choosing an image for
 * tall screens, stretchable copies and the avatar mask. Most colour tests walk a table of cases
 * and compare each result with an expected colour. The image tests draw or write plain coloured
 * pictures, so that a single pixel or a size tells which source or region was used. Several of
 * them depend on the main screen's scale and bounds, which are shared state and must be set before
 * the helper is called.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/look/Additions.h"
#include "app/look/ResizingUIImage.h"
#include "app/look/RoundedImageVIew.h"
#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

// Adds nothing to its base, which supplies the home() folder that the tall-screen test writes its
// images to.
class SelfServiceColorsTest : public testsupport::PlatformTest {};

TEST_F(SelfServiceColorsTest, HexTexts) {
    struct Case {
        const char* text;
        Color expected;
    };
    // The text is read in pairs: "4d", "15", "70" are 77, 21 and 112, and a complete fourth pair
    // is the alpha, so "80" gives 128 / 255. Fewer than six characters give a clear colour instead
    // of a partly read one.
    const Case cases[] = {
        {"4d1570", Color::rgba255(77, 21, 112)},
        {"4d157080", Color::rgba255(77, 21, 112, 128 / 255.0)},
        {"4D1570", Color::rgba255(77, 21, 112)},
        {"4d15701", Color::rgba255(77, 21, 112)},     // 7 characters: opaque
        {"4d1570ff99", Color::rgba255(77, 21, 112)},  // past the eighth: ignored
        {"4d1", Color::clear()},
        {"", Color::clear()},
        {"4d157", Color::clear()},
        {"zz1570", Color::rgba255(0, 21, 112)},  // a pair that is not hexadecimal counts as 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The tolerance of 0 allows no rounding difference, unlike the palette check below, which
        // uses the default tolerance.
        EXPECT_TRUE(SelfServiceColors::colorFromHexString(c.text).nearlyEquals(c.expected, 0));
    }
}

TEST_F(SelfServiceColorsTest, Palette) {
    struct Case {
        const char* name;
        Color color;
        int r, g, b;
        double alpha;
    };
    const Case cases[] = {
        {"purple", SelfServiceColors::selfServicePurpleColor(), 77, 21, 112, 1},
        {"yellow", SelfServiceColors::selfServiceYellowColor(), 249, 220, 0, 1},
        {"logon border", SelfServiceColors::selfServiceLogonBorderBlueColor(), 0, 131, 190, 1},
        {"grey on login", SelfServiceColors::selfServiceGreyOnLogin(), 154, 153, 153, 0.9},
        {"table background", SelfServiceColors::selfServiceGreyTableViewBackground(), 244, 244, 244, 1},
        {"cell labels", SelfServiceColors::selfServiceGreyCellLabels(), 90, 93, 94, 1},
        {"black", SelfServiceColors::selfServiceBlackColor(), 51, 51, 51, 1},
        {"grey", SelfServiceColors::selfServiceGreyColor(), 150, 150, 150, 1},
        {"orange", SelfServiceColors::selfServiceOrangeColor(), 235, 98, 39, 1},
        {"progress", SelfServiceColors::selfServiceGreyProgressColor(), 228, 228, 228, 1},
        {"green", SelfServiceColors::selfServiceGreenColor(), 161, 174, 50, 1},
        {"blue", SelfServiceColors::selfServiceBlueColor(), 19, 159, 214, 1},
        {"grey cell", SelfServiceColors::selfServiceGreyCellColor(), 242, 242, 242, 1},
        {"turquoise", SelfServiceColors::selfServiceTurquoiseColor(), 0, 171, 131, 1},
        {"grey quota", SelfServiceColors::selfServiceGreyQuotaColor(), 152, 152, 152, 1},
        {"pink", SelfServiceColors::selfServicePinkColor(), 239, 234, 243, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.color.nearlyEquals(Color::rgba255(c.r, c.g, c.b, c.alpha))) << c.color;
    }
    // The table above compares with whole steps of 255, and 0.59 is 150.45 of them, so 150 is only
    // a near match. This line pins the exact component.
    EXPECT_DOUBLE_EQ(SelfServiceColors::selfServiceGreyColor().red, 0.59);
    EXPECT_EQ(SelfServiceColors::selfServiceGreenColor(), SelfServiceColors::selfServiceGreenColor());
}

TEST_F(SelfServiceColorsTest, QuotaCategoryColours) {
    const Color blue = SelfServiceColors::selfServiceBlueColor(), green = SelfServiceColors::selfServiceGreenColor(),
                orange = SelfServiceColors::selfServiceOrangeColor(),
                turquoise = SelfServiceColors::selfServiceTurquoiseColor();
    struct Case {
        std::optional<std::string> category;
        Color expected;
    };
    // Voice, video, SMS and MMS names decide the colour even when more follows, so "VOICE_ROAMING"
    // is blue and "SMS_DATA" is green. "DATA" has to be the whole name in capitals: "DATA_ROAMING"
    // and "data" both fall through to turquoise, as unknown categories do. A category that is
    // absent altogether counts as voice.
    const Case cases[] = {
        {std::nullopt, blue},
        {"VOICE", blue},
        {"VIDEO", blue},
        {"VOICEVIDEO", blue},
        {"SMS", green},
        {"MMS", green},
        {"SMSMMS", green},
        {"DATA", orange},
        {"ROAMINGDATA", turquoise},
        {"DATA_ROAMING", turquoise},
        {"ROAMING", turquoise},
        {"data", turquoise},
        {"", turquoise},
        {"CONTENT", turquoise},
        {"VOICE_ROAMING", blue},
        {"SMS_DATA", green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.value_or("(none)"));
        EXPECT_EQ(SelfServiceColors::colorWithCategory(c.category), c.expected);
    }
}

TEST_F(SelfServiceColorsTest, UserDefaultColours) {
    auto defaults = UserDefaults::standard();
    // Components may be numbers or numeric texts, and are fractions from 0 to 1 rather than steps
    // of 255. One that is left out counts as 0, while the alpha is 1 in all the results below.
    defaults->registerDefaults({{"TINTCOLOR", {{"RED", 0.25}, {"GREEN", "0.5"}, {"BLUE", 1}}},
                                {"HALF", {{"RED", 1}}},
                                {"NOT_A_DICTIONARY", "red"}});
    EXPECT_EQ(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("TINTCOLOR"), Color::rgba(0.25, 0.5, 1, 1));
    EXPECT_EQ(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("HALF"), Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("MISSING"), Color::black());
    EXPECT_EQ(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("NOT_A_DICTIONARY"), Color::black());
}

TEST_F(SelfServiceColorsTest, ResizingKeepsOrCoversTheAspect) {
    // Left half red, right half blue, 200 x 100 points.
    auto context = GraphicsContext::create({200, 100});
    context->setFillColor(Color::redColor());
    context->fillRect(Rect::make(0, 0, 100, 100));
    context->setFillColor(Color::blueColor());
    context->fillRect(Rect::make(100, 0, 100, 100));
    auto image = context->makeImage();
    // At scale 1 a point is one pixel, so the pixel positions read below can be given in points.
    Screen::mainScreen()->setScale(1);

    // The smaller ratio wins: 100 / 200 = 0.5 against 100 / 100 = 1, which gives 100 x 50 and
    // leaves the requested height partly unused.
    auto fit = ResizingUIImage::aspectToFit(*image, {100, 100});
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->size(), (Size{100, 50}));
    // Here the larger ratio, 1, wins: the picture stays 200 x 100 and is cropped to the middle 100
    // points. Position 10 in the result is 60 in the source, still red, and 90 is 140, which is
    // blue.
    auto fill = ResizingUIImage::aspectToFill(*image, {100, 100});
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->size(), (Size{100, 100}));
    // The middle of the drawing: red on the left half, blue on the right half (cut 50 at both sides).
    EXPECT_TRUE(fill->pixelAt(10, 50).nearlyEquals(Color::redColor()));
    EXPECT_TRUE(fill->pixelAt(90, 50).nearlyEquals(Color::blueColor()));
    auto stretched = ResizingUIImage::sizeToFill(*image, {50, 80});
    EXPECT_EQ(stretched->size(), (Size{50, 80}));
    // The height ratio is 50 / 100 = 0.5 and the zero width counts as 1, so the smaller one still
    // gives 100 x 50.
    EXPECT_EQ(ResizingUIImage::aspectToFit(*image, {0, 50})->size(), (Size{100, 50})) << "a zero side leaves ratio 1";
    EXPECT_FALSE(ResizingUIImage::sizeToFill(*image, {0, 0}));

    Screen::mainScreen()->setScale(2);
    // The size in points is still 100 wide; the pixels double with the screen's scale.
    EXPECT_EQ(ResizingUIImage::aspectToFit(*image, {100, 100})->pixelWidth(), 200);
}

TEST_F(SelfServiceColorsTest, TallScreenImageOnA568HighScreenAtScaleTwo) {
    auto resources = home() / "resources";
    std::filesystem::create_directories(resources);
    // Each file has its own colour, so the first pixel of a loaded image shows which file was
    // chosen. "Plain" has no tall variant on purpose.
    Image::create(2, 2, 1, Color::redColor())->writePng(resources / "Login_background.png");
    Image::create(640, 1136, 1, Color::blueColor())->writePng(resources / "Login_background-568h@2x.png");
    Image::create(2, 2, 1, Color::greenColor())->writePng(resources / "Plain.png");
    Bundle::setMainBundlePath(resources);

    // The suffix goes before the extension if there is one, and at the end otherwise.
    EXPECT_EQ(Additions::tallScreenVariantName("Login_background"), "Login_background-568h@2x");
    EXPECT_EQ(Additions::tallScreenVariantName("Login_background.png"), "Login_background-568h@2x.png");

    auto screen = Screen::mainScreen();
    struct Case {
        const char* name;
        Size screen;
        double scale;
        const char* image;
        Color expected;
        double expectedScale;
    };
    // The variant is used only when the screen is 568 high, its scale is 2 and the variant file
    // exists. The three last cases each break one of these conditions and get the ordinary file at
    // scale 1.
    const Case cases[] = {
        {"tall screen", {320, 568}, 2, "Login_background", Color::blueColor(), 2},
        {"tall screen, name with extension", {320, 568}, 2, "Login_background.png", Color::blueColor(), 2},
        {"short screen", {320, 480}, 2, "Login_background", Color::redColor(), 1},
        {"tall screen at scale 1", {320, 568}, 1, "Login_background", Color::redColor(), 1},
        {"no variant", {320, 568}, 2, "Plain", Color::greenColor(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->setBounds(Rect::make(0, 0, c.screen.width, c.screen.height));
        screen->setScale(c.scale);
        // The same name must lead to different files from case to case, so an image cached under
        // that name by an earlier case would hide the new choice.
        Image::clearNamedCache();
        auto image = Additions::imageNamedForDevice(c.image);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->pixelAt(0, 0).nearlyEquals(c.expected));
        EXPECT_DOUBLE_EQ(image->scale(), c.expectedScale);
    }
    screen->setBounds(Rect::make(0, 0, 320, 568));
    screen->setScale(2);
    // 640 x 1136 pixels at scale 2 cover exactly 320 x 568 points, the full screen.
    EXPECT_EQ(Additions::imageNamedForDevice("Login_background")->size(), (Size{320, 568}));
}

TEST_F(SelfServiceColorsTest, StretchableCopyAndOvalMask) {
    auto image = Image::create(20, 20);
    // The caps are given as width 4 and height 6, while the insets run top, left, bottom, right,
    // hence 6, 4, 6, 4.
    EXPECT_EQ(Additions::resizableImagePortableWithCapSize(*image, {4, 6})->capInsets(), (EdgeInsets{6, 4, 6, 4}));

    auto avatar = RoundedImageVIew::create(Rect::make(0, 0, 40, 30));
    avatar->setImage(image);
    ASSERT_TRUE(avatar->layer().maskPath());
    EXPECT_TRUE(avatar->clipsToBounds());
    // Resizing the view does not rebuild the mask, so code that relies on the oval should give the
    // view its final size before setting the image.
    avatar->setFrame(Rect::make(0, 0, 80, 80));
    EXPECT_EQ(avatar->layer().maskPath()->bounds(), Rect::make(0, 0, 40, 30)) << "the mask keeps the old bounds";
}

}  // namespace
