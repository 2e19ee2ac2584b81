#pragma once
// The drawn-screen check's reading of pixels: the drawn picture's, read in points, and an image's own (what of
// it is clear, whether it is opaque inside or of one colour); colour histograms and the colour measures the
// rules use. Internal to the check (DrawnScreenCheck.cpp and the files beside it).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class Image;

namespace drawncheck {

// The picture's pixels, read in points; transparent pixels count as the black of a dark phone screen.
class Pixels {
public:
    explicit Pixels(const Image& image);

    double scale() const { return scale_; }
    bool empty() const { return !data_ || width_ <= 0 || height_ <= 0; }

    // The pixel rows and columns that `rect` (points) covers, inside the picture.
    struct Area {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int count() const { return std::max(0, x1 - x0) * std::max(0, y1 - y0); }
    };
    Area area(Rect rect) const {
        if (rect.isNull() || rect.isEmpty()) return {};
        Area a{static_cast<int>(std::floor(rect.minX() * scale_ + 1e-6)),
               static_cast<int>(std::floor(rect.minY() * scale_ + 1e-6)),
               static_cast<int>(std::ceil(rect.maxX() * scale_ - 1e-6)),
               static_cast<int>(std::ceil(rect.maxY() * scale_ - 1e-6))};
        a.x0 = std::clamp(a.x0, 0, width_), a.x1 = std::clamp(a.x1, 0, width_);
        a.y0 = std::clamp(a.y0, 0, height_), a.y1 = std::clamp(a.y1, 0, height_);
        return a;
    }

    // An opaque colour: premultiplied ARGB over black.
    Color at(int x, int y) const {
        uint32_t p =
            *reinterpret_cast<const uint32_t*>(data_ + static_cast<size_t>(y) * stride_ + static_cast<size_t>(x) * 4);
        return Color::rgba(((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0, 1);
    }

    template <class Visit>
    void forEach(const Area& a, Visit visit) const {
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) visit(x, y, at(x, y));
    }

private:
    double scale_ = 1;
    const unsigned char* data_ = nullptr;
    int stride_ = 0, width_ = 0, height_ = 0;
};

double distance(const Color& a, const Color& b);
Color blend(const Color& top, const Color& bottom, double alpha);

// A histogram of colours in bins of 16 steps per channel, each bin keeping the mean of its colours.
class ColorHistogram {
public:
    void add(const Color& c) {
        int key = bin(c.red) << 8 | bin(c.green) << 4 | bin(c.blue);
        auto& entry = bins_[key];
        ++entry.count;
        entry.red += c.red, entry.green += c.green, entry.blue += c.blue;
        ++total_;
    }
    int total() const { return total_; }
    // The most common bin's mean colour among those `accept` takes, and its share of all colours added.
    std::optional<std::pair<Color, double>> mostCommon(const std::function<bool(const Color&)>& accept = {}) const {
        const Entry* best = nullptr;
        for (const auto& [key, entry] : bins_) {
            if (accept && !accept(entry.mean())) continue;
            if (!best || entry.count > best->count) best = &entry;
        }
        if (!best || total_ == 0) return std::nullopt;
        return std::make_pair(best->mean(), static_cast<double>(best->count) / total_);
    }

    // The mean colours of the bins holding at least `least` colours, with their counts.
    std::vector<std::pair<Color, int>> common(double least) const {
        std::vector<std::pair<Color, int>> found;
        for (const auto& [key, entry] : bins_)
            if (entry.count >= least) found.emplace_back(entry.mean(), entry.count);
        return found;
    }

private:
    static int bin(double v) { return std::clamp(static_cast<int>(v * 255.0 + 0.5), 0, 255) >> 4; }
    struct Entry {
        int count = 0;
        double red = 0, green = 0, blue = 0;
        Color mean() const { return Color::rgba(red / count, green / count, blue / count, 1); }
    };
    std::map<int, Entry> bins_;
    int total_ = 0;
};

std::string hex(const Color& c);
std::string format(const char* pattern, double a, double b = 0);

// The part of an image that is not transparent, as fractions of its size (none for a wholly clear image).
std::optional<Rect> opaqueFraction(const Image& image);
// Whether an image is opaque inside (sampled on a grid inside its caps, or inside its outer eighths): a panel
// or bubble picture hides what lies under its middle even where its corners are round.
bool isOpaque(const Image& image);
// Whether an image is of one colour throughout (read on a grid of at most 32 x 32 of its pixels).
bool isUniform(const Image& image);

}  // namespace drawncheck
}  // namespace platform
