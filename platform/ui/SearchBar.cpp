/*
 * Joins a text field and a cancel button into a search bar and reports what happens in them to the
 * bar's delegate. Editing events arrive through the relay, which is the field's delegate; text
 * changes and cancel taps arrive through control targets. Each handler looks the delegate up when
 * the event comes, so it can be set or replaced after creation.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace platform {

// Passes the field's editing events on to the bar's delegate.
class SearchFieldRelay : public TextFieldDelegate {
public:
    explicit SearchFieldRelay(SearchBar& bar) : bar_(bar) {}
    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = bar_.delegate();
        // Without a delegate, editing is allowed.
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarSearchButtonClicked(bar_);
        return true;
    }

private:
    SearchBar& bar_;  // the bar owns the relay
};

// Bars have to be made here: connect() needs a weak pointer to the bar, which doesn't exist until
// make_shared has finished the constructor. A bar built directly would report neither text changes
// nor cancel taps.
std::shared_ptr<SearchBar> SearchBar::create(Rect frame) {
    auto bar = std::make_shared<SearchBar>(frame);
    bar->connect();
    return bar;
}

SearchBar::SearchBar(Rect frame) : View(frame) {
    setBackgroundColor(Color::white(0.79));
    field_ = TextField::create(Rect::make(8, 8, frame.width() - 16, frame.height() - 16));
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setBackgroundColor(Color::whiteColor());
    relay_ = std::make_shared<SearchFieldRelay>(*this);
    field_->setDelegate(relay_);
    addSubview(field_);
    cancelButton_ = Button::buttonWithType(ButtonType::System);
    // A deeper blue than the system tint, which reads at less than 3:1 on the bar's grey (set before the title,
    // which takes its colour when it is set).
    cancelButton_->setTintColor(Color::rgba255(0, 92, 192));
    cancelButton_->setTitle("Cancel");
    cancelButton_->setHidden(true);
    addSubview(cancelButton_);
}

void SearchBar::connect() {
    // The handlers hold the bar weakly, since the bar owns the controls that keep them; a strong
    // pointer would be a cycle that keeps the bar alive.
    std::weak_ptr<SearchBar> weak = self<SearchBar>();
    field_->addTarget(
        weak,
        [weak](Control&) {
            auto me = weak.lock();
            if (!me) return;
            if (auto d = me->delegate()) d->textDidChange(*me, me->text());
        },
        ControlEventEditingChanged);
    cancelButton_->addTarget(
        weak,
        [weak](Control&) {
            auto me = weak.lock();
            if (!me) return;
            if (auto d = me->delegate()) d->searchBarCancelButtonClicked(*me);
        },
        ControlEventTouchUpInside);
}

std::string SearchBar::text() const { return field_->text(); }

void SearchBar::setText(const std::string& text) { field_->setText(text); }

std::string SearchBar::placeholder() const { return field_->placeholder(); }

void SearchBar::setPlaceholder(const std::string& placeholder) { field_->setPlaceholder(placeholder); }

// The second argument is ignored: the button shows or hides at once, and the field gets its new
// width at the next layout.
void SearchBar::setShowsCancelButton(bool shows, bool) {
    showsCancelButton_ = shows;
    cancelButton_->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::layoutSubviews() {
    Rect b = bounds();
    // For a bar of 320 x 44 with the button showing, the field is 320 - 16 - 70 = 234 wide and
    // ends at 242, and the button fills 250 to 320. Without it the field is 304 wide and the
    // button has no width.
    double cancelWidth = showsCancelButton_ ? 70 : 0;
    field_->setFrame(Rect::make(8, 8, b.width() - 16 - cancelWidth, b.height() - 16));
    cancelButton_->setFrame(Rect::make(b.width() - cancelWidth, 0, cancelWidth, b.height()));
}

}  // namespace platform
