#pragma once
#include <filesystem>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace platform {

// An immutable bitmap image: premultiplied ARGB pixels (a cairo image surface) and a scale (pixels per point).
// Decoded from PNG, JPEG or the first frame of a GIF; drawn by GraphicsContext.
class Image : public Object {
public:
    // Takes over one reference to `surface` (an image surface). None for a null or failed surface.
    static std::shared_ptr<Image> create(cairo_surface_t* surface, double scale = 1);
    // A transparent (or, with `fill`, filled) image of `pixelWidth` x `pixelHeight` pixels.
    static std::shared_ptr<Image> create(int pixelWidth, int pixelHeight, double scale = 1,
                                         std::optional<Color> fill = std::nullopt);

    // Decodes PNG, JPEG or GIF (first frame) by content, not by name; none when the bytes cannot be decoded.
    static std::shared_ptr<Image> fromData(const std::string& bytes, double scale = 1);
    // Reads and decodes a file; a name ending in "@2x" (before the extension) gives scale 2, "@3x" scale 3.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // A picture shipped with the application (a bundle's file), scale from the name as for fromFile. A PNG is
    // sized from its header and decoded when its pixels are first needed, like a named image (see below);
    // other formats are decoded at once. None when the file is no picture.
    static std::shared_ptr<Image> fromBundleFile(const std::filesystem::path& path);

    // The main bundle's image of that name for the main screen (see setScreenForNamedImages): the tall-screen
    // variant "name-568h@2x", then "name@2x" at scale 2, then "name"; none when there is none. Images are cached
    // by name until the test fixture resets the cache; a large one (kLargeNamedBytes decoded and up: a screen's
    // background) only while something else holds it, so that its pixels go with the screens that show it.
    // A PNG is looked up by its header only (its size is known at once) and decoded when its pixels are first
    // needed (drawing, pixelAt, pngData), once, on whichever thread asks first. A file whose header reads but
    // whose pixels then fail to decode (damaged, or changed since the look-up) gives a transparent picture of the
    // size its header declared, and the failure is logged. Other formats are decoded at look-up.
    static std::shared_ptr<Image> named(const std::string& name);
    static std::shared_ptr<Image> named(const std::string& name, double scale, double screenHeight);
    // The main screen's scale and height in points, used by `named` (320 x 568 at scale 2 by default).
    static void setScreenForNamedImages(double scale, double screenHeight);
    static constexpr std::size_t kLargeNamedBytes = 256u << 10;
    static void clearNamedCache();

    Size size() const;  // in points
    double scale() const { return scale_; }
    int pixelWidth() const;
    int pixelHeight() const;
    // The colour of one pixel (not premultiplied); clear outside the image.
    Color pixelAt(int x, int y) const;

    // Stretchable images: the caps stay unscaled when the image is drawn larger.
    EdgeInsets capInsets() const { return capInsets_; }
    std::shared_ptr<Image> resizableImage(const EdgeInsets& capInsets) const;
    // The same pixels marked with another scale.
    std::shared_ptr<Image> withScale(double scale) const;

    // PNG encoding; an empty text if encoding fails.
    std::string pngData() const;
    bool writePng(const std::filesystem::path& path) const;

    // The pixels, for drawing (owned by the image; do not modify or destroy). Decodes a named image's file on
    // first use.
    cairo_surface_t* surface() const;
    // Whether the pixels have been decoded (a named image's are decoded on first use).
    bool isDecoded() const;
    // Whether every pixel is fully opaque (looked at once per set of pixels, decoding them). Any thread.
    bool isOpaque() const;

    // Scaled copies of the pixels, for drawing an image at a size other than its own without filtering every
    // pixel again each time: `paint` fills a transparent bitmap of `width` x `height` pixels (the image scaled as
    // it is to be drawn), made once per `key` and kept with the pixels, so that every image sharing them (its
    // resizable and rescaled copies) reuses it, and it goes when they go. A few sizes are kept per image (the
    // oldest made goes first), and none beyond kScaledCacheBytes in the whole process (then each drawing makes
    // its own). The answer carries a reference of its own, for the caller to destroy; none if the bitmap could not
    // be made. Any thread.
    struct ScaledKey {
        double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;  // the part scaled, in pixels
        double scaleX = 1, scaleY = 1;                                       // device pixels per source pixel
        int width = 0, height = 0;                                           // the bitmap, in device pixels
        bool operator==(const ScaledKey&) const = default;
    };
    cairo_surface_t* scaledPixels(const ScaledKey& key, const std::function<void(cairo_t*)>& paint) const;
    static constexpr size_t kScaledCacheBytes = 96u << 20;
    static constexpr size_t kScaledSizesPerImage = 4;
    // The bytes of scaled copies kept now (all images).
    static size_t scaledCacheBytes();

    ~Image() override;

protected:
    Image(cairo_surface_t* surface, double scale);

private:
    struct Pixels;  // shared by an image and its resizable and rescaled copies
    Image(std::shared_ptr<Pixels> pixels, double scale);

    std::shared_ptr<Pixels> pixels_;
    double scale_;
    EdgeInsets capInsets_;
};

}  // namespace platform
