#include "platform/ui/Renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

constexpr double kHairline = 0.5;

void addRoundedRect(GraphicsContext& context, Rect rect, double radius) {
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (radius <= 0) context.addRect(rect);
    else context.addPath(Path::roundedRect(rect, radius));
}

Rect localBounds(const View& view) { return Rect::make(0, 0, view.bounds().width(), view.bounds().height()); }

// Where an image of `size` goes in `bounds` for a content mode.
Rect imageRect(Size size, Rect bounds, ContentMode mode) {
    double w = size.width, h = size.height;
    if (w <= 0 || h <= 0) return bounds;
    auto centred = [&](double iw, double ih) {
        return Rect::make(bounds.midX() - iw / 2, bounds.midY() - ih / 2, iw, ih);
    };
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw: return bounds;
    case ContentMode::ScaleAspectFit: {
        double s = std::min(bounds.width() / w, bounds.height() / h);
        return centred(w * s, h * s);
    }
    case ContentMode::ScaleAspectFill: {
        double s = std::max(bounds.width() / w, bounds.height() / h);
        return centred(w * s, h * s);
    }
    case ContentMode::Center: return centred(w, h);
    case ContentMode::Top: return Rect::make(bounds.midX() - w / 2, bounds.minY(), w, h);
    case ContentMode::Bottom: return Rect::make(bounds.midX() - w / 2, bounds.maxY() - h, w, h);
    case ContentMode::Left: return Rect::make(bounds.minX(), bounds.midY() - h / 2, w, h);
    case ContentMode::Right: return Rect::make(bounds.maxX() - w, bounds.midY() - h / 2, w, h);
    case ContentMode::TopLeft: return Rect::make(bounds.minX(), bounds.minY(), w, h);
    case ContentMode::TopRight: return Rect::make(bounds.maxX() - w, bounds.minY(), w, h);
    case ContentMode::BottomLeft: return Rect::make(bounds.minX(), bounds.maxY() - h, w, h);
    case ContentMode::BottomRight: return Rect::make(bounds.maxX() - w, bounds.maxY() - h, w, h);
    }
    return bounds;
}

