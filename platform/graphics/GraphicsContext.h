#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextMeasure.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace platform {

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
enum class PathDrawingMode { Fill, EvenOddFill, Stroke, FillStroke, EvenOddFillStroke };
enum class BlendMode {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    Clear,
    Copy,
    SourceIn,
    SourceOut,
    SourceAtop,
    DestinationOver,
    DestinationIn,
    DestinationOut,
    Xor
};

struct TextPlacement;

// A bitmap drawing context over cairo, in points with y growing downwards, `scale` pixels per point. Shadows,
// the global alpha and blend modes apply to every drawing operation (fill, stroke, images, text, gradients) and to
// a transparency layer as a whole. The current path is consumed by fill, stroke and clip, as on the platform.
// Shadows are drawn as a box-blurred copy (three passes, close to a Gaussian of sigma blur / 2) of what is drawn.
class GraphicsContext : public Object {
public:
    // A transparent bitmap of `size` points (rounded up to whole pixels); an opaque one starts black and gives
    // images without transparency. A scale of 0 or less means 1.
    static std::shared_ptr<GraphicsContext> create(Size size, bool opaque = false, double scale = 1);
    // A transparent bitmap of only the device rows [firstRow, firstRow + rows) of a picture of `size` points: drawing
    // goes where it would in the whole picture, and what falls outside the rows is left out. A picture drawn band
    // by band needs only a band's memory at a time.
    static std::shared_ptr<GraphicsContext> createBand(Size size, double scale, int firstRow, int rows);
    // How far, in device rows, the shadows `draw` casts reach from what casts them (recorded, nothing painted):
    // a band's drawing needs that many rows of its neighbours.
    int shadowReach(const std::function<void(GraphicsContext&)>& draw) const;

    // The platform's image-context stack: begin pushes a new bitmap context that becomes current, end pops it.
    static void beginImageContext(Size size, bool opaque, double scale);
    static std::shared_ptr<Image> imageFromCurrentImageContext();
    static void endImageContext();
    // Makes an existing context current (a renderer calling a view's drawing hook) until `popContext`.
    static void pushContext(std::shared_ptr<GraphicsContext> context);
    static void popContext();
    static std::shared_ptr<GraphicsContext> current();  // none outside any context

    Size size() const { return size_; }
    double scale() const { return scale_; }
    bool isOpaque() const { return opaque_; }
    int pixelWidth() const;
    int pixelHeight() const;

