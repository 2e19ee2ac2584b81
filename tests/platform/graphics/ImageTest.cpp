/*
 * Checks how Image decodes, encodes and looks up pictures, using small files built in memory with
 * libjpeg and giflib or made by Image's own PNG writer. The fixture's static helpers return whole
 * files as byte strings, which the tests hand to Image::fromData intact, cut short or with their
 * declared size changed. The later tests write files into a folder under home(), make it the main
 * bundle and ask Image::named for them. Bundle and screen are set through static calls rather than
 * on an object, so each of those tests names its bundle before its first lookup. Several checks
 * depend on order, because reading a pixel decodes a picture that until then knew only its size.
 */
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageDecoder.h"

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <fstream>
#include <thread>
#include <vector>
#include <jpeglib.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class ImageTest : public testsupport::PlatformTest {
protected:
    // A JPEG of `width` x `height` pixels in one colour, encoded with libjpeg.
    static std::string jpegOf(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        // The error manager must be in place before jpeg_create_compress, which can already report
        // through it. The standard one ends the process on a fatal error, so the calls below
        // return no failure to check.
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // With a null buffer libjpeg allocates the memory itself. Pointer and size are final only
        // after jpeg_finish_compress, and the memory stays the caller's to free even after the
        // compressor is destroyed.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = width;
        info.image_height = height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so the colour space is set before this call and
        // the quality after it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
        for (int x = 0; x < width; ++x) row[3 * x] = r, row[3 * x + 1] = g, row[3 * x + 2] = b;
        // jpeg_write_scanlines advances next_scanline, which ends the loop; the same row serves
        // for every line.
        while (info.next_scanline < info.image_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::string bytes(reinterpret_cast<char*>(buffer), size);
        free(buffer);
        return bytes;
    }

    // A GIF encoder appending to `out`.
    static GifFileType* gifWriter(std::string& out, int& error) {
        // The encoder keeps the address of the string as its user data, so the string must stay
        // alive and in place until EGifCloseFile. Returning the full length tells giflib that
        // every byte was written.
        return EGifOpen(
            &out,
            [](GifFileType* file, const GifByteType* data, int length) {
                static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), length);
                return length;
            },
            &error);
    }

    // A 4 x 2 GIF (canvas 6 x 2, frame at x 1) of palette indices; index 0 is transparent, 1 red, 2 blue.
    static std::string gifSample() {
        std::string out;
        int error = 0;
        GifFileType* gif = gifWriter(out, error);
        GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
        ColorMapObject* map = GifMakeMapObject(4, colors);
        // The version goes out with the screen descriptor, so it is chosen first; the graphics
        // control extension belongs to GIF89.
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, 6, 2, 2, 0, map);
        GraphicsControlBlock control{};
        control.TransparentColor = 0;
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        // The extension applies to the image that follows it, so it must be written before the
        // image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        // Left 1 and width 4 cover canvas columns 1 to 4, leaving columns 0 and 5 without frame
        // pixels. The null map makes the frame use the global colours.
        EGifPutImageDesc(gif, 1, 0, 4, 2, false, nullptr);
        GifPixelType rows[2][4] = {{1, 1, 2, 2}, {0, 0, 3, 3}};
        for (auto& row : rows) EGifPutLine(gif, row, 4);
        EGifCloseFile(gif, &error);
        // giflib made its own copy of the map for the screen, so this one is still ours to free.
        GifFreeMapObject(map);
        return out;
    }

    // A GIF of one frame of `width` x `height` on a `canvasWidth` x `canvasHeight` canvas, whose lines `rows`
    // (palette indices 0 black, 1 red, 2 blue, 3 green) are written in the order given.
    static std::string gifFrame(int canvasWidth, int canvasHeight, int width, int height, bool interlace,
                                const std::vector<std::vector<GifPixelType>>& rows) {
        std::string out;
        int error = 0;
        GifFileType* gif = gifWriter(out, error);
        GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
        ColorMapObject* map = GifMakeMapObject(4, colors);
        EGifPutScreenDesc(gif, canvasWidth, canvasHeight, 2, 0, map);
        // The interlace flag only marks the descriptor; giflib does not reorder lines, so the
        // caller passes them in interlaced order. With no rows the file declares a frame but holds
        // none of its lines.
        EGifPutImageDesc(gif, 0, 0, width, height, interlace, nullptr);
        // Each row is copied because EGifPutLine takes a pointer to non-const pixels.
        for (auto row : rows) EGifPutLine(gif, row.data(), static_cast<int>(row.size()));
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        return out;
    }
};

