#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView&, int row, int component) { return ""; }
    virtual void didSelectRow(PickerView&, int row, int component) {}
    virtual double rowHeightForComponent(PickerView&, int component) { return 32; }
};

// Wheels of rows, one per component, each with a selected row. Counts are asked again on reload; selections
// are kept within the rows. selectRow in code tells the delegate nothing; a user's choice (userSelectRow) does.
// Drawn as the wheels at rest: on a white face, side by side in equal widths, each component's selected row
// across the middle in black and the rows around it in grey, with lines above and below the middle row when
// the selection indicator shows.
class PickerView : public View {
public:
    static std::shared_ptr<PickerView> create(Rect frame = Rect::make(0, 0, 320, 216));
    explicit PickerView(Rect frame = Rect::make(0, 0, 320, 216));

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows);

    int numberOfComponents();
    int numberOfRowsInComponent(int component);
    void reloadAllComponents();
    void reloadComponent(int component);

    // -1 when the component has no rows.
    int selectedRowInComponent(int component);
    void selectRow(int row, int component, bool animated);
    void userSelectRow(int row, int component);

    // The selected rows' titles, joined by ", ".
    std::string displayedText() const override;

    // Where the middle row (the selection) of each component is drawn.
    Rect selectionRect(int component);
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& context, Rect rect) override;

    // One wheel as a picker draws it: where its middle row (the selection) lies, and the title of the row
    // `offset` rows from the selected one ("" where there is none).
    struct Wheel {
        Rect middle;
        std::function<std::string(int offset)> title;
    };
    // Draws wheels at rest within `bounds`: the white face, each wheel's selected row across its middle in black
    // and the rows around it in grey, with lines above and below the middle row when `indicator` is set. A date
    // picker's columns are drawn so too.
    static void drawWheels(GraphicsContext& context, Rect bounds, const std::vector<Wheel>& wheels, bool indicator);

private:
    void ensureCounts();

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    bool countsValid_ = false;
    std::vector<int> rowCounts_;
    std::vector<int> selected_;
};

}  // namespace platform
