#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class Button;
class SearchBar;
class TextField;

// Search-bar delegate; every operation is optional.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void textDidChange(SearchBar&, const std::string& searchText) {}
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// A search field with an optional cancel button. Typing into its field reports each change; the return key is
// the search button; the cancel button reports itself (it does not clear the text). Made by create().
class SearchBar : public View {
public:
    static constexpr double height = 44;
    static std::shared_ptr<SearchBar> create(Rect frame = Rect::make(0, 0, 320, height));
    explicit SearchBar(Rect frame = Rect::make(0, 0, 320, height));

    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }

    std::string text() const;
    void setText(const std::string& text);
    std::string placeholder() const;
    void setPlaceholder(const std::string& placeholder);
    bool showsCancelButton() const { return showsCancelButton_; }
    void setShowsCancelButton(bool shows, bool animated = false);

    std::shared_ptr<TextField> searchField() const { return field_; }
    std::shared_ptr<Button> cancelButton() const { return cancelButton_; }

    void layoutSubviews() override;
    std::string displayedText() const override { return text(); }

private:
    void connect();

    std::weak_ptr<SearchBarDelegate> delegate_;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Button> cancelButton_;
    std::shared_ptr<class SearchFieldRelay> relay_;
    bool showsCancelButton_ = false;
};

}  // namespace platform
