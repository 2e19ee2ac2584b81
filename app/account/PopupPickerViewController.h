#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

// Told of the picker's choices: every row change (before Done) and the Done button.
class PopupPickerViewDelegate {
public:
    virtual ~PopupPickerViewDelegate() = default;
    virtual void itemSelected(const std::string& item) = 0;
    virtual void doneClicked() = 0;
};

// A one-wheel picker of strings under a toolbar with a Done button, shown by its owner in a container of its
// own. An object of its owner's interface file; its view comes from the interface file
// "PopupPickerViewController" (the toolbar with the button, and the picker view). The toolbar is a plain view:
// the toolkit has no bar of its own for it.
class PopupPickerViewController : public platform::ViewController,
                                  public platform::PickerViewDataSource,
                                  public platform::PickerViewDelegate {
public:
    static constexpr const char* kNibName = "PopupPickerViewController";
    static constexpr const char* kToolbarImage = "app_toolbar";
    static constexpr double kRowWidth = 280;
    static constexpr double kRowHeight = 44;

    static std::shared_ptr<PopupPickerViewController> create();
    PopupPickerViewController();

    void viewDidLoad() override;

    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    const std::string& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::string item);

    // Not owned: the form that shows the picker holds the picker.
    std::shared_ptr<PopupPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PopupPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::shared_ptr<platform::PickerView> pickerView() const { return pickerView_; }
    std::shared_ptr<platform::View> toolbar() const { return toolbar_; }
    std::shared_ptr<platform::Button> doneButton() const { return doneButton_; }

    int numberOfComponentsInPickerView(platform::PickerView&) override { return 1; }
    int numberOfRowsInComponent(platform::PickerView&, int component) override;
    std::string titleForRow(platform::PickerView&, int row, int component) override;
    double rowHeightForComponent(platform::PickerView&, int) override { return kRowHeight; }
    void didSelectRow(platform::PickerView&, int row, int component) override;

    void doneClicked();

private:
    std::shared_ptr<platform::PickerView> pickerView_;
    std::shared_ptr<platform::View> toolbar_;
    std::shared_ptr<platform::Button> doneButton_;
    std::weak_ptr<PopupPickerViewDelegate> delegate_;
    std::vector<std::string> items_;
    std::string selectedItem_;
};
