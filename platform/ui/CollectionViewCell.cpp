/*
 * Builds a cell around a content view and keeps that view and an optional background filling the
 * cell.
 */
#include "platform/ui/CollectionViewCell.h"

namespace platform {

std::shared_ptr<CollectionViewCell> CollectionViewCell::create(Rect frame) {
    return std::make_shared<CollectionViewCell>(frame);
}

CollectionViewCell::CollectionViewCell(Rect frame) : View(frame) {
    contentView_ = View::create(Rect::make(0, 0, frame.width(), frame.height()));
    contentView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(contentView_);
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        // Index 0 places it behind the content view, which it would otherwise cover.
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

void CollectionViewCell::prepareForReuse() {
    // Clears what the previous item left; the collection view sets the selection again when it
    // shows the cell.
    selected_ = false;
    highlighted_ = false;
}

void CollectionViewCell::layoutSubviews() {
    Rect b = Rect::make(0, 0, bounds().width(), bounds().height());
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
}

}  // namespace platform
