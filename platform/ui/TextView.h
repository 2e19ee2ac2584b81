#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class TextView;

// Text-view delegate; every operation is optional. Ranges are byte offsets into the UTF-8 text.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool shouldChangeTextInRange(TextView&, size_t location, size_t length, const std::string& replacement) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

// A multi-line text, editable unless told otherwise; first-responder and keyboard behaviour as TextField. The text
// is word-wrapped to the width inside the text container insets less the line fragment padding on each side; the
// content size is the wrapped text's height with the insets (kept up to date as the text, font, insets or width
// change), so the text scrolls when it is taller than the view. The renderer draws it at the content offset.
class TextView : public ScrollView {
public:
    // Space between the container's edges and the text on each side of a line.
    static constexpr double kLineFragmentPadding = 5;

    static constexpr const char* textDidBeginEditingNotification = "TextViewTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextViewTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextViewTextDidEndEditingNotification";

    static std::shared_ptr<TextView> create(Rect frame = {});
    explicit TextView(Rect frame = {});

    std::shared_ptr<TextViewDelegate> textDelegate() const { return textDelegate_.lock(); }
    // Also the scroll delegate.
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributedText_; }
    void setAttributedText(std::optional<AttributedString> text);
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) {
        textColor_ = color;
        setNeedsDisplay();
    }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment) {
        alignment_ = alignment;
        setNeedsDisplay();
    }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    unsigned dataDetectorTypes() const { return dataDetectorTypes_; }
    void setDataDetectorTypes(unsigned types) { dataDetectorTypes_ = types; }
    EdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(EdgeInsets insets);
    bool isEditing() const { return editing_; }

    void insertText(const std::string& text);
    void deleteBackward();

    bool canBecomeFirstResponder() const override { return editable_; }
    bool usesKeyboard() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const Touches& touches, const Event* event) override;
    std::string displayedText() const override { return text_; }
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    // The text (an attributed text's colours, and its first run's font), word-wrapped inside the text container
    // insets and the line padding, as sizeThatFits measures it, moved by the content offset and clipped to the view.
    std::vector<TextPlacement> textPlacements() const override;
    void draw(GraphicsContext& context, Rect shown) override;

private:
    void replace(size_t location, size_t length, const std::string& replacement);
    void updateContentSize();

    std::weak_ptr<TextViewDelegate> textDelegate_;
    std::string text_;
    std::optional<AttributedString> attributedText_;
    Font font_ = Font::systemFont(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true;
    bool selectable_ = true;
    unsigned dataDetectorTypes_ = 0;
    EdgeInsets textContainerInset_{8, 0, 8, 0};
    bool editing_ = false;
};

}  // namespace platform