    // Drawing state.
    void saveGState();
    void restoreGState();
    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians);
    void concatCTM(const AffineTransform& transform);
    AffineTransform ctm() const;  // user space to points of the bitmap

    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    Color fillColor() const;
    Color strokeColor() const;
    void setLineWidth(double width);
    void setLineJoin(LineJoin join);
    void setLineCap(LineCap cap);
    void setMiterLimit(double limit);
    // Dash lengths alternate on and off; empty lengths make solid lines again.
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setAlpha(double alpha);
    void setBlendMode(BlendMode mode);
    // A shadow cast by everything drawn next, `offset` in points (positive y is down), not changed by the CTM.
    void setShadow(Size offset, double blur, const Color& color);
    void setShadow(Size offset, double blur);  // the platform's default shadow colour: black at alpha 1/3
    void clearShadow();
    void setShouldAntialias(bool antialias);

    // The current path, in user space.
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void addCurveTo(Point control1, Point control2, Point end);
    void addQuadCurveTo(Point control, Point end);
    // `clockwise` follows the screen (increasing angles turn clockwise with y down).
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    void addPath(const Path& path);
    void closePath();
    bool isPathEmpty() const;
    Rect pathBoundingBox() const;
    std::optional<Point> currentPoint() const;

    // Painting; each consumes the current path.
    void fillPath(FillRule rule = FillRule::Winding);
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void fillEllipseInRect(const Rect& rect);
    void strokeEllipseInRect(const Rect& rect);
    void clearRect(const Rect& rect);  // makes the rectangle transparent (black in an opaque context)
    // Intersects the clip with the current path, or with a rectangle.
    void clip(FillRule rule = FillRule::Winding);
    void clipToRect(const Rect& rect);
    Rect clipBoundingBox() const;

    // Transparency layers: drawing until the end is composited as one picture, so that its parts cast one shadow
    // and take the alpha together. Shadow and alpha are reset inside the layer. A layer is a bitmap as large as
    // the clip; one given a rectangle (user space, widened to whole pixels) is only as large as that, and what is
    // drawn outside the rectangle is left out.
    void beginTransparencyLayer();
    void beginTransparencyLayer(const Rect& rect);
    void endTransparencyLayer();
    // Draws `draw` as one picture with the state's shadow and alpha, as between begin- and endTransparencyLayer,
    // in less memory: `bounds` (user space) is where the picture mostly lies. Much smaller than the clip, it gets
    // a layer only as large as what `draw` paints (extentOfDrawing). As large as the clip, and with bands on
    // (setDrawsLayersInBands), it is drawn in horizontal bands of at most kLayerBandBytes, each in a layer of its
    // own (`draw` runs once per band, once more per band for a shadow's silhouette, and once into a recording to
    // find how far shadows inside the picture reach: each band's layer takes in that many rows around the band),
    // where that gives the same pixels (normal blend mode, a clip of whole pixels, a shadow offset of whole
    // pixels, shadows inside reaching less than half a band); else in one layer.
    void drawAsLayer(const Rect& bounds, const std::function<void(GraphicsContext&)>& draw);
    static constexpr size_t kLayerBandBytes = 256 * 1024;
    // Bands trade drawing time for memory: off by default (a window drawn frame by frame wants speed), on for
    // pictures that are written out.
    void setDrawsLayersInBands(bool bands) { layerBands_ = bands; }
    bool drawsLayersInBands() const { return layerBands_; }

    // Casts the state's shadow (its offset, blur and colour, and the state's alpha) as `path` filled opaquely would
    // cast it, without painting the path: the shadow of a view whose shadow has a shape of its own. The blurred
    // silhouette is made once per shape, scale and place within a pixel, and kept (the latest few), so that a
    // shape that moves by whole pixels casts its shadow by a copy. Answers false, casting nothing, where it cannot
    // (a turned or mirrored transform, a band, a recording, a blend mode): the caller casts it from its picture.
    bool castShadowOfPath(const Path& path);

    // Where `draw` would paint if it ran in this context now (same transform and scale; shadows included), as a
    // user-space rectangle that holds every pixel touched, found by running it into a recording context of the
    // same kind; nothing is painted here. Empty when `draw` paints nothing. Meant for sizing a layer.
    Rect extentOfDrawing(const std::function<void(GraphicsContext&)>& draw) const;

    // Gradients fill the clip region; `options` carry the end colours on beyond the start and the end.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, unsigned options = GradientDrawsNone);
    void drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options = GradientDrawsNone);

    // Draws `image` stretched into `rect`; a resizable image keeps its caps unstretched.
    void drawImage(const Image& image, const Rect& rect);
    // With kept copies on, a picture drawn scaled onto whole device pixels is scaled once per size and the copy
    // kept with the image (Image::scaledPixels), then copied: far less work for a window's frame after frame, but
    // not the very same pixels (the copy's filter starts at its own corner: a channel may differ by a step or two
    // at the picture's edges and across it). Off: each drawing scales the picture, as pictures written out need.
    void setKeepsScaledImages(bool keeps) { keepsScaledImages_ = keeps; }
    bool keepsScaledImages() const { return keepsScaledImages_; }
    // Makes the kept copy that a context with kept copies draws of `image` at `size` on whole device pixels,
    // `scale` pixels per point, so that its first drawing there only copies it (the same pixels as made then).
    // Any thread: for a window's first frame, while the display connects.
    static void prepareScaledImage(const Image& image, Size size, double scale);
    // Tiles `image` at its size from the user-space origin over `rect`.
    void drawTiledImage(const Image& image, const Rect& rect);

    // Text in `rect` from its top, with the layout used for measurement (TextLayout). Lines that do not fit the
    // rectangle's height (when it has one) are left out; a truncating mode shortens the last line shown.
    // Answers the size of what was drawn.
    Size drawText(const std::string& text, const Rect& rect, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::Left, LineBreakMode mode = LineBreakMode::WordWrap,
                  int maxLines = 0, const std::vector<ColoredRange>& ranges = {});
    // A text where a view places it (View::textPlacements), inside its clip.
    Size drawText(const TextPlacement& text);
    // One line with its top-left at `point`.
    Size drawTextAtPoint(const std::string& text, Point point, const Font& font, const Color& color);

    // A copy of the bitmap as it is now.
    std::shared_ptr<Image> makeImage() const;
    // The bitmap itself as an image, without a copy where the context is transparent; the context is finished
    // and draws nothing after (a renderer's last step, which spares the copy's memory).
    std::shared_ptr<Image> takeImage();

    // Starts again over the same bitmap: cleared (transparent, black when opaque) and the drawing state as new.
    // A window draws frame after frame into one bitmap so. Not for bands or recordings.
    void restart();

    // The cairo context, for drawing the above does not cover. Leave its state as found.
    cairo_t* cairo() const { return cr_; }

    ~GraphicsContext() override;