TEST_F(ImageTest, UndecodableBytesGiveNone) {
    // The PNG header case passes its length explicitly because it contains zero bytes, at which a
    // string made from the bare literal would end.
    const std::string cases[] = {
        "",
        "hello",
        std::string("\x89PNG\r\n\x1a\n", 8) + "garbage after a PNG signature",
        std::string("\xff\xd8\xff\xe0", 4) + "not really a JPEG",
        "GIF89a\x01",
        // A PNG header claiming 100000 x 100000 pixels.
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29),
    };
    for (const auto& bytes : cases) EXPECT_EQ(Image::fromData(bytes), nullptr) << bytes;

    // The .png name does not make text a picture: the contents decide, and a file that cannot be
    // read as an image gives null just as a missing one does.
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
    // Column 4 is one past the last of four; reading outside the picture gives the clear colour.
    EXPECT_EQ(decoded->pixelAt(4, 0), Color::clear());

    ASSERT_TRUE(image->writePng(home() / "icon@2x.png"));
    auto fromFile = Image::fromFile(home() / "icon@2x.png");
    ASSERT_TRUE(fromFile);
    // The scale comes from "@2x" in the file name, not from the image written, which had scale 1.
    // The 4 x 3 pixels therefore measure 2 x 1.5 points.
    EXPECT_EQ(fromFile->scale(), 2);
    EXPECT_EQ(fromFile->size(), (Size{2, 1.5}));
}

TEST_F(ImageTest, JpegAndGifFirstFrameDecode) {
    auto jpeg = Image::fromData(jpegOf(16, 8, 200, 40, 40));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), (Size{16, 8}));
    // JPEG is lossy even for a single colour, so the pixel is compared with a tolerance.
    EXPECT_TRUE(jpeg->pixelAt(8, 4).nearlyEquals(Color::rgba255(200, 40, 40), 4)) << jpeg->pixelAt(8, 4);
    // A JPEG cut short still shows what was read; one cut inside its header is not an image.
    std::string whole = jpegOf(16, 8, 0, 0, 0);
    EXPECT_TRUE(Image::fromData(whole.substr(0, whole.size() - 8)));
    // Twenty bytes hold just the start marker and the JFIF segment, so no picture size has been
    // read yet.
    EXPECT_EQ(Image::fromData(whole.substr(0, 20)), nullptr);

    auto gif = Image::fromData(gifSample());
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->pixelWidth(), 6);
    EXPECT_EQ(gif->pixelHeight(), 2);
    EXPECT_EQ(gif->pixelAt(0, 0), Color::clear());  // canvas outside the frame
    // Pixels are addressed on the canvas, one column right of the frame: canvas x 4 is frame
    // column 3, which holds index 2 in the first row and 3 in the second.
    EXPECT_EQ(gif->pixelAt(1, 0), Color::redColor());
    EXPECT_EQ(gif->pixelAt(4, 0), Color::blueColor());
    EXPECT_EQ(gif->pixelAt(1, 1), Color::clear());  // the transparent index
    EXPECT_EQ(gif->pixelAt(4, 1), Color::greenColor());
    // Signature, screen descriptor and four-colour map take 6 + 7 + 12 = 25 bytes, so a cut at 30
    // falls inside the extension, before any frame.
    EXPECT_EQ(Image::fromData(gifSample().substr(0, 30)), nullptr);
}

