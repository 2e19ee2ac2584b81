/*
 * Feeds a single picker wheel from a list of strings and passes the user's actions on to a
 * delegate. The owner supplies the strings with setItems and then the current one with
 * setSelectedItem, which looks it up in that list. The wheel reads its rows from items_ through
 * the data source methods, and row changes and the Done button go straight to the delegate. The
 * view may not be loaded when the setters run, so they check the picker outlet before using it.
 */
#include "app/account/PopupPickerViewController.h"

#include <algorithm>

#include "app/look/SelfServiceColors.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"

using platform::Rect;

namespace {

void buildPopupPicker(platform::InterfaceBuilder& file) {
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 260));
    auto toolbar = file.make<platform::View>(Rect::make(0, 0, 320, 44));
    toolbar->setAccessibilityIdentifier("pickerToolbar");
    auto done = file.make<platform::Button>(Rect::make(240, 0, 80, 44));
    done->setTitle(platform::localizedString("DONE", "Done"));
    done->setAccessibilityIdentifier("pickerDone");
    toolbar->addSubview(done);
    auto picker = file.make<platform::PickerView>(Rect::make(0, 44, 320, 216));
    picker->setShowsSelectionIndicator(true);
    root->addSubview(toolbar);
    root->addSubview(picker);
    // The names given to connect must equal those passed to outlet in the constructor, since they
    // are what ties these views to the member pointers.
    file.connect("view", root);
    file.connect("toolbar", toolbar);
    file.connect("doneButton", done);
    file.connect("pickerView", picker);
    file.addTopLevel(root);
}

}  // namespace

const platform::InterfaceFileRegistration popupPickerViewControllerInterfaceFile("",
                                                                                 PopupPickerViewController::kNibName,
                                                                                 buildPopupPicker);

std::shared_ptr<PopupPickerViewController> PopupPickerViewController::create() {
    return std::make_shared<PopupPickerViewController>();
}

PopupPickerViewController::PopupPickerViewController() {
    outlet("pickerView", pickerView_);
    outlet("toolbar", toolbar_);
    outlet("doneButton", doneButton_);
}

void PopupPickerViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    auto self = this->self<PopupPickerViewController>();
    if (pickerView_) {
        pickerView_->setDataSource(self);
        pickerView_->setDelegate(self);
    }
    if (doneButton_) {
        // The button gets a weak reference, so it does not keep its own controller alive.
        std::weak_ptr<PopupPickerViewController> weak = self;
        doneButton_->addTarget(weak, &PopupPickerViewController::doneClicked, platform::ControlEventTouchUpInside);
    }
    // The toolbar skin: the brand's tint and its background picture, when the build ships the picture.
    auto image = platform::Image::named(kToolbarImage);
    // The picture is looked up by its bare name first and then with the extension, as
    // "app_toolbar.png". If neither is found, the toolbar keeps its plain look and the tint is not
    // set either.
    if (!image) image = platform::Image::named(std::string(kToolbarImage) + ".png");
    if (!image || !toolbar_) return;
    toolbar_->setTintColor(SelfServiceColors::selfServiceColorFromUserDefaultsForKey("TINTCOLOR"));
    auto background = platform::ImageView::create(image);
    background->setFrame(toolbar_->bounds());
    background->setAccessibilityIdentifier("pickerToolbarBackground");
    // Index 0 puts the picture behind the Done button, which would otherwise be covered by it.
    toolbar_->insertSubviewAtIndex(background, 0);
}

void PopupPickerViewController::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    if (pickerView_) pickerView_->reloadComponent(0);
}

// The item is stored even when it is not in the list, but the wheel moves only if it is found and
// the picker exists. With items A, B, C, the item B selects row 1; of equal strings the first one
// wins.
void PopupPickerViewController::setSelectedItem(std::string item) {
    selectedItem_ = std::move(item);
    auto found = std::find(items_.begin(), items_.end(), selectedItem_);
    if (found != items_.end() && pickerView_) pickerView_->selectRow(int(found - items_.begin()), 0, false);
}

int PopupPickerViewController::numberOfRowsInComponent(platform::PickerView&, int) { return int(items_.size()); }

std::string PopupPickerViewController::titleForRow(platform::PickerView&, int row, int) {
    return row >= 0 && row < int(items_.size()) ? items_[size_t(row)] : std::string();
}

void PopupPickerViewController::didSelectRow(platform::PickerView&, int row, int) {
    // An out-of-range row is ignored, so an empty list reports no choice. The delegate receives a
    // reference into items_, which setItems replaces, so it has to copy a string it wants to keep.
    if (row < 0 || row >= int(items_.size())) return;
    if (auto delegate = delegate_.lock()) delegate->itemSelected(items_[size_t(row)]);
}

void PopupPickerViewController::doneClicked() {
    if (auto delegate = delegate_.lock()) delegate->doneClicked();
}
