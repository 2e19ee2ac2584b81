#pragma once
// Small helpers that several of the overview's cells and screens share.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/InterfaceObject.h"
#include "platform/ui/Label.h"

// The text in ASCII capitals, as the quota captions show it.
inline std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// An interface file's outlet that fills a weak slot with the object when it is of the slot's class.
template <class T>
platform::InterfaceObject::OutletSetter weakOutlet(std::weak_ptr<T>& slot) {
    return [&slot](const std::shared_ptr<platform::Object>& o) { slot = std::dynamic_pointer_cast<T>(o); };
}

// The brand the application runs as ("BRAND_NAME" in the defaults), empty when none is set.
inline std::string brand() { return platform::UserDefaults::standard()->stringForKey("BRAND_NAME").value_or(""); }

// Whether a stored object still belongs to a context and has not been deleted.
template <class T>
bool isLive(const std::shared_ptr<T>& object) {
    return object && !object->isDeleted() && object->managedObjectContext();
}

// The font size a one-line text takes in `width`: from `size` down by half points, to `smallest` at most, the first
// size at which the text fits (`smallest` when none before it does). `widthAt` measures the text at a size. The
// fonts are laid out unhinted, so a text's width grows in proportion to its size: the search starts where the width
// at `size` says the text fits, and walks from there to the first size that fits after one that does not. A few
// measurements instead of one for every half point (every size measured is a font set up anew).
//
// `slack` >= 0 says how far from that proportion a width measured at another size can be: where the widths the
// proportion gives for the size found and the half point above it are further than that from `width` on the side
// that decides, the one measurement at `size` answers. Only a size close to the edge is measured.
inline double fittingFontSize(const std::function<double(double)>& widthAt, double size, double smallest, double width,
                              double slack = -1) {
    // The sizes a scan from `size` would try, the same values; the last one is taken without a measurement.
    std::vector<double> sizes{size};
    while (sizes.back() > smallest) sizes.push_back(std::max(smallest, sizes.back() - 0.5));
    const size_t last = sizes.size() - 1;
    if (last == 0) return size;
    const double widest = widthAt(size);
    if (widest <= width) return size;
    size_t at = 1;
    const double proportional = widest > 0 ? size * width / widest : 0;
    while (at < last && sizes[at] > proportional) ++at;
    if (slack >= 0 && widest > 0) {
        const auto inProportion = [&](size_t index) { return widest * sizes[index] / size; };
        const bool fitsSurely = at == last || inProportion(at) + slack <= width;
        const bool aboveMissesSurely = at == 1 || inProportion(at - 1) - slack > width;
        if (fitsSurely && aboveMissesSurely) return sizes[at];
    }
    auto fits = [&](size_t index) { return index == last || widthAt(sizes[index]) <= width; };
    while (!fits(at)) ++at;
    while (at > 1 && fits(at - 1)) --at;
    return sizes[at];
}

// A one-line label whose text can be longer than its place (a unit such as "text messages" after a figure): its
// font goes from `size` down by half points, to `smallest` at most, until the text fits the label's width. A
// label handed out again starts from `size`, so a shorter text gets the whole size back.
inline void shrinkFontToFit(platform::Label& label, double size, double smallest) {
    const auto font = label.font();
    const std::string& text = label.text();
    // Measured as the label draws it.
    auto widthAt = [&](double points) { return platform::TextLayout(text, font.withSize(points)).size().width; };
    const double slack = platform::TextLayout(text, font.withSize(size)).proportionalWidthSlack();
    label.setFont(font.withSize(fittingFontSize(widthAt, size, smallest, label.bounds().width(), slack)));
}

// A title at the left and its value at the right of one line (the value right-aligned): the value takes the room
// its text needs, as far as the title's text leaves it, and the title the rest; where both texts together are
// wider than the line, each keeps a share in the measure of its text, and their fonts shrink to fit. A hidden
// label needs no room.
inline void shareLine(platform::Label& title, platform::Label& value, double titleSize, double valueSize,
                      double gap = 8) {
    const double left = title.frame().minX(), right = value.frame().maxX();
    const double room = right - left - gap;
    const double titleNeeds =
        title.isHidden() ? 0 : std::ceil(platform::singleLineWidth(title.text(), title.font().withSize(titleSize)));
    const double valueNeeds =
        value.isHidden() ? 0 : std::ceil(platform::singleLineWidth(value.text(), value.font().withSize(valueSize)));
    double valueWidth = room - titleNeeds;
    if (titleNeeds + valueNeeds > room)
        valueWidth = titleNeeds + valueNeeds > 0 ? std::floor(room * valueNeeds / (titleNeeds + valueNeeds)) : room / 2;
    auto titleFrame = title.frame(), valueFrame = value.frame();
    titleFrame.size.width = room - valueWidth;
    valueFrame.origin.x = right - valueWidth;
    valueFrame.size.width = valueWidth;
    title.setFrame(titleFrame);
    value.setFrame(valueFrame);
    shrinkFontToFit(title, titleSize, titleSize * 0.7);
    shrinkFontToFit(value, valueSize, valueSize * 0.7);
}
