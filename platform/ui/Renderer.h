#pragma once
#include <filesystem>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

class GraphicsContext;
class View;

// Draws a view tree into a bitmap, as the platform's compositor would show it: per view, in tree order, its
// transform and alpha (a view and its subviews fade as one picture), its layer shadow, background colour,
// corner radius, clipping and mask path, its content (each view kind draws its own: View::draw), then its
// subviews, then its border. Hidden and fully transparent views are skipped. The tree is laid out first
// (layoutIfNeeded). Text goes through the same pango layout that measures it, so what is drawn sits where the
// view tree says.
class Renderer {
public:
    // A picture of `view` the size of its bounds at `scale` pixels per point (0: the main screen's scale). Its
    // bitmap becomes the image without a copy, and a screen-sized view that fades or casts a shadow is drawn in
    // bands rather than through a layer of the whole screen (GraphicsContext::drawAsLayer): the same pixels in
    // less memory.
    static std::shared_ptr<Image> imageOfView(View& view, double scale = 0);
    // The same, written as PNG (parent folders created). Answers whether the file was written.
    static bool writePng(View& view, const std::filesystem::path& path, double scale = 0);
    // The picture of imageOfView encoded as PNG (empty on failure), drawn in horizontal bands of about
    // kPictureBandBytes (and the rows that shadows reach into them), each drawn and encoded before the next: the
    // whole bitmap is never in memory.
    static std::string pngOfView(View& view, double scale = 0);
    static constexpr size_t kPictureBandBytes = 256 * 1024;
    // Draws `view` (its bounds at the context's current origin) and its subviews into `context`.
    static void drawView(View& view, GraphicsContext& context);
    // Where an image of `size` is drawn in `bounds` for a content mode.
    static Rect imageRect(Size size, Rect bounds, ContentMode mode);
};

}  // namespace platform
