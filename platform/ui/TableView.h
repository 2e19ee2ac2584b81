#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

class PanGestureRecognizer;
class TableView;

// Table data source. Rows and cells are required; the rest has the platform's defaults.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath indexPath) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int section) { return ""; }
    virtual std::string titleForFooterInSection(TableView&, int section) { return ""; }
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual bool canMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) {}
    virtual void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) {}
    // Whether this data source commits edits (overrides commitEditingStyle): the platform offers swipe to
    // delete only then, and C++ cannot ask an object whether it overrides an operation.
    virtual bool implementsCommitEditingStyle() const { return false; }
};

// Table delegate; every operation is optional. Heights answer TableView::automaticDimension (the default)
// to use the table's own values.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView&, IndexPath);
    virtual double heightForHeaderInSection(TableView&, int section);
    virtual double heightForFooterInSection(TableView&, int section);
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, IndexPath) {}
    virtual bool shouldHighlightRowAtIndexPath(TableView&, IndexPath) { return true; }
    // None refuses the selection; another index path selects that row instead.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, IndexPath indexPath) { return indexPath; }
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath) { return "Delete"; }
    virtual void willBeginEditingRowAtIndexPath(TableView&, IndexPath) {}
    virtual void didEndEditingRowAtIndexPath(TableView&, IndexPath) {}
    virtual IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView&, IndexPath from, IndexPath proposed) {
        return proposed;
    }
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

// A scrolling list of sections of rows. It asks its data source and delegate lazily, at layout: counts and
// heights when its geometry is needed, then cells only for the rows in view and header and footer views
// only for the sections in view; a plain table's section header stays at the top of the view while its
// section's rows pass under it (until the section's end pushes it up). Cells that leave the view go to a reuse queue
// per identifier and come back from dequeueReusableCellWithIdentifier (prepareForReuse first). reloadData asks nothing
// itself: it drops what is shown and the next layout asks again. Row updates check the data source's new counts against
// the old ones and raise an Exception on a mismatch, as the platform does.
class TableView : public ScrollView {
public:
    static constexpr double automaticDimension = -1;
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    static std::shared_ptr<TableView> create(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) {
        separatorStyle_ = style;
        setNeedsDisplay();
    }
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) {
        separatorColor_ = color;
        setNeedsDisplay();
    }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets) {
        separatorInset_ = insets;
        setNeedsDisplay();
    }
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }

    // Cells.
    void registerCellClass(const std::string& reuseIdentifier, CellFactory factory);
    void registerNib(const std::string& nibName, const std::string& bundle, const std::string& reuseIdentifier);
    // A queued cell (after prepareForReuse) or, for a registered identifier, a new one; none otherwise.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    size_t reuseQueueSize(const std::string& reuseIdentifier) const;

    // Data.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void insertSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation);

    // Geometry (asks the data source for counts and heights when needed).
    int numberOfSections();
    int numberOfRowsInSection(int section);
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(IndexPath indexPath);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    Size contentSize() const override;

    // What is shown.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;
    void scrollToRowAtIndexPath(IndexPath indexPath, TableViewScrollPosition position, bool animated);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);
    // A user's tap on a row: highlight, willSelect, the old row deselected, setSelected(true, animated yes),
    // didSelect.
    void userSelectRowAtIndexPath(IndexPath indexPath);

    // Editing. In editing mode every row shows the editing control of its style (canEditRowAtIndexPath, then
    // the delegate's editingStyleForRowAtIndexPath) and the rows that canMoveRowAtIndexPath the reorder grip.
    // A tap on a delete control shows the row's delete button (titled by the delegate); a tap on it commits
    // the deletion (commitEditingStyle), a touch anywhere else on the table puts it away. Out of editing mode a
    // left swipe on a row shows its delete button the same way, for a data source that commits edits, between
    // willBeginEditingRowAtIndexPath and didEndEditingRowAtIndexPath. A drag on a reorder grip moves the row
    // with the finger within its section; the rows it passes slide aside to make room for it (over
    // `reorderSlideDuration`), and where it is let go it is moved as userMoveRow does and slides into its place.
    static constexpr double reorderSlideDuration = 0.2;
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The row that shows its delete button, if any.
    std::optional<IndexPath> indexPathForDeleteConfirmation() const { return confirmingRow_; }
    // A user's swipe-to-delete and confirmation: canEdit, editingStyle, willBeginEditing, commitEditingStyle,
    // didEndEditing.
    void userDeleteRowAtIndexPath(IndexPath indexPath);
    // A user's drag of a row's reorder control from `from` to `to` (in editing mode): canMove, the delegate's
    // target index path, then moveRow; the table moves its own row without asking for counts again.
    void userMoveRow(IndexPath from, IndexPath to);

    void layoutSubviews() override;
    // The separators under the rows in view, beneath the cells.
    void draw(GraphicsContext& context, Rect shown) override;
    void touchesBegan(const Touches& touches, const Event* event) override;
    void touchesEnded(const Touches& touches, const Event* event) override;
    void touchesCancelled(const Touches& touches, const Event* event) override;

