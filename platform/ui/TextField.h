#pragma once
#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextMeasure.h"
#include "platform/ui/Control.h"

namespace platform {

class TextField;

// Text-field delegate; every operation is optional. Ranges are byte offsets into the UTF-8 text.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool shouldChangeCharactersInRange(TextField&, size_t location, size_t length,
                                               const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

// A one-line editable text. Becoming first responder starts editing (delegate, editing-began event and
// notification, keyboard shown); resigning ends it. The test driver types through insertText / deleteBackward
// and presses the return key through pressReturn.
class TextField : public Control {
public:
    static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
    static constexpr const char* textDidChangeNotification = "TextFieldTextDidChangeNotification";
    static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

    static std::shared_ptr<TextField> create(Rect frame = {});
    explicit TextField(Rect frame = {});

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) {
        placeholder_ = std::move(placeholder);
        setNeedsDisplay();
    }
    const Font& font() const { return font_; }
    void setFont(Font font) {
        font_ = std::move(font);
        setNeedsDisplay();
    }
    // While the field is not being edited, a text wider than the field is drawn in a smaller size, down to
    // `minimumFontSize` (as the platform's fields do); while editing it keeps its size and scrolls.
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) {
        adjustsFontSize_ = adjusts;
        setNeedsDisplay();
    }
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size) {
        minimumFontSize_ = size;
        setNeedsDisplay();
    }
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
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) {
        secure_ = secure;
        setNeedsDisplay();
    }
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style) {
        borderStyle_ = style;
        setNeedsDisplay();
    }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    bool autocorrection() const { return autocorrection_; }
    void setAutocorrection(bool on) { autocorrection_ = on; }
    bool autocapitalization() const { return autocapitalization_; }
    void setAutocapitalization(bool on) { autocapitalization_ = on; }
    std::shared_ptr<View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode) { leftViewMode_ = mode; }
    std::shared_ptr<View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode) { rightViewMode_ = mode; }

    bool isEditing() const { return editing_; }
    // Selection as byte offsets into the text.
    size_t selectionStart() const { return selectionStart_; }
    size_t selectionLength() const { return selectionLength_; }
    void setSelectedRange(size_t start, size_t length);
    void selectAll() { setSelectedRange(0, text_.size()); }
    // While editing, the text cursor sits at the end of the selection and blinks (in a shown window) from this
    // clock time on: editing began, or the text last changed.
    double caretSince() const { return caretSince_; }

    // Where the text is drawn and edited; subclasses inset them.
    virtual Rect textRectForBounds(Rect bounds) const { return bounds; }
    virtual Rect editingRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }
    virtual Rect placeholderRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }

    // Typing: each character is offered to the delegate at the selection, replacing it.
    void insertText(const std::string& text);
    void deleteBackward();
    // The return key: asks the delegate, then sends EditingDidEndOnExit (which ends editing when someone
    // listens for it).
    void pressReturn();
    // The clear button.
    void clear();

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool usesKeyboard() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void touchesEnded(const Touches& touches, const Event* event) override;
    std::string displayedText() const override;
    Size sizeThatFits(Size size) const override;
    // The text (a secure field's as bullets), else the placeholder in grey, on one line centred vertically in the
    // text rectangle (inset 7 pt at either side inside a border) and clipped to it.
    std::vector<TextPlacement> textPlacements() const override;
    // The border its style asks for, its text (or placeholder), and while it is edited the text cursor.
    void draw(GraphicsContext& context, Rect shown) override;

private:
    void replaceSelection(const std::string& replacement);
    void textChanged();

    std::weak_ptr<TextFieldDelegate> delegate_;
    std::string text_;
    std::string placeholder_;
    Font font_ = Font::systemFont(17);
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool secure_ = false;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool autocorrection_ = true;
    bool autocapitalization_ = true;
    std::shared_ptr<View> leftView_, rightView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never, rightViewMode_ = TextFieldViewMode::Never;
    bool editing_ = false;
    size_t selectionStart_ = 0, selectionLength_ = 0;
    double caretSince_ = 0;
};

// Splits UTF-8 text into its characters (code points), for typing one at a time.
std::vector<std::string> utf8Characters(const std::string& text);

}  // namespace platform