protected:
    GraphicsContext(Size size, bool opaque, double scale);
    // A context over an unbounded recording surface, with the transform of `like`: for extentOfDrawing.
    explicit GraphicsContext(const GraphicsContext& like);

private:
    struct Shadow {
        Size offset;
        double blur = 0;
        Color color;
    };
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        BlendMode blend = BlendMode::Normal;
        std::optional<Shadow> shadow;
    };

    State& state() { return states_.back(); }
    const State& state() const { return states_.back(); }
    // Runs a drawing operation with the state's alpha, blend mode and shadow applied.
    void withEffects(const std::function<void()>& draw);
    // Composites `picture` (a group of the current target) with the state's blend mode, shadow and alpha.
    void compositeWithEffects(cairo_pattern_t* picture);
    void paintShadow(cairo_pattern_t* picture, const Shadow& shadow, double alpha);
    // Casts `shadow` over device pixels [left, right) x [top, bottom) of the bitmap: `paintSilhouette` paints
    // what casts it into an alpha mask (already moved by the offset and in the current transform), which is
    // blurred and painted in the shadow's colour.
    void castShadow(const Shadow& shadow, double alpha, int left, int top, int right, int bottom,
                    const std::function<void(cairo_t*)>& paintSilhouette);
    // A layer clipped to a box of device pixels; popLayer ends the innermost layer and answers its picture,
    // not composited.
    void beginLayerInDeviceBox(double x0, double y0, double x1, double y1);
    cairo_pattern_t* popLayer();
    // Whether the clip is whole pixels (or none), so that painting through it changes no pixel partly.
    bool clipIsPixelAligned() const;
    void paintGradient(cairo_pattern_t* pattern);

    cairo_t* cr_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    Size size_;
    bool opaque_ = false;
    double scale_ = 1;
    std::vector<State> states_{State{}};
    std::vector<size_t> layerDepths_;  // state-stack sizes where transparency layers began
    std::vector<bool> layerBounded_;   // per open layer: whether it began with its own clip rectangle
    bool recording_ = false;           // an extentOfDrawing context: records, paints no pixels
    // A recording context's count of how far, in device rows, a shadow reaches from what casts it, summed over
    // shadows inside shadowed layers: per open layer, at the top, and for the layer just ended.
    std::vector<int> layerReach_;
    int reach_ = 0;
    int poppedReach_ = 0;
    int& currentReach() { return layerReach_.empty() ? reach_ : layerReach_.back(); }
    // A recording of `draw` run in a context like this one, its layers ended.
    std::shared_ptr<GraphicsContext> record(const std::function<void(GraphicsContext&)>& draw) const;
    bool layerBands_ = false;         // drawAsLayer may draw large layers in bands
    bool keepsScaledImages_ = false;  // drawImage draws kept scaled copies
    int fullPixelHeight_ = 0;         // a band's picture height in device pixels (0: the bitmap is the picture)
};

}  // namespace platform
