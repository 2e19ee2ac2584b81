#include "app/screenbase/HeaderView.h"

#include <cmath>

#include "app/look/SelfServiceColors.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

#include <unicode/unistr.h>

namespace {
// Upper case for any script (titles come from the operator's content file).
std::string upperCased(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper().toUTF8String(out);
    return out;
}
}  // namespace

std::shared_ptr<platform::View> HeaderView::headerViewForText(const std::optional<std::string>& text) {
    const bool titled = text && !text->empty();
    const double height = titled ? kTitledHeight : kUntitledHeight;
    auto header = platform::View::create(platform::Rect::make(0, 0, kWidth, height));
    if (!titled) {
        header->setBackgroundColor(platform::Color::clear());
        return header;
    }
    header->setBackgroundColor(SelfServiceColors::selfServiceGreyTableViewBackground());

    auto label = platform::Label::create(
        platform::Rect::make(kLabelInset, 0, std::floor(header->frame().width() - kLabelInset), height));
    label->setFont(platform::Font::named("HelveticaNeue-Medium", 12));
    // A title longer than the line takes a second one in the same height, in a smaller size where it must.
    label->setNumberOfLines(2);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.75);
    label->setText(upperCased(*text));
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(SelfServiceColors::selfServiceGreyColor());
    label->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    header->addSubview(label);
    header->addSubview(separatorViewWithFrame(platform::Rect::make(0, 0, kWidth, 0.5)));
    header->addSubview(separatorViewWithFrame(platform::Rect::make(0, kTitledHeight, kWidth, 0.5)));
    return header;
}

std::shared_ptr<platform::View> HeaderView::separatorViewWithFrame(platform::Rect frame) {
    auto separator = platform::View::create(frame);
    separator->setBackgroundColor(platform::Color::rgba(200 / 255.0, 200 / 255.0, 200 / 255.0, 0.5));
    return separator;
}