size_t utf16Length(const std::string& text, size_t byteEnd) {
    size_t units = 0;
    for (size_t i = 0; i < byteEnd && i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

void drawLabel(const Label& label, GraphicsContext& context) {
    if (label.text().empty()) return;
    Rect b = localBounds(label);
    Font font = label.font();
    int lines = label.numberOfLines();
    if (label.adjustsFontSizeToFitWidth() && lines == 1 && b.width() > 0) {
        // Shrinks the font (down to the minimum scale) until the one line fits.
        double minimum = font.pointSize * (label.minimumScaleFactor() > 0 ? label.minimumScaleFactor() : 0.5);
        double width = TextLayout(label.text(), font).size().width;
        if (width > b.width()) font = font.withSize(std::max(minimum, font.pointSize * b.width() / width));
    }
    Color color = label.isHighlighted() && label.highlightedTextColor() ? *label.highlightedTextColor() : label.textColor();
    std::vector<ColoredRange> ranges;
    if (label.attributedText()) {
        const auto& attributed = *label.attributedText();
        for (const auto& run : attributed.runs) {
            if (!run.foregroundColor) continue;
            size_t start = utf16Length(attributed.text, run.location);
            size_t end = utf16Length(attributed.text, run.location + run.length);
            ranges.push_back(ColoredRange{start, end - start, *run.foregroundColor});
        }
    }
    // Labels centre their text vertically.
    TextLayout layout(label.text(), font, b.width(), lines, label.lineBreakMode(), label.textAlignment());
    double height = std::min(layout.size().height, b.height());
    Rect textRect = Rect::make(0, (b.height() - height) / 2, b.width(), height);
    if (label.shadowColor()) {
        context.saveGState();
        context.translate(label.shadowOffset().width, label.shadowOffset().height);
        context.drawText(label.text(), textRect, font, *label.shadowColor(), label.textAlignment(),
                         label.lineBreakMode(), lines);
        context.restoreGState();
    }
    context.drawText(label.text(), textRect, font, color, label.textAlignment(), label.lineBreakMode(), lines, ranges);
}

void drawImageView(const ImageView& view, GraphicsContext& context) {
    auto image = view.currentImage();
    if (!image) return;
    context.drawImage(*image, imageRect(image->size(), localBounds(view), view.contentMode()));
}

void drawNavigationBar(const NavigationBar& bar, GraphicsContext& context) {
    Rect b = localBounds(bar);
    if (auto image = bar.backgroundImageForBarMetrics(BarMetrics::Default)) {
        context.drawImage(*image, b);
    } else if (!bar.backgroundColor()) {
        Color fill = bar.barTintColor().value_or(bar.barStyle() == BarStyle::Black ? Color::white(0.1) : Color::white(0.97));
        context.setFillColor(fill);
        context.fillRect(b);
    }
    if (auto shadow = bar.shadowImage()) {
        context.drawImage(*shadow, Rect::make(0, b.height(), b.width(), shadow->size().height));
    } else {
        context.setFillColor(Color::white(0.7));
        context.fillRect(Rect::make(0, b.height() - kHairline, b.width(), kHairline));
    }
}

// Separators under the rows in view (drawn with the table, before the cells, as the platform does).
void drawSeparators(TableView& table, GraphicsContext& context) {
    if (table.separatorStyle() == TableViewCellSeparatorStyle::None) return;
    context.setFillColor(table.separatorColor().value_or(Color::white(0.78)));
    for (auto& cell : table.visibleCells()) {
        if (cell->isHidden()) continue;
        Rect f = cell->frame();
        double left = f.minX() + table.separatorInset().left;
        context.fillRect(Rect::make(left, f.maxY() - kHairline, f.maxX() - left - table.separatorInset().right, kHairline));
    }
}

// The view's own drawing first (a label subclass draws behind its text), then what its kind shows.
void drawContent(View& view, GraphicsContext& context) {
    if (view.drawsContent()) {
        // The hook draws in the view's own coordinates (its bounds origin at the origin of its bounds).
        context.saveGState();
        Rect b = view.bounds();
        context.translate(-b.origin.x, -b.origin.y);
        GraphicsContext::pushContext(context.self<GraphicsContext>());
        view.drawRect(context, b);
        GraphicsContext::popContext();
        context.restoreGState();
    }
    if (auto* label = dynamic_cast<Label*>(&view)) {
        drawLabel(*label, context);
    } else if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
        drawImageView(*imageView, context);
    } else if (auto* button = dynamic_cast<Button*>(&view)) {
        if (auto image = button->currentBackgroundImage()) context.drawImage(*image, localBounds(view));
    } else if (auto* bar = dynamic_cast<NavigationBar*>(&view)) {
        drawNavigationBar(*bar, context);
    }
}

void drawTree(View& view, GraphicsContext& context);

void drawSubviews(View& view, GraphicsContext& context) {
    Rect b = view.bounds();
    context.saveGState();
    context.translate(-b.origin.x, -b.origin.y);
    if (auto* table = dynamic_cast<TableView*>(&view)) drawSeparators(*table, context);
    auto subviews = view.subviews();
    for (auto& sub : subviews) {
        context.saveGState();
        // Place the subview: its centre, its transform, then its bounds' top-left at the origin.
        Point c = sub->center();
        Size s = sub->bounds().size;
        context.translate(c.x, c.y);
        context.concatCTM(sub->transform());
        context.translate(-s.width / 2, -s.height / 2);
        drawTree(*sub, context);
        context.restoreGState();
    }
    context.restoreGState();
}

void drawTree(View& view, GraphicsContext& context) {
    if (view.isHidden() || view.alpha() <= 0.01) return;
    Layer& layer = view.layer();
    Rect b = localBounds(view);
    double radius = layer.cornerRadius();
    bool shadow = layer.shadowOpacity() > 0 && layer.shadowColor();
    bool group = view.alpha() < 1 || shadow;

    context.saveGState();
    if (shadow) {
        Color c = *layer.shadowColor();
        c.alpha *= layer.shadowOpacity();
        context.setShadow(layer.shadowOffset(), layer.shadowRadius() * 2, c);
    }
    if (view.alpha() < 1) context.setAlpha(view.alpha());
    if (group) context.beginTransparencyLayer();
    if (shadow && layer.shadowPath()) {
        // An explicit shadow path casts the shadow even where the view draws nothing: fill it barely visible.
        context.setFillColor(Color::white(0, 0.01));
        context.addPath(*layer.shadowPath());
        context.fillPath();
    }

    context.saveGState();
    if (layer.masksToBounds()) {
        addRoundedRect(context, b, radius);
        context.clip();
    }
    if (const auto& mask = layer.maskPath()) {
        context.addPath(*mask);
        context.clip();
    }
    if (auto background = view.backgroundColor(); background && background->alpha > 0) {
        context.setFillColor(*background);
        addRoundedRect(context, b, radius);
        context.fillPath();
    }
    drawContent(view, context);
    drawSubviews(view, context);
    context.restoreGState();

    if (layer.borderWidth() > 0) {
        double w = layer.borderWidth();
        context.setStrokeColor(layer.borderColor());
        context.setLineWidth(w);
        Rect inner = Rect::make(w / 2, w / 2, b.width() - w, b.height() - w);
        addRoundedRect(context, inner, std::max(0.0, radius - w / 2));
        context.strokePath();
    }
    if (group) context.endTransparencyLayer();
    context.restoreGState();
}

}  // namespace

std::shared_ptr<Image> Renderer::imageOfView(View& view, double scale) {
    if (scale <= 0) scale = Screen::mainScreen()->scale();
    view.layoutIfNeeded();
    auto context = GraphicsContext::create(view.bounds().size, false, scale);
    drawView(view, *context);
    return context->makeImage();
}

bool Renderer::writePng(View& view, const std::filesystem::path& path, double scale) {
    auto image = imageOfView(view, scale);
    if (!image) return false;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return image->writePng(path);
}

void Renderer::drawView(View& view, GraphicsContext& context) { drawTree(view, context); }

}  // namespace platform
