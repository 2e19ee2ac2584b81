/*
 * Builds and shows a modal sheet of buttons and reports the choice to a weakly held delegate.
 * Titles are collected first; showInView turns them into button views, places the sheet over a
 * backdrop and marks it visible. A tap or an escape ends in dismissWithClickedButtonIndex, which
 * takes both views away. The visible_ flag guards each way in, so a sheet is neither shown twice
 * nor dismissed twice in a row. The "did" callbacks are posted to run later, while the others run
 * inside the call.
 */
#include "platform/ui/ActionSheet.h"

#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
const Color kSheetBackground = Color::white(0.97);
const Color kSheetLine = Color::white(0.78);
const Color kSheetTitle = Color::white(0.4);                 // 6.4:1 on the sheet
const Color kSheetDestructive = Color::rgba(0.8, 0.1, 0.1);  // 5.4:1 on the sheet
const Color kSheetButtonTint = Color::rgba(0, 0.48, 1);      // 3.8:1 on the sheet
// showInView adds the same 30 as a literal when it works out the sheet's height; the two must
// change together.
constexpr double kSheetTitleHeight = 30;
}  // namespace

// Indices follow the order of adding. With a destructive title, two others and a cancel title they
// are 0, 1, 2 and 3, and firstOtherButtonIndex_ is 1. A role that is not given keeps -1, which
// matches no button.
std::shared_ptr<ActionSheet> ActionSheet::create(const std::string& title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::optional<std::string> destructiveButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->title_ = title;
    sheet->delegate_ = std::move(delegate);
    if (destructiveButtonTitle) sheet->destructiveButtonIndex_ = sheet->addButtonWithTitle(*destructiveButtonTitle);
    for (auto& other : otherButtonTitles) {
        int index = sheet->addButtonWithTitle(other);
        if (sheet->firstOtherButtonIndex_ < 0) sheet->firstOtherButtonIndex_ = index;
    }
    if (cancelButtonTitle) sheet->cancelButtonIndex_ = sheet->addButtonWithTitle(*cancelButtonTitle);
    return sheet;
}

ActionSheet::ActionSheet() : View(Rect::make(0, 0, 320, 0)) {
    setBackgroundColor(kSheetBackground);
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::systemFont(13));
    titleLabel_->setTextColor(kSheetTitle);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
    titleLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
    titleLabel_->setHidden(true);
    addSubview(titleLabel_);
}

// Null until the first showInView, even for an index that has a title, because the views are made
// only then.
std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

// False while hidden tells the caller that the escape was not used. With a cancel button the
// delegate also gets clickedButtonAtIndex; without one it sees only the dismissal, with index -1.
bool ActionSheet::accessibilityPerformEscape() {
    if (!visible_) return false;
    if (cancelButtonIndex_ >= 0) tapButtonAtIndex(cancelButtonIndex_);
    else
        dismissWithClickedButtonIndex(-1, true);
    return true;
}

// Stores the title only: on a sheet already shown, the button appears when the sheet is next
// presented.
int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    return int(buttonTitles_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttonTitles_[size_t(index)] : std::string();
}