TEST_F(ImageTest, AGifShowsItsFirstFrameInterlacedOrNotAndRefusesAnOversizedFrame) {
    // Interlaced lines come as 0, 2, 1, 3 for four lines and land in their places.
    auto interlaced = Image::fromData(gifFrame(1, 4, 1, 4, true, {{1}, {3}, {2}, {1}}));
    ASSERT_TRUE(interlaced);
    const Color expected[] = {Color::redColor(), Color::blueColor(), Color::greenColor(), Color::redColor()};
    for (int y = 0; y < 4; ++y) EXPECT_EQ(interlaced->pixelAt(0, y), expected[y]) << "line " << y;

    // A 48 x 48 canvas whose frame declares 40960 x 41120 pixels is refused before any raster is made for it.
    EXPECT_EQ(Image::fromData(gifFrame(48, 48, 40960, 41120, false, {})), nullptr);
}

TEST_F(ImageTest, APictureDeclaringMorePixelsThanTheLimitIsRefusedBeforeDecoding) {
    // The sizes below are chosen around this limit of 16777216 pixels: 4097 x 4096 exceeds it by
    // 4096 and 1025 x 16384 by 16384. If the limit changes, they must change with it.
    ASSERT_EQ(ImageDecoder::kMaxPixels, 4096LL * 4096LL);
    // Small files whose headers declare a size: just over the pixel limit, though each side is allowed.
    auto bigEndian16 = [](std::string& bytes, size_t at, int value) {
        bytes[at] = static_cast<char>(value >> 8);
        bytes[at + 1] = static_cast<char>(value & 0xff);
    };
    // The bytes are taken by value, so only a copy is patched and the originals can still be
    // decoded at the end.
    auto withSize = [&](std::string bytes, const char* format, int width, int height) {
        if (std::string(format) == "png") {
            bigEndian16(bytes, 18, width);  // IHDR width and height, 32 bits each; the high halves stay 0
            bigEndian16(bytes, 22, height);
        } else if (std::string(format) == "jpeg") {
            // In the baseline frame header two length bytes and one precision byte follow the
            // marker, so height starts 5 bytes from it and width, which comes second, at 7.
            size_t at = bytes.find("\xff\xc0");
            bigEndian16(bytes, at + 5, height);
            bigEndian16(bytes, at + 7, width);
        } else {  // GIF logical screen, little-endian
            bytes[6] = static_cast<char>(width & 0xff), bytes[7] = static_cast<char>(width >> 8);
            bytes[8] = static_cast<char>(height & 0xff), bytes[9] = static_cast<char>(height >> 8);
        }
        return bytes;
    };
    const std::string png = Image::create(4, 3)->pngData();
    const std::string jpeg = jpegOf(16, 8, 1, 2, 3);
    const std::string gif = gifSample();
    struct Case {
        const char* format;
        const std::string* bytes;
        int width, height;
    } cases[] = {
        {"png", &png, 4097, 4096},   {"png", &png, 16384, 16384},   {"png", &png, 1025, 16384},
        {"jpeg", &jpeg, 4097, 4096}, {"jpeg", &jpeg, 16384, 16384}, {"gif", &gif, 4097, 4096},
        {"gif", &gif, 16384, 16384},
    };
    for (auto& c : cases)
        EXPECT_EQ(Image::fromData(withSize(*c.bytes, c.format, c.width, c.height)), nullptr)
            << c.format << " " << c.width << " x " << c.height;
    // The same files with their own sizes still decode.
    EXPECT_TRUE(Image::fromData(png));
    EXPECT_TRUE(Image::fromData(jpeg));
    EXPECT_TRUE(Image::fromData(gif));
}

