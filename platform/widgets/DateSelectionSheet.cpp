/*
 * Runs the life of a sheet around one shared SheetState, which holds the button titles and the
 * sheet now on screen. Showing a sheet stores its two handlers and registers it there. Select and
 * cancel each take out their own handler, dismiss the sheet and only then call the handler.
 */
#include "platform/widgets/DateSelectionSheet.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/SharedInstance.h"

namespace platform {

namespace {

struct SheetState {
    std::string now = "Now";
    std::string cancel = "Cancel";
    std::string select = "Select";
    // An owning reference, so a shown sheet lives on after its caller lets go. Showing another
    // sheet replaces it without calling the first one's handlers.
    std::shared_ptr<DateSelectionSheet> visible;
};

SheetState& state() {
    static SharedInstance<SheetState> shared;
    return *shared.get([] { return std::make_shared<SheetState>(); });
}

}  // namespace

std::shared_ptr<DateSelectionSheet> DateSelectionSheet::create() {
    return std::shared_ptr<DateSelectionSheet>(new DateSelectionSheet);
}

std::string DateSelectionSheet::nowButtonTitle() { return state().now; }
void DateSelectionSheet::setNowButtonTitle(std::string title) { state().now = std::move(title); }
std::string DateSelectionSheet::cancelButtonTitle() { return state().cancel; }
void DateSelectionSheet::setCancelButtonTitle(std::string title) { state().cancel = std::move(title); }
std::string DateSelectionSheet::selectButtonTitle() { return state().select; }
void DateSelectionSheet::setSelectButtonTitle(std::string title) { state().select = std::move(title); }

void DateSelectionSheet::showWithSelectionHandler(SelectionHandler selection, CancelHandler cancel) {
    selection_ = std::move(selection);
    cancel_ = std::move(cancel);
    visible_ = true;
    state().visible = self<DateSelectionSheet>();
}

std::shared_ptr<DateSelectionSheet> DateSelectionSheet::visibleSheet() { return state().visible; }

void DateSelectionSheet::tapNow() { datePicker_->userSetDate(Clock::current()->now()); }

void DateSelectionSheet::tapSelect() {
    if (!visible_) return;
    auto keepAlive = self<DateSelectionSheet>();
    // The handler is moved out first because dismiss() empties both. Calling it last lets it show
    // this sheet again without that being undone.
    auto handler = std::move(selection_);
    dismiss();
    if (handler) handler(datePicker_->date());
}

void DateSelectionSheet::tapCancel() {
    if (!visible_) return;
    auto keepAlive = self<DateSelectionSheet>();
    auto handler = std::move(cancel_);
    dismiss();
    if (handler) handler();
}

void DateSelectionSheet::dismiss() {
    visible_ = false;
    selection_ = nullptr;
    cancel_ = nullptr;
    // A sheet shown later may have taken the slot, and it must stay registered.
    if (state().visible.get() == this) state().visible.reset();
}

}  // namespace platform