// Runs at each showing, so the views of the last one go first; subviews added by others are left
// in place. With a title and three buttons, the buttons start at 30, 74 and 118, with lines at 0,
// 30, 74 and 118. The widths come from bounds(), so the frame must be set before.
void ActionSheet::rebuildButtons() {
    for (auto& b : buttons_) b->removeFromSuperview();
    for (auto& line : separators_) line->removeFromSuperview();
    buttons_.clear();
    separators_.clear();
    titleLabel_->setText(title_);
    titleLabel_->setHidden(title_.empty());
    titleLabel_->setFrame(Rect::make(10, 0, bounds().width() - 20, kSheetTitleHeight));
    // A line along the top, and one above each button after the title or another button.
    auto line = [&](double y) {
        auto view = View::create(Rect::make(0, y, bounds().width(), 0.5));
        view->setBackgroundColor(kSheetLine);
        view->setAutoresizingMask(AutoresizingFlexibleWidth);
        addSubview(view);
        separators_.push_back(view);
    };
    line(0);
    double y = title_.empty() ? 0 : kSheetTitleHeight;
    // The sheet owns its buttons and they own their actions; a strong reference here would be a
    // cycle that keeps the sheet alive.
    std::weak_ptr<ActionSheet> weak = self<ActionSheet>();
    for (int i = 0; i < numberOfButtons(); ++i) {
        // Without a title the first button starts at 0, where the top line already is.
        if (y > 0) line(y);
        auto button = Button::buttonWithType(ButtonType::System);
        button->setTitle(buttonTitles_[size_t(i)]);
        button->setTitleColor(i == destructiveButtonIndex_ ? kSheetDestructive : kSheetButtonTint);
        button->titleLabel()->setFont(i == cancelButtonIndex_ ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->titleLabel()->setLineBreakMode(LineBreakMode::TruncateTail);
        button->setFrame(Rect::make(10, y, bounds().width() - 20, buttonHeight));
        button->addAction(
            [weak, i](Control&) {
                if (auto me = weak.lock()) me->tapButtonAtIndex(i);
            },
            ControlEventTouchUpInside);
        y += buttonHeight;
        addSubview(button);
        buttons_.push_back(button);
    }
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    if (!view || visible_) return;
    auto keep = self<ActionSheet>();
    // With a title and three buttons this is 30 + 132 + 10 = 172, so in a view 480 high the sheet
    // starts at 308. The last 10 stay free below the buttons.
    double height = (title_.empty() ? 0 : 30) + buttonHeight * numberOfButtons() + 10;
    Rect b = view->bounds();
    Rect frame = Rect::make(b.minX(), b.maxY() - height, b.width(), height);
    // The sheet comes over the whole window, at the foot of the given view: the rest of the window is dimmed
    // and takes no touches until a choice is made (a second tap on what opened it would stack another sheet).
    std::shared_ptr<View> host = view->window();
    // The frame was worked out in the given view's coordinates but the sheet becomes a child of
    // the window. A view outside any window hosts the sheet itself, and no conversion is needed.
    if (host) frame = view->convertRectToView(frame, host.get());
    else
        host = view;
    backdrop_ = View::create(host->bounds());
    backdrop_->setBackgroundColor(AlertView::backdropColor());
    backdrop_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setFrame(frame);
    rebuildButtons();
    // The buttons exist by now, so the delegate can reach them, but visible_ is still false and a
    // dismissal from this callback does nothing.
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    // The backdrop goes in before the sheet, which therefore lies above it and keeps its own
    // touches.
    host->addSubview(backdrop_);
    host->addSubview(keep);
    visible_ = true;
    std::weak_ptr<ActionSheet> weak = keep;
    dispatchAfter(0, [weak] {
        auto me = weak.lock();
        // The sheet may have been dismissed or destroyed before this runs; it is then not reported
        // as presented.
        if (!me || !me->visible_) return;
        if (auto d = me->delegate()) d->didPresentActionSheet(*me);
    });
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool) {
    if (!visible_) return;
    // The superview may hold the last reference, so removing the sheet could destroy it in the
    // middle of this method.
    auto keep = self<ActionSheet>();
    if (auto d = delegate()) d->willDismissWithButtonIndex(*this, buttonIndex);
    visible_ = false;
    if (auto backdrop = std::exchange(backdrop_, nullptr)) backdrop->removeFromSuperview();
    removeFromSuperview();
    // A strong capture, unlike the one in showInView: the delegate still hears of the end when
    // nobody else holds the sheet.
    dispatchAfter(0, [keep, buttonIndex] {
        if (auto d = keep->delegate()) d->didDismissWithButtonIndex(*keep, buttonIndex);
    });
}

void ActionSheet::tapButtonAtIndex(int buttonIndex) {
    if (!visible_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return;
    auto keep = self<ActionSheet>();
    if (auto d = delegate()) d->clickedButtonAtIndex(*this, buttonIndex);
    // If the delegate already dismissed the sheet in clickedButtonAtIndex, visible_ is false and
    // this call returns at once, so the dismissal is not reported twice.
    dismissWithClickedButtonIndex(buttonIndex, true);
}

}  // namespace platform