TEST_F(ImageTest, NamedLooksUpTheScreensVariantInTheMainBundle) {
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    // Each variant of a name has its own colour, so a single pixel shows which file was chosen.
    Image::create(10, 10, 1, Color::redColor())->writePng(folder / "Logo.png");
    Image::create(20, 20, 1, Color::blueColor())->writePng(folder / "Logo@2x.png");
    Image::create(40, 40, 1, Color::greenColor())->writePng(folder / "Login_background-568h@2x.png");
    Image::create(20, 20, 1, Color::blueColor())->writePng(folder / "Login_background@2x.png");
    Bundle::setMainBundlePath(folder);

    auto logo = Image::named("Logo");  // default screen: 320 x 568 at scale 2
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->scale(), 2);
    EXPECT_EQ(logo->size(), (Size{10, 10}));
    EXPECT_EQ(Image::named("Logo"), logo);  // cached

    auto tall = Image::named("Login_background");
    ASSERT_TRUE(tall);
    // On a screen 568 points high the "-568h@2x" file wins over the plain "@2x" one; its 40 pixels
    // at scale 2 make 20 points.
    EXPECT_EQ(tall->pixelAt(0, 0), Color::greenColor());
    EXPECT_EQ(tall->size(), (Size{20, 20}));

    Image::setScreenForNamedImages(2, 480);
    // The green picture is still held by the test, yet a lookup after the screen change must
    // choose again and not return it.
    EXPECT_EQ(Image::named("Login_background")->pixelAt(0, 0), Color::blueColor());
    Image::setScreenForNamedImages(1, 480);
    EXPECT_EQ(Image::named("Logo")->scale(), 1);
    EXPECT_EQ(Image::named("Logo")->pixelAt(0, 0), Color::redColor());

    EXPECT_EQ(Image::named("NoSuchImage"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
}

// A small named picture stays cached; a large one (a screen's background) is the same picture only while something
// holds it, and is looked up and decoded afresh once the last holder let it go.
TEST_F(ImageTest, ALargeNamedPictureIsKeptOnlyWhileItIsUsed) {
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    Image::create(20, 20, 1, Color::redColor())->writePng(folder / "Icon@2x.png");
    Image::create(640, 1136, 1, Color::blueColor())->writePng(folder / "Background-568h@2x.png");
    Bundle::setMainBundlePath(folder);
    // At four bytes a pixel the background takes 2908160 bytes. Were it below the threshold, it
    // would count as small and the expiry check further down would not apply.
    ASSERT_GE(size_t(640) * 1136 * 4, Image::kLargeNamedBytes);

    // The shared pointer returned here dies with the statement, so only the cache can keep the
    // picture alive for the next check.
    std::weak_ptr<Image> icon = Image::named("Icon");
    EXPECT_FALSE(icon.expired()) << "a small picture stays in the cache";
    EXPECT_EQ(Image::named("Icon"), icon.lock());

    auto background = Image::named("Background");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->pixelAt(0, 0), Color::blueColor());
    EXPECT_EQ(Image::named("Background"), background) << "one picture while it is held";
    std::weak_ptr<Image> held = background;
    // The pointer from the second lookup was a temporary, so this is the last one the test holds.
    // If the cache owned the picture too, the weak pointer would not expire.
    background.reset();
    EXPECT_TRUE(held.expired()) << "its pixels went with its last holder";
    auto again = Image::named("Background");
    ASSERT_TRUE(again);
    // The earlier picture had been decoded by pixelAt, so an undecoded one must be new. This has
    // to be asked before the next line reads a pixel.
    EXPECT_FALSE(again->isDecoded());
    EXPECT_EQ(again->pixelAt(0, 0), Color::blueColor());
    EXPECT_EQ(again->size(), (Size{320, 568}));
}

