/*
 * Makes images from surfaces, encoded bytes or files, and keeps their pixels in a block that
 * resizable and rescaled copies share. A PNG from the bundle starts as a path and the size in its
 * header; the first request for its surface decodes it, once, and the code that reads or encodes
 * pixels goes through that request. Look-ups by name use a shared cache under a mutex, holding
 * small pictures strongly and large ones weakly. Scaled copies are kept in the pixel block under a
 * mutex of its own, while one atomic total counts their bytes across images.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/ImageDecoder.h"

namespace platform {

namespace {

// The named-image cache and the screen it looks images up for; reset with every test.
struct NamedImages {
    // Guards the fields below; look-ups let go of it while they search for and read a file.
    std::mutex mutex;
    double scale = 2;
    double screenHeight = 568;
    std::map<std::string, std::shared_ptr<Image>> cache;
    // Large pictures (Image::kLargeNamedBytes and up), held by their users only: a screen's background is decoded
    // again when a later screen looks it up after the first screen went.
    std::map<std::string, std::weak_ptr<Image>> large;
};

std::shared_ptr<NamedImages> namedImages() {
    static SharedInstance<NamedImages> shared;
    return shared.get([] { return std::make_shared<NamedImages>(); });
}

double scaleFromFileName(const std::filesystem::path& path) {
    std::string stem = path.stem().string();
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
    if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
    return 1;
}

// The first bytes of a file (enough for a PNG's header chunk); empty when it cannot be read.
std::string fileHeader(const std::filesystem::path& path) {
    std::string bytes(32, '\0');
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    // A short file gives a shorter text and a failed read (-1) an empty one, so the zero padding
    // is not taken for file content.
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

}  // namespace

static std::atomic<size_t> scaledBytes{0};  // the bytes of every image's scaled copies

// Decoded pixels, or a PNG file and the size its header declares, decoded on first use.
struct Image::Pixels {
    std::once_flag decoded;
    // Null until decoded; one reference is owned here and dropped in the destructor.
    cairo_surface_t* surface = nullptr;
    std::filesystem::path file;  // empty once decoded or when made from pixels
    int width = 0;
    int height = 0;
    std::atomic<bool> ready{false};
    std::atomic<int> opaque{-1};  // whether every pixel is opaque: -1 not yet known

    // Takes over the caller's reference and starts out ready, so get() has nothing to decode.
    explicit Pixels(cairo_surface_t* s)
        : surface(s), width(cairo_image_surface_get_width(s)), height(cairo_image_surface_get_height(s)), ready(true) {}
    Pixels(std::filesystem::path f, int w, int h) : file(std::move(f)), width(w), height(h) {}
    // Scaled copies (Image::scaledPixels), oldest first.
    std::mutex scaledMutex;
    std::vector<std::pair<ScaledKey, cairo_surface_t*>> scaled;

    ~Pixels() {
        if (surface) cairo_surface_destroy(surface);
        // The total outlives this object, so each copy's bytes are taken off it as the copy goes.
        for (auto& [key, copy] : scaled) {
            scaledBytes -= bytesOf(key);
            cairo_surface_destroy(copy);
        }
    }
    // Four bytes a pixel, widened before multiplying so that large sizes do not overflow int: 100
    // x 50 gives 20000.
    static size_t bytesOf(const ScaledKey& key) { return size_t(key.width) * size_t(key.height) * 4; }

    cairo_surface_t* get() {
        // The acquire pairs with the release store below: a thread that sees true also sees the
        // surface written before it, without entering call_once.
        if (ready.load(std::memory_order_acquire)) return surface;
        // Threads that arrive during the decoding wait here and then return the same surface.
        std::call_once(decoded, [this] {
            if (!surface) surface = decodeFile();
            file.clear();
            ready.store(true, std::memory_order_release);
        });
        return surface;
    }

    // The file's pixels; a transparent picture of the declared size when they fail to decode or no longer
    // match the header read at look-up, so that what was laid out with that size stays consistent.
    cairo_surface_t* decodeFile() const {
        auto bytes = readFile(file);
        cairo_surface_t* decoded = bytes ? ImageDecoder::decodePng(*bytes) : nullptr;
        if (decoded && cairo_image_surface_get_width(decoded) == width &&
            cairo_image_surface_get_height(decoded) == height)
            return decoded;
        if (decoded) cairo_surface_destroy(decoded);
        Log::error("Image: cannot decode " + file.string() + "; drawn transparent");
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
};

// A scale of zero, below zero or NaN fails the test and becomes 1, so size() has a usable divisor.
Image::Image(cairo_surface_t* surface, double scale)
    : pixels_(std::make_shared<Pixels>(surface)), scale_(scale > 0 ? scale : 1) {}

Image::Image(std::shared_ptr<Pixels> pixels, double scale)
    : pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1) {}

Image::~Image() = default;

cairo_surface_t* Image::surface() const { return pixels_->get(); }

bool Image::isDecoded() const { return pixels_->ready.load(std::memory_order_acquire); }

bool Image::isOpaque() const {
    // Two threads may both find -1 and scan; they store the same answer, so relaxed ordering is
    // enough.
    int known = pixels_->opaque.load(std::memory_order_relaxed);
    if (known >= 0) return known == 1;
    cairo_surface_t* s = surface();
    bool opaque = false;
    // This format has no alpha channel, so there is nothing to scan.
    if (s && cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) {
        opaque = true;
    } else if (s && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        opaque = data && w > 0 && h > 0;
        for (int y = 0; opaque && y < h; ++y) {
            // Rows are found by the stride, which may be larger than four bytes times the width.
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x)
                if ((row[x] >> 24) != 0xff) {
                    // One pixel with alpha below 0xff settles it: the break leaves the row, and
                    // the outer loop stops on the cleared flag.
                    opaque = false;
                    break;
                }
        }
    }
    pixels_->opaque.store(opaque ? 1 : 0, std::memory_order_relaxed);
    return opaque;
}

std::shared_ptr<Image> Image::fromBundleFile(const std::filesystem::path& path) {
    int width = 0, height = 0;
    // A file without a readable PNG header goes to fromFile, which answers null when it cannot be
    // read or decoded.
    if (!ImageDecoder::pngHeaderSize(fileHeader(path), width, height)) return fromFile(path);  // decoded now
    return std::shared_ptr<Image>(new Image(std::make_shared<Pixels>(path, width, height), scaleFromFileName(path)));
}

std::shared_ptr<Image> Image::create(cairo_surface_t* surface, double scale) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        // The reference was handed over even when the surface is refused, so it is released here
        // and the caller must not destroy it.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::create(int pixelWidth, int pixelHeight, double scale, std::optional<Color> fill) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > ImageDecoder::kMaxDimension ||
        pixelHeight > ImageDecoder::kMaxDimension)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    // A surface that failed to allocate is left for create() below, which destroys it and answers
    // null.
    if (fill && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, fill->red, fill->green, fill->blue, fill->alpha);
        // Replaces the pixels instead of blending, so the fill's alpha is stored as given.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return create(surface, scale);
}

std::shared_ptr<Image> Image::fromData(const std::string& bytes, double scale) {
    return create(ImageDecoder::decode(bytes), scale);
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    return fromData(*bytes, scaleFromFileName(path));
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    auto state = namedImages();
    double scale, height;
    {
        // Both values are read under one lock, so they belong to the same screen. The block ends
        // before the call below, which locks the same mutex again.
        std::lock_guard lock(state->mutex);
        scale = state->scale;
        height = state->screenHeight;
    }
    return named(name, scale, height);
}

std::shared_ptr<Image> Image::named(const std::string& name, double scale, double screenHeight) {
    if (name.empty()) return nullptr;
    auto bundle = Bundle::mainBundle();
    if (!bundle) return nullptr;
    auto state = namedImages();
    // Each part can lead to another file, so each is in the key; scale 2 and height 568 end it
    // with "|2.000000|568.000000".
    std::string key =
        bundle->bundlePath().string() + "|" + name + "|" + std::to_string(scale) + "|" + std::to_string(screenHeight);
    {
        std::lock_guard lock(state->mutex);
        if (auto it = state->cache.find(key); it != state->cache.end()) return it->second;
        // An entry whose picture has gone yields null here, and the file is loaded afresh.
        if (auto it = state->large.find(key); it != state->large.end())
            if (auto image = it->second.lock()) return image;
    }
    auto path = bundle->pathForImageNamed(name, scale, screenHeight);
    auto image = path ? fromBundleFile(*path) : nullptr;
    // A failed look-up is not remembered, so the next call for that name searches again.
    if (image) {
        std::lock_guard lock(state->mutex);
        // Judged from the header's size, without decoding: 256 x 256 x 4 is 262144 bytes, exactly
        // the limit, and so counts as large.
        if (static_cast<std::size_t>(image->pixelWidth()) * static_cast<std::size_t>(image->pixelHeight()) * 4 >=
            kLargeNamedBytes) {
            // Another thread may have looked it up meanwhile: its copy is the one kept and answered.
            auto& kept = state->large[key];
            if (auto other = kept.lock()) return other;
            kept = image;
        } else {
            state->cache[key] = image;
        }
    }
    return image;
}

void Image::setScreenForNamedImages(double scale, double screenHeight) {
    auto state = namedImages();
    std::lock_guard lock(state->mutex);
    state->scale = scale;
    state->screenHeight = screenHeight;
    // Images already handed out stay valid, since their holders share ownership.
    state->cache.clear();
    state->large.clear();
}

void Image::clearNamedCache() {
    auto state = namedImages();
    std::lock_guard lock(state->mutex);
    state->cache.clear();
    state->large.clear();
}

// Looks for a kept copy, paints a new one with the lock released, then looks again before keeping
// it. A slow `paint` therefore does not hold up other threads using this image's copies.
cairo_surface_t* Image::scaledPixels(const ScaledKey& key, const std::function<void(cairo_t*)>& paint) const {
    if (key.width <= 0 || key.height <= 0 || key.width > ImageDecoder::kMaxDimension ||
        key.height > ImageDecoder::kMaxDimension)
        return nullptr;
    Pixels& pixels = *pixels_;
    {
        std::lock_guard lock(pixels.scaledMutex);
        for (auto& [k, copy] : pixels.scaled)
            if (k == key) return cairo_surface_reference(copy);
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    const size_t bytes = Pixels::bytesOf(key);
    std::lock_guard lock(pixels.scaledMutex);
    for (auto& [k, other] : pixels.scaled)
        if (k == key) {  // made meanwhile on another thread
            cairo_surface_destroy(copy);
            return cairo_surface_reference(other);
        }
    // Evicting comes before the limit is tested, so the freed bytes count towards the new copy. A
    // caller still drawing with the evicted surface holds its own reference.
    if (pixels.scaled.size() >= kScaledSizesPerImage) {
        scaledBytes -= Pixels::bytesOf(pixels.scaled.front().first);
        cairo_surface_destroy(pixels.scaled.front().second);
        pixels.scaled.erase(pixels.scaled.begin());
    }
    // The limit is 96 MiB; a 1024 x 1024 copy takes 4 MiB, so 24 of them fill it.
    if (scaledBytes + bytes <= kScaledCacheBytes) {
        scaledBytes += bytes;
        // The kept entry gets a second reference, and the first goes to the caller. Over the
        // limit, the caller's is the only one.
        pixels.scaled.emplace_back(key, cairo_surface_reference(copy));
    }
    return copy;
}

size_t Image::scaledCacheBytes() { return scaledBytes.load(); }

int Image::pixelWidth() const { return pixels_->width; }
int Image::pixelHeight() const { return pixels_->height; }
// 640 x 1136 pixels at scale 2 give 320 x 568 points.
Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    cairo_surface_t* pixels = surface();
    cairo_surface_flush(pixels);
    const unsigned char* data = cairo_image_surface_get_data(pixels);
    if (!data) return Color::clear();
    int stride = cairo_image_surface_get_stride(pixels);
    uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x);
    double a = (pixel >> 24) / 255.0;
    // Other formats carry no alpha in the top byte, so what was read from it is replaced.
    if (cairo_image_surface_get_format(pixels) != CAIRO_FORMAT_ARGB32) a = 1;
    if (a == 0) return Color::clear();
    // Undoes the premultiplying: in 0x80400000 alpha is 128 and red 64, so red comes out as 0.5.
    // The cap holds a channel larger than its alpha to 1.
    auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xff) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

std::shared_ptr<Image> Image::resizableImage(const EdgeInsets& capInsets) const {
    // Sharing the pixel block means a decode or scaled copy made through either image serves both.
    std::shared_ptr<Image> copy(new Image(pixels_, scale_));
    copy->capInsets_ = capInsets;
    return copy;
}

std::shared_ptr<Image> Image::withScale(double scale) const {
    std::shared_ptr<Image> copy(new Image(pixels_, scale));
    copy->capInsets_ = capInsets_;
    return copy;
}

std::string Image::pngData() const { return ImageDecoder::encodePng(surface()); }

bool Image::writePng(const std::filesystem::path& path) const {
    std::string bytes = pngData();
    // An empty encoding stops before the write, leaving a file already at that path as it was.
    return !bytes.empty() && writeFileAtomically(path, bytes, 0644);
}

}  // namespace platform
