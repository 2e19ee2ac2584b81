/*
 * Builds a table row from a content view, labels and an image view, and arranges the editing
 * circle, reorder grip, delete button and accessory around the content. Most setters that affect
 * geometry record state and ask for layout; layoutSubviews reads that state, places the edge
 * controls first and gives the content view the width they leave. Edge controls and the accessory
 * picture are made when first needed, then hidden rather than destroyed. An animated change of
 * editing mode sets incoming controls at their start frames, then runs the same layout inside an
 * animation block. Taps and drags leave through the hooks, which may be empty.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/TableViewCellAccessory.h"
#include "platform/ui/TableViewCellEditingControl.h"
#include "platform/ui/TableViewCellReorderControl.h"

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
    // In the Default style the detail label stays null, so code that touches it must test for it;
    // layoutSubviews takes that null as the sign for its single-label placing.
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = Label::create();
        detailTextLabel_->setFont(Font::systemFont(style == TableViewCellStyle::Subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(style == TableViewCellStyle::Value1 ? Color::white(0.56) : Color::black());
        contentView_->addSubview(detailTextLabel_);
    }
}

// The indicator itself is not touched here: the next layout passes the new type on to it and
// recomputes the room it takes.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    setNeedsLayout();
}

// The accessory's picture over the row's right edge, in the row's text colour.
void TableViewCell::layoutAccessoryIndicator(bool shown) {
    // A row that has never shown an accessory gets no indicator view just to have it hidden.
    if (!shown && !accessoryIndicator_) return;
    if (!accessoryIndicator_) {
        accessoryIndicator_ = TableViewCellAccessory::create(accessoryType_);
        addSubview(accessoryIndicator_);
    }
    accessoryIndicator_->setHidden(!shown);
    if (!shown) return;
    const Rect b = bounds();
    accessoryIndicator_->setType(accessoryType_);
    accessoryIndicator_->setFrame(Rect::make(b.width() - accessoryWidth, 0, accessoryWidth, b.height()));
    bringSubviewToFront(accessoryIndicator_.get());
    // The colour of the row's text: its own label's, else the first text its content shows.
    std::optional<Color> color;
    // Walks the content view depth first. Hidden views are skipped with all they contain and empty
    // labels do not count; once a colour is found the remaining calls return at once. It is a
    // std::function because the lambda has to call itself by name.
    std::function<void(const View&)> find = [&](const View& view) {
        if (color || view.isHidden()) return;
        if (auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty()) {
            color = label->textColor();
            return;
        }
        for (auto& sub : view.subviews()) find(*sub);
    };
    find(*contentView_);
    accessoryIndicator_->setColor(color.value_or(Color::white(0.45)));
}

// The old view leaves the row before the new one is stored. Null just clears it, and the next
// layout falls back to the indicator of the accessory type.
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
        // The frame is set here because this setter asks for no layout of its own; index 0 puts
        // the view behind the content view and the controls.
        backgroundView_->setFrame(bounds());
        insertSubviewAtIndex(backgroundView_, 0);
    }
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    // With selection style None the row still records that it is selected, but its labels keep
    // their normal look.
    textLabel_->setHighlighted(selected && selectionStyle_ != TableViewCellSelectionStyle::None);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(textLabel_->isHighlighted());
}

void TableViewCell::setHighlighted(bool highlighted, bool) { highlighted_ = highlighted; }

void TableViewCell::setEditing(bool editing, bool animated) {
    const bool changed = editing != editing_;
    // What is visible now must be read before editing_ changes and a layout runs, since the
    // animation needs to know which controls come and which go.
    const bool circleWasShown = editingControl_ && !editingControl_->isHidden();
    const bool gripWasShown = reorderControl_ && !reorderControl_->isHidden();
    // Only a real exit from editing mode drops the confirmation; a row that shows its delete
    // button outside editing mode keeps it when told again that it is not editing.
    if (editing_ && !editing) showingDeleteConfirmation_ = false;
    editing_ = editing;
    setNeedsLayout();
    if (changed && animated && View::areAnimationsEnabled()) animateEditingChange(circleWasShown, gripWasShown);
}

// The controls that come in start just outside the row's edges and slide to their places with the content's
// move; those that go are hidden at once, and a copy of each slides out for a shown window's picture.
void TableViewCell::animateEditingChange(bool circleWasShown, bool gripWasShown) {
    const Rect b = bounds();
    // These two conditions must match the ones in layoutEditingControls, or a control would be
    // animated in one direction and laid out in the other.
    const bool circleShown = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
    const bool gripShown = editing_ && showsReorderControl_ && !showingDeleteConfirmation_;
    if (circleShown && !circleWasShown) {
        makeEditingControl();
        editingControl_->setFrame(
            Rect::make(-TableViewCellEditingControl::width, 0, TableViewCellEditingControl::width, b.height()));
        editingControl_->setHidden(false);
    }
    if (gripShown && !gripWasShown) {
        makeReorderControl();
        reorderControl_->setFrame(Rect::make(b.width(), 0, TableViewCellReorderControl::width, b.height()));
        reorderControl_->setHidden(false);
    }
    auto animator = PresentationAnimator::shared();
    // The copy starts exactly over the control and fades to alpha 0 while its centre moves by dx.
    // It has to be taken before the layout below, which hides the real control.
    auto leave = [&](std::shared_ptr<View> copy, const View& control, double dx) {
        copy->setFrame(control.frame());
        const PresentationValues from = PresentationAnimator::modelValues(*copy);
        PresentationValues to = from;
        to.center.x += dx;
        to.alpha = 0;
        animator->animateDeparture(*this, std::move(copy), nullptr, from, to, editingAnimationDuration,
                                   TimingCurve::EaseInOut);
    };
    if (circleWasShown && !circleShown) {
        auto copy = TableViewCellEditingControl::create();
        // The selected state is still the one from the last layout, so a circle whose bar stood
        // upright leaves with it upright, although the confirmation has already been dropped. At
        // frame 0 to 38 the move is -38, which ends just past the left edge.
        copy->setEditingStyle(editingControl_->editingStyle());
        copy->setSelected(editingControl_->isSelected());
        leave(copy, *editingControl_, -editingControl_->frame().maxX());
    }
    if (gripWasShown && !gripShown)
        leave(TableViewCellReorderControl::create(), *reorderControl_, b.width() - reorderControl_->frame().minX());
    // Layout is forced inside the block so that the new frames of the controls and the content
    // view are set there and take its duration; left to a later pass they would fall outside the
    // animation.
    View::animate(editingAnimationDuration, [&] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

void TableViewCell::setShowsReorderControl(bool shows) {
    showsReorderControl_ = shows;
    setNeedsLayout();
}

void TableViewCell::setEditingStyle(TableViewCellEditingStyle style) {
    editingStyle_ = style;
    if (editingControl_) editingControl_->setEditingStyle(style);
    setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title) {
    // The button and its target are made once; later calls change just the title, so one tap
    // cannot reach the hook twice.
    if (!deleteConfirmationButton_) {
        deleteConfirmationButton_ = Button::create();
        deleteConfirmationButton_->setBackgroundColor(Color::rgba(1, 0.23, 0.19));
        deleteConfirmationButton_->setTitleColor(Color::whiteColor());
        deleteConfirmationButton_->titleLabel()->setFont(Font::systemFont(17));
        // The row owns the button and the button holds this handler, so a strong reference to the
        // row here would form a cycle that keeps both alive.
        std::weak_ptr<TableViewCell> weak = self<TableViewCell>();
        deleteConfirmationButton_->addTarget(
            weak,
            [weak](Control&) {
                auto cell = weak.lock();
                if (cell && cell->onDeleteConfirmed) cell->onDeleteConfirmed(*cell);
            },
            ControlEventTouchUpInside);
        addSubview(deleteConfirmationButton_);
    }
    deleteConfirmationButton_->setTitle(title);
    showingDeleteConfirmation_ = true;
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation() {
    if (!showingDeleteConfirmation_) return;
    showingDeleteConfirmation_ = false;
    setNeedsLayout();
    layoutIfNeeded();
}

void TableViewCell::makeEditingControl() {
    // Both the animation and the layout call this, so the guard keeps a single control with a
    // single target.
    if (editingControl_) return;
    editingControl_ = TableViewCellEditingControl::create();
    editingControl_->setEditingStyle(editingStyle_);
    editingControl_->setAccessibilityIdentifier("editingControl");
    std::weak_ptr<TableViewCell> weak = self<TableViewCell>();
    editingControl_->addTarget(
        weak,
        [weak](Control&) {
            auto cell = weak.lock();
            if (cell && cell->onEditingControlTapped) cell->onEditingControlTapped(*cell);
        },
        ControlEventTouchUpInside);
    addSubview(editingControl_);
}

void TableViewCell::makeReorderControl() {
    if (reorderControl_) return;
    reorderControl_ = TableViewCellReorderControl::create();
    reorderControl_->setAccessibilityIdentifier("reorderControl");
    std::weak_ptr<TableViewCell> weak = self<TableViewCell>();
    reorderControl_->addGestureRecognizer(PanGestureRecognizer::create(weak, [weak](GestureRecognizer& recognizer) {
        auto cell = weak.lock();
        // The callback receives the base recogniser type, while the hook needs the pan; the cast
        // bridges the two and a null result is ignored.
        auto* pan = dynamic_cast<PanGestureRecognizer*>(&recognizer);
        if (cell && pan && cell->onReorderDrag) cell->onReorderDrag(*cell, *pan);
    }));
    addSubview(reorderControl_);
}

// The controls of editing mode and the delete button at the row's edges; answers the room they take at the
// left and at the right.
std::pair<double, double> TableViewCell::layoutEditingControls() {
    const Rect b = bounds();
    double left = 0, right = 0;
    const bool editingControlShown = editing_ && editingStyle_ != TableViewCellEditingStyle::None;
    if (editingControlShown) makeEditingControl();
    if (editingControl_) {
        editingControl_->setHidden(!editingControlShown);
        // Selection on this control means that the delete button is showing, which turns the
        // circle's bar upright.
        editingControl_->setSelected(showingDeleteConfirmation_);
        editingControl_->setFrame(Rect::make(0, 0, TableViewCellEditingControl::width, b.height()));
        if (editingControlShown) left = TableViewCellEditingControl::width;
    }
    // The grip gives way to the delete button because both sit at the right edge.
    const bool reorderShown = editing_ && showsReorderControl_ && !showingDeleteConfirmation_;
    if (reorderShown) makeReorderControl();
    if (reorderControl_) {
        reorderControl_->setHidden(!reorderShown);
        reorderControl_->setFrame(Rect::make(b.width() - TableViewCellReorderControl::width, 0,
                                             TableViewCellReorderControl::width, b.height()));
        if (reorderShown) right = TableViewCellReorderControl::width;
    }
    if (deleteConfirmationButton_) {
        deleteConfirmationButton_->setHidden(!showingDeleteConfirmation_);
        // The title width is rounded up, then 30 is added for padding, with 74 as the least. A
        // title 50.2 wide gives 51 + 30 = 81; one 30 wide gives 60 and so 74.
        const double width =
            std::max(74.0, std::ceil(singleLineWidth(deleteConfirmationButton_->currentTitle(),
                                                     deleteConfirmationButton_->titleLabel()->font())) +
                               30);
        deleteConfirmationButton_->setFrame(Rect::make(b.width() - width, 0, width, b.height()));
        if (showingDeleteConfirmation_) {
            right = width;
            bringSubviewToFront(deleteConfirmationButton_.get());
        }
    }
    return {left, right};
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    // This must come first: it may create controls, and the room it returns decides the content
    // view's frame below.
    auto [left, right] = layoutEditingControls();
    double accessory = 0;
    const bool accessoryShown = !editing_ && !showingDeleteConfirmation_;
    if (accessoryView_) {
        Size s = accessoryView_->bounds().size;
        // The view keeps its own size, centred vertically and 15 from the right edge. One 20 wide
        // in a 320 wide row starts at 285, and the content loses 35.
        accessoryView_->setFrame(Rect::make(b.width() - s.width - 15, (b.height() - s.height) / 2, s.width, s.height));
        accessoryView_->setHidden(!accessoryShown);
        if (accessoryShown) accessory = s.width + 15;
    } else if (accessoryType_ != TableViewCellAccessoryType::None && accessoryShown) {
        accessory = accessoryWidth;
    }
    layoutAccessoryIndicator(!accessoryView_ && accessoryType_ != TableViewCellAccessoryType::None && accessoryShown);
    // The larger value is enough, not the sum, because the accessory counts as 0 whenever the grip
    // or the delete button is shown.
    right = std::max(right, accessory);
    // With just the circle shown in a 320 wide row, the content starts at 38 and is 282 wide. The
    // clamp keeps the width from going negative in a very narrow row.
    contentView_->setFrame(Rect::make(left, 0, std::max(0.0, b.width() - left - right), b.height()));
    if (backgroundView_) backgroundView_->setFrame(b);

    // The platform's default layout of the style's labels (only for texts the cell's owner has not placed).
    Rect c = contentView_->bounds();
    double x = 15;
    if (auto image = imageView_->image()) {
        Size s = image->size();
        imageView_->setFrame(Rect::make(15, (c.height() - s.height) / 2, s.width, s.height));
        // Text starts 15 after the image: one 29 wide moves x from 15 to 59.
        x = 15 + s.width + 15;
    }
    // The return comes after the image and the content frame, so a subclass that places its own
    // texts still gets both.
    if (placesItsOwnTexts()) return;
    double width = std::max(0.0, c.width() - x - 15);
    Size text = textLabel_->sizeThatFits(Size{width, 0});
    if (!detailTextLabel_) {
        textLabel_->setFrame(Rect::make(x, 0, width, c.height()));
        return;
    }
    Size detail = detailTextLabel_->sizeThatFits(Size{width, 0});
    switch (style_) {
        case TableViewCellStyle::Subtitle: {
            // The two labels are centred as one block: heights 22 and 15 in a row of 44 give a top
            // of 3.5, and the detail follows at 25.5.
            double top = (c.height() - text.height - detail.height) / 2;
            textLabel_->setFrame(Rect::make(x, top, width, text.height));
            detailTextLabel_->setFrame(Rect::make(x, top + text.height, width, detail.height));
            break;
        }
        case TableViewCellStyle::Value1:
            textLabel_->setFrame(
                Rect::make(x, (c.height() - text.height) / 2, std::min(text.width, width), text.height));
            detailTextLabel_->setFrame(Rect::make(c.width() - 15 - detail.width, (c.height() - detail.height) / 2,
                                                  detail.width, detail.height));
            break;
        // Value2 is what arrives here, as Default has no detail label and returned earlier. The
        // title has a fixed column of 91 and the detail starts 6 after it: with x at 15 and
        // content 320 wide, the title spans 15 to 106 and the detail 112 to 305.
        default:
            textLabel_->setFrame(Rect::make(x, (c.height() - text.height) / 2, 91, text.height));
            detailTextLabel_->setFrame(
                Rect::make(x + 97, (c.height() - detail.height) / 2, std::max(0.0, width - 97), detail.height));
            break;
    }
}

std::string TableViewCell::displayedText() const { return textLabel_->text(); }

}  // namespace platform
