/*
 * Holds editable, word-wrapped text inside a scroll view. Setters and edits alike store the text,
 * recompute the content size from the wrapped height and ask for a redraw. Typing and deleting go
 * through one replace step that the delegate may refuse, and editing starts and ends with
 * first-responder status. Measuring and placing the text use the same insets and line padding, so
 * the two must be changed together.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

namespace platform {

std::shared_ptr<TextView> TextView::create(Rect frame) { return std::make_shared<TextView>(frame); }

TextView::TextView(Rect frame) : ScrollView(frame) {}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    textDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::setText(std::string text) {
    text_ = std::move(text);
    attributedText_.reset();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setAttributedText(std::optional<AttributedString> text) {
    // The string is copied before the move below empties the argument; no value clears the plain
    // text too.
    text_ = text ? text->text : std::string();
    attributedText_ = std::move(text);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setFont(Font font) {
    font_ = std::move(font);
    updateContentSize();
    setNeedsDisplay();
}

void TextView::setTextContainerInset(EdgeInsets insets) {
    textContainerInset_ = insets;
    updateContentSize();
    setNeedsDisplay();
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    updateContentSize();
}

void TextView::updateContentSize() {
    const double width = bounds().width();
    // Before the view has a width there is nothing to wrap to; layoutSubviews calls this again
    // later.
    if (width <= 0) return;
    const Size size{width, sizeThatFits(Size{width, 0}).height};
    const Size shown = contentSize();
    // Set only on a real difference, since this runs on every layout pass.
    if (size.width != shown.width || size.height != shown.height) setContentSize(size);
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Keeps the view alive through the delegate calls, which may drop other references to it, and
    // serves as the notification's sender.
    auto keep = self<TextView>();
    if (auto d = textDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!ScrollView::becomeFirstResponder()) return false;
    // Set before the delegate and observers are told, so isEditing() already answers true inside
    // their callbacks.
    editing_ = true;
    Keyboard::shared()->inputDidBegin();
    if (auto d = textDelegate()) d->textViewDidBeginEditing(*this);
    NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, keep);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = self<TextView>();
    if (auto d = textDelegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    if (!ScrollView::resignFirstResponder()) return false;
    editing_ = false;
    Keyboard::shared()->inputDidEnd();
    if (auto d = textDelegate()) d->textViewDidEndEditing(*this);
    NotificationCenter::defaultCenter().post(textDidEndEditingNotification, keep);
    return true;
}

void TextView::touchesEnded(const Touches& touches, const Event* event) {
    // A drag that scrolled does not get here: TouchTracker cancels that touch instead of ending
    // it.
    if (editable_) becomeFirstResponder();
}

void TextView::replace(size_t location, size_t length, const std::string& replacement) {
    auto keep = self<TextView>();
    if (auto d = textDelegate(); d && !d->shouldChangeTextInRange(*this, location, length, replacement)) return;
    text_.replace(location, length, replacement);
    // The attributed runs describe the old text, so an edit falls back to plain text in the view's
    // own font and colour.
    attributedText_.reset();
    updateContentSize();
    setNeedsDisplay();
    if (auto d = textDelegate()) d->textViewDidChange(*this);
    NotificationCenter::defaultCenter().post(textDidChangeNotification, keep);
}

void TextView::insertText(const std::string& text) {
    // Each character is appended and offered to the delegate separately, so part of a string can
    // be refused. For "ab", "b" is offered at offset 1, or at 0 if "a" was turned down.
    for (auto& ch : utf8Characters(text)) replace(text_.size(), 0, ch);
}

void TextView::deleteBackward() {
    if (text_.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to delete a whole code point: "aé" is 3
    // bytes, start goes from 2 to 1, and 2 bytes are removed.
    size_t start = text_.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
    replace(start, text_.size() - start, "");
}

Size TextView::sizeThatFits(Size size) const {
    const double padding = 2 * kLineFragmentPadding;
    // With the default insets a width of 320 leaves 310 for the text, and the height returned is
    // the wrapped height plus 16.
    double inner = size.width - textContainerInset_.left - textContainerInset_.right - padding;
    Size text = measureText(text_, font_, inner > 0 ? inner : 0, 0, LineBreakMode::WordWrap);
    return Size{size.width > 0 ? size.width
                               : text.width + padding + textContainerInset_.left + textContainerInset_.right,
                text.height + textContainerInset_.top + textContainerInset_.bottom};
}

std::vector<TextPlacement> TextView::textPlacements() const {
    if (text_.empty()) return {};
    const Rect b = Rect::make(0, 0, bounds().width(), bounds().height());
    const EdgeInsets inset = textContainerInset();
    const double width = b.width() - inset.left - inset.right - 2 * kLineFragmentPadding;
    if (width <= 0) return {};
    TextPlacement placed;
    placed.text = text_;
    placed.font = font();
    if (const auto& attributed = attributedText()) {
        // The first run's font applies to the whole text; only colours vary by range.
        if (auto first = attributed->fontAt(0)) placed.font = *first;
        placed.ranges = attributed->coloredRanges();
    }
    const Point offset = contentOffset();
    // Subtracting the offset scrolls the text: with a top inset of 8 and an offset of 30 it starts
    // at -22, and the clip hides what lies above the view.
    placed.rect = Rect::make(inset.left + kLineFragmentPadding - offset.x, inset.top - offset.y, width, 0);
    placed.color = textColor();
    placed.alignment = textAlignment();
    placed.mode = LineBreakMode::WordWrap;
    placed.clip = b;
    return {placed};
}

void TextView::draw(GraphicsContext& context, Rect shown) {
    ScrollView::draw(context, shown);
    for (const TextPlacement& text : textPlacements()) context.drawText(text);
}

}  // namespace platform
