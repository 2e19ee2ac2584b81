#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class Control;
class PanGestureRecognizer;
class TableViewCellAccessory;
class TableViewCellEditingControl;
class TableViewCellReorderControl;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

// A row of a table: a content view with the text label, the detail label (not in the default style) and the
// image view, an accessory, selection and highlight state. setSelected(selected, animated) is what the
// table calls: animated only for a user's selection.
//
// Editing: in editing mode a row shows the editing control of its editing style at its left (the red
// delete circle, the green insert circle) and, when it can be moved, the reorder grip at its right; its
// content view moves aside for them and the accessory is hidden. A row asked to confirm a deletion shows
// the red delete button at its right edge. The table sets all of this up and acts on the controls through
// the `on...` hooks; the row only lays them out. Entering or leaving editing mode animated, the controls slide
// in from the row's edges (or out there) while the content moves aside (or back) over
// `editingAnimationDuration`; the model has them at their final places at once (a control that leaves is
// hidden at once, and a shown window draws a copy of it on its way out).
class TableViewCell : public View {
public:
    static constexpr double accessoryWidth = 33;
    static constexpr double editingAnimationDuration = 0.3;
    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 const std::string& reuseIdentifier = "");
    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = "");

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<Label> textLabel() const { return textLabel_; }
    // None in the default style.
    std::shared_ptr<Label> detailTextLabel() const { return detailTextLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    // The picture of the accessory type (a row with an accessory view of its own shows that instead); none
    // before the row first showed one.
    std::shared_ptr<TableViewCellAccessory> accessoryIndicator() const { return accessoryIndicator_; }
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view) { selectedBackgroundView_ = std::move(view); }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets) { separatorInset_ = insets; }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool shows);
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    void setEditingStyle(TableViewCellEditingStyle style);
    // The delete button at the row's right edge, titled `title` (a swipe, or a tap on the delete control).
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }
    void showDeleteConfirmation(const std::string& title);
    void hideDeleteConfirmation();

    // The editing controls, made on first use; none before.
    std::shared_ptr<TableViewCellEditingControl> editingControl() const { return editingControl_; }
    std::shared_ptr<TableViewCellReorderControl> reorderControl() const { return reorderControl_; }
    std::shared_ptr<Button> deleteConfirmationButton() const { return deleteConfirmationButton_; }

    // Hooks of the row's table: the editing control tapped, the delete button tapped, the reorder grip dragged
    // (its recogniser: began, changed, ended or cancelled).
    std::function<void(TableViewCell&)> onEditingControlTapped;
    std::function<void(TableViewCell&)> onDeleteConfirmed;
    std::function<void(TableViewCell&, PanGestureRecognizer&)> onReorderDrag;

    // Called by the table before a reused cell is handed out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    std::string displayedText() const override;

protected:
    // True for a cell whose own layout places its title and detail after this class's (their frames and line
    // counts): the default placing of the style's labels, which measures both texts, is then left out.
    virtual bool placesItsOwnTexts() const { return false; }

private:
    std::pair<double, double> layoutEditingControls();
    void makeEditingControl();
    void makeReorderControl();
    void layoutAccessoryIndicator(bool shown);
    void animateEditingChange(bool circleWasShown, bool gripWasShown);

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<TableViewCellAccessory> accessoryIndicator_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool showsReorderControl_ = false;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
    bool showingDeleteConfirmation_ = false;
    std::shared_ptr<TableViewCellEditingControl> editingControl_;
    std::shared_ptr<TableViewCellReorderControl> reorderControl_;
    std::shared_ptr<Button> deleteConfirmationButton_;
};

}  // namespace platform