private:
    struct Section {
        double y = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
        std::vector<double> rowY;  // relative to the table's content top
        double height = 0;
    };
    struct Update {
        std::set<int> deletedSections, insertedSections, reloadedSections;
        std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    };

    void ensureGeometry();
    // The steps of layoutSubviews: the background, table header and footer views; rows, section headers and
    // footers that left the content between `top` and `bottom` taken away (cells back to their queues); the rows
    // of section `s` and its header or footer that show there, placed (made when new).
    void placeBackgroundHeaderAndFooter(double width);
    void recycleHidden(double top, double bottom);
    void placeRows(int s, const std::shared_ptr<TableViewDataSource>& ds, double top, double bottom, double width);
    void placeSupplement(int s, bool header, const std::shared_ptr<TableViewDataSource>& ds, double top, double bottom,
                         double width);
    // Where a section's header is shown (content coordinates): a plain table's floats at the top.
    double shownHeaderY(const Section& section) const;
    void recomputePositions();
    void invalidateGeometry();
    double askRowHeight(IndexPath indexPath);
    double askHeaderHeight(int section);
    double askFooterHeight(int section);
    std::shared_ptr<View> makeDefaultHeaderFooter(const std::string& title);
    void enqueue(const std::shared_ptr<TableViewCell>& cell, IndexPath indexPath);
    void dropHeadersAndFooters();
    void applyUpdate(const Update& update);
    static std::optional<IndexPath> mapIndexPath(IndexPath path, const Update& update);
    // Editing: a row's controls, its delete button, the swipe and the reorder drag.
    void configureEditing(TableViewCell& cell, IndexPath indexPath, bool askAlways, bool animated);
    void editingControlTapped(TableViewCell& cell);
    void showDeleteConfirmation(IndexPath indexPath, bool swiped);
    void hideDeleteConfirmation();
    void deleteConfirmed(TableViewCell& cell);
    void swipedToDelete(Point location);
    void reorderDragged(TableViewCell& cell, PanGestureRecognizer& pan);
    void endReorder(bool move);
    int reorderDestinationRow() const;
    // While a row is dragged: how far another row stands from its own place, to make room where the dragged
    // row would go.
    double reorderShift(IndexPath indexPath) const;
    void makeRoomForReorder(int row);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    std::shared_ptr<View> tableHeaderView_, tableFooterView_, backgroundView_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool editing_ = false;

    bool geometryValid_ = false;
    std::vector<Section> sections_;
    double sectionsTop_ = 0;
    Size computedContentSize_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_, footers_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuseQueues_;
    std::map<std::string, CellFactory> registered_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touchedRow_;
    int updateDepth_ = 0;
    Update pendingUpdate_;
    std::optional<IndexPath> confirmingRow_;
    bool confirmingBySwipe_ = false;
    struct Reorder {
        IndexPath from;
        double startY = 0;
        std::shared_ptr<TableViewCell> cell;
        int roomAt = 0;  // the row of the section where the other rows make room for it
    };
    std::optional<Reorder> reordering_;
};

}  // namespace platform