TEST_F(ImageTest, ANamedPngIsSizedFromItsHeaderAndDecodedOnceWhenItsPixelsAreFirstNeeded) {
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    Image::create(6, 4, 1, Color::redColor())->writePng(folder / "Badge@2x.png");
    Bundle::setMainBundlePath(folder);

    auto badge = Image::named("Badge");
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isDecoded());
    EXPECT_EQ(badge->size(), (Size{3, 2}));
    EXPECT_EQ(badge->pixelWidth(), 6);
    // Both copies are made before any decoding, so the checks below show that they share a later
    // decode and not merely finished pixels.
    auto stretchable = badge->resizableImage({1, 1, 1, 1});
    auto single = badge->withScale(1);
    EXPECT_EQ(single->size(), (Size{6, 4}));
    EXPECT_FALSE(badge->isDecoded());

    // Threads asking at once all get the one decoded picture, which the copies share.
    std::vector<cairo_surface_t*> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector that is not resized, so no lock is
    // needed. The index is captured by value because the loop variable moves on while threads
    // start.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = badge->surface(); });
    for (auto& t : threads) t.join();
    for (auto* surface : seen) EXPECT_EQ(surface, seen[0]);
    EXPECT_TRUE(stretchable->isDecoded());
    EXPECT_EQ(stretchable->surface(), seen[0]);
    EXPECT_EQ(single->pixelAt(5, 3), Color::redColor());
    EXPECT_EQ(Image::fromData(badge->pngData())->pixelAt(0, 0), Color::redColor());
}

TEST_F(ImageTest, ANamedPngWhosePixelsFailToDecodeIsTransparentAtItsDeclaredSize) {
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    std::string png = Image::create(8, 8, 1, Color::blueColor())->pngData();
    // Signature and header chunk take 33 bytes, so 40 keep the declared size readable but leave no
    // room for picture data.
    std::string cutShort = png.substr(0, 40);
    // This one is a valid PNG, but its 5 x 5 pixels contradict the 8 x 8 read at lookup.
    std::string changed = Image::create(5, 5, 1, Color::blueColor())->pngData();
    struct Case {
        const char* name;
        std::string later;  // what the file holds when the pixels are needed; empty: deleted
    } cases[] = {{"Damaged", cutShort}, {"Replaced", changed}, {"Gone", ""}};
    for (auto& c : cases) {
        auto file = folder / (std::string(c.name) + ".png");
        std::ofstream(file, std::ios::binary) << png;
        Bundle::setMainBundlePath(folder);
        // The lookup must come while the file is still whole, since it takes the size from the
        // header; the file is changed only afterwards.
        auto image = Image::named(c.name);
        ASSERT_TRUE(image) << c.name;
        if (c.later.empty()) std::filesystem::remove(file);
        else
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.later;

        // This is the first use of the pixels and so triggers the decode. Pixel (3, 3) also lies
        // inside the 5 x 5 replacement, so clear here means its blue was not used.
        EXPECT_EQ(image->pixelAt(3, 3), Color::clear()) << c.name;
        EXPECT_EQ(image->size(), (Size{8, 8})) << c.name;
        auto encoded = Image::fromData(image->pngData());
        ASSERT_TRUE(encoded) << c.name;
        EXPECT_EQ(encoded->pixelWidth(), 8) << c.name;
        // Only the last log line is examined, so nothing after the failed decode may log, the PNG
        // encoding above included.
        EXPECT_NE(logLines().back().find("cannot decode"), std::string::npos) << c.name;
    }
    // A file that is not an image at all is still no image.
    std::ofstream(folder / "Text.png", std::ios::binary) << "not a picture";
    EXPECT_EQ(Image::named("Text"), nullptr);
}

TEST_F(ImageTest, ANamedImageInAnotherFormatIsDecodedAtLookUp) {
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    // JPEG bytes under a .png name: the contents decide the format, and the size is not put off to
    // a later decode as for a PNG.
    std::ofstream(folder / "Photo.png", std::ios::binary) << jpegOf(4, 4, 0, 255, 0);
    Bundle::setMainBundlePath(folder);
    auto photo = Image::named("Photo");
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->isDecoded());
    EXPECT_EQ(photo->pixelWidth(), 4);
}

}  // namespace
