/*
 * Keeps the button's image in step with its check state; images set before the first setCheck are
 * used instead of the named defaults.
 */
#include "app/shell/CheckBox.h"

void CheckBox::setCheck(bool check) {
    if (!yesImage_) yesImage_ = platform::Image::named(kTickedImage);
    if (!noImage_) noImage_ = platform::Image::named(kUntickedImage);
    check_ = check;
    setImage(check ? yesImage_ : noImage_, platform::ControlStateNormal);
}

void CheckBox::toggle() {
    setCheck(!check_);
    // The operation already sees the new state.
    if (!eventObject_.expired() && onToggleSelector_) onToggleSelector_();
}

void CheckBox::touchesBegan(const platform::Touches&, const platform::Event*) { toggle(); }
