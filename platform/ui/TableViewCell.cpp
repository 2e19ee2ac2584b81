#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace platform {

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, const std::string& reuseIdentifier) {
    return std::make_shared<TableViewCell>(style, reuseIdentifier);
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect::make(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    contentView_ = View::create(bounds());
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
    imageView_ = ImageView::create();
    contentView_->addSubview(imageView_);
    textLabel_ = Label::create();
    textLabel_->setFont(Font::systemFont(18));
    contentView_->addSubview(textLabel_);
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = Label::create();
        detailTextLabel_->setFont(Font::systemFont(style == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(style == TableViewCellStyle::Value1 ? Color::white(0.56) : Color::black());
        contentView_->addSubview(detailTextLabel_);
    }
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    textLabel_->setHighlighted(selected && selectionStyle_ != TableViewCellSelectionStyle::None);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(textLabel_->isHighlighted());
}

void TableViewCell::setHighlighted(bool highlighted, bool) { highlighted_ = highlighted; }

void TableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    double accessory = 0;
    if (accessoryView_) {
        Size s = accessoryView_->bounds().size;
        accessoryView_->setFrame(Rect::make(b.width() - s.width - 15, (b.height() - s.height) / 2, s.width, s.height));
        accessory = s.width + 15;
    } else if (accessoryType_ != TableViewCellAccessoryType::None) {
        accessory = accessoryWidth;
    }
    contentView_->setFrame(Rect::make(0, 0, std::max(0.0, b.width() - accessory), b.height()));
    if (backgroundView_) backgroundView_->setFrame(b);

    // The platform's default layout of the style's labels (only for texts the cell's owner has not placed).
    Rect c = contentView_->bounds();
    double x = 15;
    if (auto image = imageView_->image()) {
        Size s = image->size();
        imageView_->setFrame(Rect::make(15, (c.height() - s.height) / 2, s.width, s.height));
        x = 15 + s.width + 15;
    }
    double width = std::max(0.0, c.width() - x - 15);
    Size text = textLabel_->sizeThatFits(Size{width, 0});
    if (!detailTextLabel_) {
        textLabel_->setFrame(Rect::make(x, 0, width, c.height()));
        return;
    }
    Size detail = detailTextLabel_->sizeThatFits(Size{width, 0});
    switch (style_) {
        case TableViewCellStyle::Subtitle: {
            double top = (c.height() - text.height - detail.height) / 2;
            textLabel_->setFrame(Rect::make(x, top, width, text.height));
            detailTextLabel_->setFrame(Rect::make(x, top + text.height, width, detail.height));
            break;
        }
        case TableViewCellStyle::Value1:
            textLabel_->setFrame(Rect::make(x, (c.height() - text.height) / 2, std::min(text.width, width), text.height));
            detailTextLabel_->setFrame(
                Rect::make(c.width() - 15 - detail.width, (c.height() - detail.height) / 2, detail.width, detail.height));
            break;
        default:
            textLabel_->setFrame(Rect::make(x, (c.height() - text.height) / 2, 91, text.height));
            detailTextLabel_->setFrame(Rect::make(x + 97, (c.height() - detail.height) / 2, std::max(0.0, width - 97),
                                                  detail.height));
            break;
    }
}

std::string TableViewCell::displayedText() const { return textLabel_->text(); }

}  // namespace platform
