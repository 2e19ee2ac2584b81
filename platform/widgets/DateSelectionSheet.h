#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/ui/DatePicker.h"

namespace platform {

// A sheet that offers one date picker with "now", "cancel" and "select" buttons; the button titles are set
// once for every sheet. Showing a sheet keeps it on screen (visibleSheet) until the user selects or cancels;
// select hands the picker's date to the selection handler, cancel calls the cancel handler. Main thread only.
class DateSelectionSheet : public Object {
public:
    using SelectionHandler = std::function<void(double date)>;
    using CancelHandler = std::function<void()>;

    static std::shared_ptr<DateSelectionSheet> create();

    // The titles of every sheet's buttons.
    static std::string nowButtonTitle();
    static void setNowButtonTitle(std::string title);
    static std::string cancelButtonTitle();
    static void setCancelButtonTitle(std::string title);
    static std::string selectButtonTitle();
    static void setSelectButtonTitle(std::string title);

    const std::shared_ptr<DatePicker>& datePicker() const { return datePicker_; }

    void showWithSelectionHandler(SelectionHandler selection, CancelHandler cancel);
    bool isVisible() const { return visible_; }
    // The sheet on screen, if any.
    static std::shared_ptr<DateSelectionSheet> visibleSheet();

    // The buttons: "now" moves the picker to the present moment (within its limits), the others close the sheet.
    void tapNow();
    void tapSelect();
    void tapCancel();

private:
    DateSelectionSheet() = default;
    void dismiss();

    std::shared_ptr<DatePicker> datePicker_ = DatePicker::create();
    SelectionHandler selection_;
    CancelHandler cancel_;
    bool visible_ = false;
};

}  // namespace platform
