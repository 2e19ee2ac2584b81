#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/graphics/ImageDecoder.h"

namespace platform {

namespace {

// The named-image cache and the screen it looks images up for; reset with every test.
struct NamedImages {
    std::mutex mutex;
    double scale = 2;
    double screenHeight = 568;
    std::map<std::string, std::shared_ptr<Image>> cache;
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

std::shared_ptr<Image> lookUpNamed(const Bundle& bundle, const std::string& name, double scale,
                                   double screenHeight) {
    auto path = bundle.pathForImageNamed(name, scale, screenHeight);
    return path ? Image::fromFile(*path) : nullptr;
}

}  // namespace

Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale > 0 ? scale : 1) {}

Image::~Image() { cairo_surface_destroy(surface_); }

std::shared_ptr<Image> Image::create(cairo_surface_t* surface, double scale) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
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
    if (fill && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgba(cr, fill->red, fill->green, fill->blue, fill->alpha);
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
    std::string key = bundle->bundlePath().string() + "|" + name + "|" + std::to_string(scale) + "|" +
                      std::to_string(screenHeight);
    {
        std::lock_guard lock(state->mutex);
        if (auto it = state->cache.find(key); it != state->cache.end()) return it->second;
    }
    auto image = lookUpNamed(*bundle, name, scale, screenHeight);
    if (image) {
        std::lock_guard lock(state->mutex);
        state->cache[key] = image;
    }
    return image;
}

void Image::setScreenForNamedImages(double scale, double screenHeight) {
    auto state = namedImages();
    std::lock_guard lock(state->mutex);
    state->scale = scale;
    state->screenHeight = screenHeight;
    state->cache.clear();
}

void Image::clearNamedCache() {
    auto state = namedImages();
    std::lock_guard lock(state->mutex);
    state->cache.clear();
}

int Image::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(surface_); }
Size Image::size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x);
    double a = (pixel >> 24) / 255.0;
    if (cairo_image_surface_get_format(surface_) != CAIRO_FORMAT_ARGB32) a = 1;
    if (a == 0) return Color::clear();
    auto channel = [&](int shift) { return std::min(1.0, ((pixel >> shift) & 0xff) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

std::shared_ptr<Image> Image::resizableImage(const EdgeInsets& capInsets) const {
    auto copy = create(cairo_surface_reference(surface_), scale_);
    copy->capInsets_ = capInsets;
    return copy;
}

std::shared_ptr<Image> Image::withScale(double scale) const {
    auto copy = create(cairo_surface_reference(surface_), scale);
    copy->capInsets_ = capInsets_;
    return copy;
}

std::string Image::pngData() const { return ImageDecoder::encodePng(surface_); }

bool Image::writePng(const std::filesystem::path& path) const {
    std::string bytes = pngData();
    return !bytes.empty() && writeFileAtomically(path, bytes, 0644);
}

}  // namespace platform
