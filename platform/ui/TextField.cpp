/*
 * Keeps a one-line text with its selection, runs editing together with a delegate, and draws
 * border, text or placeholder, and caret. The selection is a start and a length in bytes of the
 * UTF-8 text, not in characters. Typing and deleting ask the delegate first and then meet in
 * replaceSelection, which changes the text and announces it. Becoming and resigning first
 * responder open and close the editing state. Drawing takes its text from textPlacements, and
 * drawCaret measures the same text again to find the caret's place.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

// Splits by the lead byte into code points, so a letter and a combining accent come out as two.
// 0xC3 shifted right by 5 is 6, so "é" (C3 A9) is one piece of two bytes. A stray byte counts as
// one piece and a cut-off sequence is shortened to what is left, so the loop advances on malformed
// text too.
std::vector<std::string> utf8Characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, text.size() - i);
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

std::shared_ptr<TextField> TextField::create(Rect frame) { return std::make_shared<TextField>(frame); }

TextField::TextField(Rect frame) : Control(frame) {
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
    setOpaque(false);
}

// Asks no delegate and sends no event or notification; clear, which builds on it, sends its own.
void TextField::setText(std::string text) {
    text_ = std::move(text);
    selectionStart_ = text_.size();
    selectionLength_ = 0;
    textChanged();
}

void TextField::textChanged() {
    // Restarts the blink, so the caret is in its visible half right after a change of text or
    // selection.
    caretSince_ = Clock::current()->now();
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old view is removed before the new one is added, so setting the same view again just
    // adds it back, and null only removes.
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
}

void TextField::setRightView(std::shared_ptr<View> view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
}

void TextField::setSelectedRange(size_t start, size_t length) {
    // The start is clamped first, so the subtraction below cannot wrap. In a text of 5 bytes,
    // start 3 and length 10 become 3 and 2.
    selectionStart_ = std::min(start, text_.size());
    selectionLength_ = std::min(length, text_.size() - selectionStart_);
    textChanged();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Delegate, actions and observers may drop their references to the field; this one keeps it
    // alive to the end of the method.
    auto keep = self<TextField>();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!Control::becomeFirstResponder()) return false;
    editing_ = true;
    // This clearing does not ask textFieldShouldClear and sends no change event. The selection is
    // reset after it, as the old offsets could lie beyond the emptied text.
    if (clearsOnBeginEditing_) text_.clear();
    selectionStart_ = text_.size();
    selectionLength_ = 0;
    textChanged();
    // The field is already editing and the keyboard informed when outside code hears of it: first
    // the delegate, then the actions, then the notification. resignFirstResponder keeps the same
    // order.
    Keyboard::shared()->inputDidBegin();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, keep);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = self<TextField>();
    // The delegate can veto before any state changes, and so can the superclass on the next line;
    // in both cases the field goes on editing.
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    if (!Control::resignFirstResponder()) return false;
    editing_ = false;
    selectionLength_ = 0;
    setNeedsDisplay();
    Keyboard::shared()->inputDidEnd();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().post(textDidEndEditingNotification, keep);
    return true;
}

void TextField::touchesEnded(const Touches& touches, const Event* event) {
    auto keep = self<TextField>();
    // Read before the superclass handles the touch, which may end tracking. A touch lifted outside
    // the field does not begin editing.
    bool wasTracking = isTracking();
    Control::touchesEnded(touches, event);
    if (wasTracking && isTouchInside() && isEnabled()) becomeFirstResponder();
}

// The callers ask the delegate; this method does not. With "abc", start 1 and length 1, "XY" gives
// "aXYc" and the caret at 3. The selection must lie within the text, since std::string::replace
// throws for a start beyond the end.
void TextField::replaceSelection(const std::string& replacement) {
    text_.replace(selectionStart_, selectionLength_, replacement);
    selectionStart_ += replacement.size();
    selectionLength_ = 0;
    textChanged();
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(textDidChangeNotification, self<Object>());
}

void TextField::insertText(const std::string& text) {
    auto keep = self<TextField>();
    for (auto& ch : utf8Characters(text)) {
        // Asked once per code point with the current selection, so a refusal drops only that
        // character: a delegate that allows 4 characters turns "12345" into "1234".
        if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, selectionStart_, selectionLength_, ch))
            continue;
        replaceSelection(ch);
    }
}

void TextField::deleteBackward() {
    auto keep = self<TextField>();
    if (selectionLength_ == 0) {
        if (selectionStart_ == 0) return;
        // With no selection, the code point before the caret becomes the selection. In "aé" (3
        // bytes) with the caret at 3, byte 2 is a continuation byte, so start goes back to 1 and
        // the length is 2.
        size_t start = selectionStart_ - 1;
        while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
        selectionLength_ = selectionStart_ - start;
        selectionStart_ = start;
    }
    if (auto d = delegate(); d && !d->shouldChangeCharactersInRange(*this, selectionStart_, selectionLength_, "")) {
        // After a refusal the caret returns to the end of the range: 1 + 2 = 3 in the example
        // above.
        selectionStart_ += selectionLength_;
        selectionLength_ = 0;
        return;
    }
    replaceSelection("");
}

void TextField::pressReturn() {
    auto keep = self<TextField>();
    bool shouldReturn = true;
    if (auto d = delegate()) shouldReturn = d->textFieldShouldReturn(*this);
    if (!shouldReturn) return;
    // Editing ends here only if an action is registered for this event; otherwise the field stays
    // first responder even though the delegate agreed.
    if (hasActionsForControlEvents(ControlEventEditingDidEndOnExit)) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void TextField::clear() {
    auto keep = self<TextField>();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    setText("");
    sendActionsForControlEvents(ControlEventEditingChanged);
    NotificationCenter::defaultCenter().post(textDidChangeNotification, keep);
}

// One bullet per code point. A bullet takes three bytes, so byte offsets into the text do not fit
// this string.
std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string dots;
    for (size_t i = 0, n = utf8Characters(text_).size(); i < n; ++i) dots += "\u2022";
    return dots;
}

Size TextField::sizeThatFits(Size) const {
    Size text = measureText(text_.empty() ? placeholder_ : text_, font_);
    // At least one line high, even when both text and placeholder are empty.
    return Size{text.width, std::max(text.height, font_.lineHeight())};
}

std::vector<TextPlacement> TextField::textPlacements() const {
    const bool showsText = !text().empty();
    TextPlacement placed;
    placed.text = showsText ? displayedText() : placeholder();
    if (placed.text.empty()) return {};
    const Rect b = Rect::make(0, 0, bounds().width(), bounds().height());
    Rect area =
        showsText ? (isEditing() ? editingRectForBounds(b) : textRectForBounds(b)) : placeholderRectForBounds(b);
    // Borders leave a small inset, as the platform's fields do.
    if (borderStyle() != TextBorderStyle::None)
        area = Rect::make(area.minX() + 7, area.minY(), area.width() - 14, area.height());
    Font shown = font();
    // Shrinks only while not editing, in half-point steps rounded down: size 17 with a text 120
    // wide in an area of 100 gives 14.17, so 14. The minimum size wins over fitting, and the rest
    // is clipped.
    if (showsText && adjustsFontSize_ && !isEditing() && area.width() > 0) {
        const double natural = TextLayout(placed.text, shown).size().width;
        if (natural > area.width())
            shown = shown.withSize(
                std::max(minimumFontSize_, std::floor(shown.pointSize * area.width() / natural * 2) / 2));
    }
    TextLayout layout(placed.text, shown, area.width(), 1, LineBreakMode::Clip, textAlignment());
    const double height = std::min(layout.size().height, area.height());
    placed.rect = Rect::make(area.minX(), area.minY() + (area.height() - height) / 2, area.width(), height);
    placed.font = shown;
    // The placeholder's grey reads at about 4.5:1 on a white field.
    placed.color = showsText ? textColor() : Color::white(0.46);
    placed.alignment = textAlignment();
    placed.mode = LineBreakMode::Clip;
    placed.maxLines = 1;
    placed.clip = area;
    return {placed};
}

namespace {

// The text cursor of a field being edited: a bar of the text's colour and the font's line height at the end of the
// selection, where the text drawn has its glyph after it (the placeholder is not the text: at its start). In a
// picture it shows; in a shown window it blinks, half a second on and half off from the field's last change.
void drawCaret(const TextField& field, Rect area, GraphicsContext& context) {
    constexpr double kWidth = 2, kHalfPeriod = 0.5;
    if (auto animator = PresentationAnimator::shared(); animator->isEnabled()) {
        const double elapsed = std::max(0.0, Clock::current()->now() - field.caretSince());
        const double phase = std::floor(elapsed / kHalfPeriod);
        // Announced before the return, so that the end of a dark half is known too. At 0.7 seconds
        // the phase is 1, the caret is off, and the next change is at 1.0.
        animator->noteDrawingChangesAt(field.caretSince() + (phase + 1) * kHalfPeriod);
        if (std::fmod(phase, 2.0) != 0) return;
    }
    // The text before the cursor as it is drawn (bullets for a secure field).
    const std::string& text = field.text();
    const size_t end = std::min(text.size(), field.selectionStart() + field.selectionLength());
    std::string before = text.substr(0, end), shown = field.displayedText();
    // The offset counts bytes of the real text, so it is converted to a number of characters and
    // then to as many bullets.
    if (field.isSecureTextEntry()) {
        const size_t count = utf8Characters(before).size();
        before.clear();
        for (size_t i = 0; i < count; ++i) before += "\u2022";
    }
    // The full font size fits the drawn text, because textPlacements does not shrink it during
    // editing.
    const double prefix = before.empty() ? 0 : singleLineWidth(before, field.font());
    const double whole = shown.empty() ? 0 : singleLineWidth(shown, field.font());
    double x = area.minX() + prefix;
    // In an area from 0 to 100, a text 40 wide with 10 before the caret puts it at 50 - 20 + 10 =
    // 40 when centred and at 70 when right-aligned. A text wider than the area counts from the
    // left edge.
    if (field.textAlignment() == TextAlignment::Center) x = area.midX() - std::min(whole, area.width()) / 2 + prefix;
    else if (field.textAlignment() == TextAlignment::Right)
        x = area.maxX() - std::min(whole, area.width()) + prefix;
    // Keeps the whole bar inside the area. The inner max keeps the upper bound from falling below
    // the lower one in an area narrower than the caret, which std::clamp requires.
    x = std::clamp(x, area.minX(), std::max(area.minX(), area.maxX() - kWidth));
    const double height = std::min(field.font().lineHeight(), area.height());
    context.setFillColor(field.textColor());
    context.fillRect(Rect::make(std::round(x), area.minY() + (area.height() - height) / 2, kWidth, height));
}

}  // namespace

// Its text (a secure field's as one bullet per character), else its placeholder in grey, on one line centred
// vertically in its text rectangle.
void TextField::draw(GraphicsContext& context, Rect shown) {
    Control::draw(context, shown);
    const Rect b = drawing::localBounds(*this);
    switch (borderStyle()) {
        case TextBorderStyle::RoundedRect:
            // White stands in only when no background colour is set.
            if (!backgroundColor()) {
                context.setFillColor(Color::white(1));
                drawing::addRoundedRect(context, b, 5);
                context.fillPath();
            }
            context.setStrokeColor(Color::white(0.8));
            context.setLineWidth(1);
            // A stroke of width 1 spreads half a point to each side of its path, so the inset of
            // 0.5 keeps it inside the bounds.
            drawing::addRoundedRect(context, Rect::make(0.5, 0.5, b.width() - 1, b.height() - 1), 5);
            context.strokePath();
            break;
        case TextBorderStyle::Line:
        case TextBorderStyle::Bezel:
            context.setStrokeColor(Color::white(0.3));
            context.setLineWidth(1);
            context.strokeRect(Rect::make(0.5, 0.5, b.width() - 1, b.height() - 1));
            break;
        case TextBorderStyle::None: break;
    }
    for (const TextPlacement& text : textPlacements()) context.drawText(text);
    if (isEditing()) {
        // The caret stands in the editing area, with the borders' inset, whether or not a text is drawn yet.
        Rect area = editingRectForBounds(b);
        // Must stay equal to the inset in textPlacements, or the caret drifts away from the
        // glyphs.
        if (borderStyle() != TextBorderStyle::None)
            area = Rect::make(area.minX() + 7, area.minY(), area.width() - 14, area.height());
        drawCaret(*this, area, context);
    }
}

}  // namespace platform
