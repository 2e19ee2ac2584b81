/*
 * Runs a table view against an in-memory list of row names and checks which calls it makes, in
 * what order, and where its cells, headers and editing controls stand. The data source doubles as
 * delegate: it answers from its name lists, counts cell and header requests, and writes the other
 * callbacks to one journal that tests clear before the step they examine. Names changed behind the
 * table's back count only after a reload or a matching insert or delete, and cells are read after
 * a layout pass. The plain fixture calls the table directly; the derived one shows it in a window
 * for touches and animations. Positions follow from rows of 44 points under a header of 30, in a
 * view of 320 by 568.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/foundation/Exception.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableViewCellEditingControl.h"
#include "platform/ui/TableViewCellReorderControl.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UITestSupport.h"

using namespace platform;

namespace {

// A data source and delegate over a list of row names per section, recording what the table asks.
class Rows : public Object, public TableViewDataSource, public TableViewDelegate {
public:
    // Starts with one empty section, not with none, so that section 0 can be filled or assigned
    // without a resize.
    std::vector<std::vector<std::string>> sections{{}};
    // Callbacks in the order they arrive, questions such as canMove and canEdit included. Cell and
    // header requests are left out and only counted, since layout passes would otherwise mix them
    // into the sequences compared.
    std::vector<std::string> calls;
    // Holds addresses only to count how many different cells were created; they are not owned here
    // and must not be dereferenced.
    std::set<const TableViewCell*> madeCells;
    int cellRequests = 0;
    int headerRequests = 0;
    // When set, replaces the destination the table proposes for a moved row; when empty, the
    // proposal stands.
    std::optional<IndexPath> redirectMoveTo;
    // Handed out by implementsCommitEditingStyle, so one class can play a data source with or
    // without support for deleting.
    bool commits = true;
    bool implementsCommitEditingStyle() const override { return commits; }

    int numberOfSectionsInTableView(TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(sections[size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath ip) override {
        ++cellRequests;
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = TableViewCell::create(TableViewCellStyle::Default, "row");
            madeCells.insert(cell.get());
        }
        // Set for new and reused cells alike, because a reused cell still carries the name of the
        // row it showed before.
        cell->textLabel()->setText(sections[size_t(ip.section)][size_t(ip.row)]);
        return cell;
    }
    std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) override {
        ++headerRequests;
        auto label = Label::create("Section " + std::to_string(section));
        return label;
    }
    // Shifts all rows of section 0 down: row r starts at 30 + 44 r, so row 3 starts at 162. Tests
    // that detach this delegate have rows starting at 0.
    double heightForHeaderInSection(TableView&, int) override { return 30; }
    bool canMoveRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("canMove " + ip.description());
        return true;
    }
    bool canEditRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("canEdit " + ip.description());
        return true;
    }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("editingStyle " + ip.description());
        return TableViewCellEditingStyle::Delete;
    }
    void willBeginEditingRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("willBeginEditing " + ip.description());
    }
    void didEndEditingRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("didEndEditing " + ip.description());
    }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath ip) override {
        calls.push_back("commitDelete " + ip.description());
        // The name goes before the table is told, because the table compares its new row count
        // with numberOfRowsInSection and raises an exception when they differ.
        sections[size_t(ip.section)].erase(sections[size_t(ip.section)].begin() + ip.row);
        table.deleteRowsAtIndexPaths({ip}, TableViewRowAnimation::Automatic);
    }
    IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView&, IndexPath from, IndexPath proposed) override {
        // Logs the proposed path, not the redirected one; the path finally used appears in the
        // move entry that follows.
        calls.push_back("targetForMove " + from.description() + " " + proposed.description());
        return redirectMoveTo.value_or(proposed);
    }
    void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) override {
        calls.push_back("move " + from.description() + " " + to.description());
        auto name = sections[size_t(from.section)][size_t(from.row)];
        // Removal comes first, so to.row counts in the list without the moved row. Moving 0 to 3
        // among five rows leaves 1, 2, 3, 4 and inserts at index 3, giving 1, 2, 3, 0, 4. The
        // table is not called back, as it already knows of the move.
        sections[size_t(from.section)].erase(sections[size_t(from.section)].begin() + from.row);
        sections[size_t(to.section)].insert(sections[size_t(to.section)].begin() + to.row, name);
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("didSelect " + ip.description());
    }
    void didDeselectRowAtIndexPath(TableView&, IndexPath ip) override {
        calls.push_back("didDeselect " + ip.description());
    }
};

// A cell that notes how it is selected and how often it is made ready for reuse. The base class
// still handles the selection before it is recorded.
class RecordingCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    std::vector<std::pair<bool, bool>> selections;  // (selected, animated)
    int reuses = 0;
    void setSelected(bool selected, bool animated) override {
        TableViewCell::setSelected(selected, animated);
        selections.emplace_back(selected, animated);
    }
    void prepareForReuse() override { ++reuses; }
};

// The table here is in no window and has not been laid out, so a test must call layoutIfNeeded or
// runUntilIdle before it looks at cells.
class TableViewTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        rows = std::make_shared<Rows>();
        table = TableView::create(Rect::make(0, 0, 320, 568));
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    // Appends names counted from "Row 0" in each call and adds sections as needed. It does not
    // notify the table: after a first layout, a reloadData has to follow.
    void fill(int count, int section = 0) {
        if (int(rows->sections.size()) <= section) rows->sections.resize(size_t(section) + 1);
        for (int i = 0; i < count; ++i) rows->sections[size_t(section)].push_back("Row " + std::to_string(i));
    }
    std::shared_ptr<Rows> rows;
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, AsksOnlyForVisibleCellsAndReusesThemWhenScrolling) {
    fill(100);
    rows->headerRequests = 0;
    table->setDelegate(std::shared_ptr<TableViewDelegate>());  // plain rows of 44, no header
    table->layoutIfNeeded();
    // 568 points show rows 0 to 12 (the 13th is cut at the bottom edge).
    EXPECT_EQ(rows->cellRequests, 13);
    EXPECT_EQ(table->visibleCells().size(), 13u);
    EXPECT_EQ(table->contentSize().height, 4400);

    auto firstCell = table->cellForRowAtIndexPath(IndexPath{0, 0});
    // The view now covers 132 to 700, which is rows 3 to 15. That is 13 rows again: three cells
    // leave and three are needed, so no new cell may be created.
    table->setContentOffset(Point{0, 44 * 3});
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 0}), nullptr);
    EXPECT_EQ(rows->madeCells.size(), 13u) << "rows that come into view reuse the cells that left";
    bool reused = false;
    // Compares identity, not text. Holding firstCell keeps the object alive, so no newly made cell
    // can turn up at the same address and pass for it.
    for (auto& cell : table->visibleCells()) reused = reused || cell == firstCell;
    EXPECT_TRUE(reused);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, 3}));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 15})->textLabel()->text(), "Row 15");
}

TEST_F(TableViewTest, DequeueCallsPrepareForReuse) {
    fill(30);
    // At 100 points high, it shows rows 0 to 2. Scrolled to 1000 it shows rows 22 to 24 (968 to
    // 1100), so the three old cells all leave and exactly fill the three new places, and row 0's
    // cell is reused once.
    auto reuseTable = TableView::create(Rect::make(0, 0, 320, 100));
    struct Source : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 30; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath) override {
            auto cell = t.dequeueReusableCellWithIdentifier("r");
            return cell ? cell : std::make_shared<RecordingCell>(TableViewCellStyle::Default, "r");
        }
    };
    auto source = std::make_shared<Source>();
    reuseTable->setDataSource(source);
    reuseTable->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<RecordingCell>(reuseTable->cellForRowAtIndexPath(IndexPath{0, 0}));
    reuseTable->setContentOffset(Point{0, 1000});
    reuseTable->layoutIfNeeded();
    EXPECT_EQ(cell->reuses, 1);
}

// Both sections fit on the screen: 2 * (30 + 3 * 44) = 324 points of 568. A full layout therefore
// asks for two headers and six cells, and the counters are set to zero before the reload to show
// when that happens.
TEST_F(TableViewTest, ReloadDataAsksForHeaderViewsAtTheNextLayoutNotInsideTheCall) {
    fill(3, 0);
    fill(3, 1);
    table->layoutIfNeeded();
    EXPECT_EQ(rows->headerRequests, 2);
    rows->headerRequests = 0;
    rows->cellRequests = 0;
    table->reloadData();
    EXPECT_EQ(rows->headerRequests, 0);
    EXPECT_EQ(rows->cellRequests, 0);
    runUntilIdle();  // the layout pass
    EXPECT_EQ(rows->headerRequests, 2);
    EXPECT_EQ(rows->cellRequests, 6);
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect::make(0, 30 + 3 * 44, 320, 30));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->frame(), table->rectForHeaderInSection(1));
}

TEST_F(TableViewTest, UserDeleteCallsTheDataSourceInPlatformOrder) {
    fill(5);
    table->layoutIfNeeded();
    // Keeps the cell itself, as its row number changes: once row 1 is deleted, the cell of row 3
    // has to be found at row 2.
    auto third = table->cellForRowAtIndexPath(IndexPath{0, 3});
    // Runs the whole sequence within the call. The data source removes the row in the middle of
    // it, yet didEndEditing still names the old path [0, 1], where "Row 2" stands by then.
    table->userDeleteRowAtIndexPath(IndexPath{0, 1});
    EXPECT_EQ(rows->calls, (std::vector<std::string>{"canEdit [0, 1]", "editingStyle [0, 1]", "willBeginEditing [0, 1]",
                                                     "commitDelete [0, 1]", "didEndEditing [0, 1]"}));
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 2}), third) << "rows below keep their cells";
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 1})->textLabel()->text(), "Row 2");
}

TEST_F(TableViewTest, UserMoveAsksTargetThenMovesWithoutAskingCountsAgain) {
    fill(5);
    table->layoutIfNeeded();
    table->setEditing(true, false);
    auto moving = table->cellForRowAtIndexPath(IndexPath{0, 0});
    // The proposed row 4 is overruled with row 3, so the test can tell whether the table follows
    // the answer or its own proposal.
    rows->redirectMoveTo = IndexPath{0, 3};
    rows->calls.clear();
    table->userMoveRow(IndexPath{0, 0}, IndexPath{0, 4});
    EXPECT_EQ(rows->calls,
              (std::vector<std::string>{"canMove [0, 0]", "targetForMove [0, 0] [0, 4]", "move [0, 0] [0, 3]"}));
    EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 3}), moving);
    EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"Row 1", "Row 2", "Row 3", "Row 0", "Row 4"}));
    // Counts from after the move: the next layout must place the existing cells anew without
    // requesting one, and the moved cell ends at 30 + 3 * 44 = 162.
    rows->cellRequests = 0;
    table->layoutIfNeeded();
    EXPECT_EQ(rows->cellRequests, 0);
    EXPECT_EQ(moving->frame().origin.y, 30 + 3 * 44);
}

TEST_F(TableViewTest, AnUpdateThatDisagreesWithTheDataSourceRaises) {
    fill(5);
    table->layoutIfNeeded();
    // The data source still answers 5 rows after a deletion was announced.
    EXPECT_THROW(table->deleteRowsAtIndexPaths({IndexPath{0, 0}}, TableViewRowAnimation::None), Exception);
    // The source now holds six names. One insertion fits only if the refused deletion left the
    // table's count at five: 5 + 1 = 6.
    rows->sections[0].push_back("Row 5");
    EXPECT_NO_THROW(table->insertRowsAtIndexPaths({IndexPath{0, 5}}, TableViewRowAnimation::None));
}

TEST_F(TableViewTest, UserSelectionAnimatesTheCellProgrammaticSelectionDoesNot) {
    auto source = std::make_shared<Rows>();
    // Returns a new recording cell for each request and skips the reuse queue, so the selections
    // logged by a cell belong to one row.
    struct CellSource : Rows {
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override {
            return std::make_shared<RecordingCell>(TableViewCellStyle::Default, "");
        }
    };
    auto cells = std::make_shared<CellSource>();
    cells->sections[0] = {"a", "b", "c"};
    table->setDataSource(cells);
    table->setDelegate(cells);
    table->layoutIfNeeded();
    auto a = std::dynamic_pointer_cast<RecordingCell>(table->cellForRowAtIndexPath(IndexPath{0, 0}));
    auto b = std::dynamic_pointer_cast<RecordingCell>(table->cellForRowAtIndexPath(IndexPath{0, 1}));
    // Animation is requested here, yet the cell is expected to receive false: this flag does not
    // animate the cell's selection, unlike the one passed to deselectRowAtIndexPath below.
    table->selectRowAtIndexPath(IndexPath{0, 0}, true, TableViewScrollPosition::None);
    EXPECT_EQ(a->selections.back(), std::make_pair(true, false));
    EXPECT_TRUE(cells->calls.empty()) << "programmatic selection tells the delegate nothing";

    TestDriver driver;
    EXPECT_TRUE(driver.selectRow(table, IndexPath{0, 1}));
    EXPECT_EQ(b->selections.back(), std::make_pair(true, true));
    EXPECT_EQ(a->selections.back(), std::make_pair(false, false));
    // With one selection at a time, the old row is given up first and without animation; only the
    // row that was touched animates. The delegate hears the two changes in that same order.
    EXPECT_EQ(cells->calls, (std::vector<std::string>{"didDeselect [0, 0]", "didSelect [0, 1]"}));
    table->deselectRowAtIndexPath(IndexPath{0, 1}, true);
    EXPECT_EQ(b->selections.back(), std::make_pair(false, true));
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, TappingARowInAWindowSelectsItThroughTheResponderChain) {
    fill(20);
    auto controller = ViewController::create();
    controller->view()->addSubview(table);
    auto window = showInKeyWindow(controller);
    runUntilIdle();
    TestDriver driver;
    EXPECT_TRUE(driver.tapText("Row 2"));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    // Row 18 stands at 822 to 866, below the 568 points on screen, so it has to be scrolled into
    // view before it can be touched. The offset checked at the end shows that this happened.
    EXPECT_TRUE(driver.selectRow(table, IndexPath{0, 18}));
    EXPECT_EQ(rows->calls.back(), "didSelect [0, 18]");
    EXPECT_GT(table->contentOffset().y, 0);
}

// The table as a person meets it: in a window, touched through the driver.
class TableViewEditingTest : public TableViewTest {
protected:
    // Call it after fill: the idle run performs the first layout, which takes over the rows
    // present at that time. Rows changed later need a reloadData.
    void show() {
        auto controller = ViewController::create();
        controller->view()->addSubview(table);
        window = showInKeyWindow(controller);
        runUntilIdle();
    }
    // Looks a cell up by its present position and gives null for a row out of view. After a move
    // or deletion the same number can return another cell, so tests that follow one cell keep the
    // pointer.
    std::shared_ptr<TableViewCell> row(int r) { return table->cellForRowAtIndexPath(IndexPath{0, r}); }
    std::shared_ptr<Window> window;
};

TEST_F(TableViewEditingTest, EditingModeShowsTheControlsAndADeleteIsConfirmedOnTheRowsButton) {
    fill(5);
    show();
    // The control does not exist before editing mode is first entered. After leaving the mode it
    // stays attached and is merely hidden, which is why the end of this test checks isHidden
    // instead.
    EXPECT_FALSE(row(1)->editingControl()) << "no controls out of editing mode";
    table->setEditing(true, true);
    runUntilIdle();
    auto cell = row(1);
    ASSERT_TRUE(cell->editingControl() && cell->reorderControl());
    EXPECT_FALSE(cell->editingControl()->isHidden());
    EXPECT_EQ(cell->editingControl()->editingStyle(), TableViewCellEditingStyle::Delete);
    EXPECT_FALSE(cell->reorderControl()->isHidden());
    // The content moves aside for the delete circle at the left and the grip at the right.
    EXPECT_EQ(cell->contentView()->frame(), Rect::make(38, 0, 320 - 2 * 38, 44));
    EXPECT_EQ(cell->reorderControl()->frame(), Rect::make(320 - 38, 0, 38, 44));

    TestDriver driver;
    rows->calls.clear();
    // The first tap deletes nothing; it only turns the circle and brings up the button, which
    // takes the grip's place at the right edge.
    ASSERT_TRUE(driver.tapEditingControl(table, IndexPath{0, 1}));
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    auto button = cell->deleteConfirmationButton();
    EXPECT_EQ(button->currentTitle(), "Delete");
    EXPECT_EQ(button->frame().maxX(), 320);
    EXPECT_TRUE(cell->reorderControl()->isHidden());
    EXPECT_TRUE(cell->editingControl()->isSelected()) << "the circle's bar stands upright";
    EXPECT_EQ(table->indexPathForDeleteConfirmation(), (IndexPath{0, 1}));

    // A touch beside the button puts it away and neither deletes nor selects.
    EXPECT_TRUE(driver.tap(row(3)));
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    EXPECT_TRUE(button->isHidden());

    ASSERT_TRUE(driver.tapEditingControl(table, IndexPath{0, 1}));
    ASSERT_TRUE(driver.tapDeleteConfirmation(table, IndexPath{0, 1}));
    EXPECT_EQ(rows->calls.back(), "commitDelete [0, 1]");
    // Exactly one commit in the whole journal proves that neither the taps on the circle nor the
    // touch beside the button deleted anything.
    EXPECT_EQ(std::count(rows->calls.begin(), rows->calls.end(), "commitDelete [0, 1]"), 1);
    EXPECT_EQ(std::count(rows->calls.begin(), rows->calls.end(), "willBeginEditing [0, 1]"), 0)
        << "only a swipe begins editing a single row";
    runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(row(1)->textLabel()->text(), "Row 2");

    // Leaving editing mode takes the controls away and gives the content its width back.
    table->setEditing(false, true);
    runUntilIdle();
    EXPECT_TRUE(row(1)->editingControl()->isHidden());
    EXPECT_EQ(row(1)->contentView()->frame().width(), 320);
}

TEST_F(TableViewEditingTest, ALeftSwipeOffersTheDeleteButtonOnlyOutOfEditingModeToADataSourceThatCommits) {
    struct Case {
        bool commits, editing, offered;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    // The cases share one table, so each puts back what the last one changed: the names (the first
    // case deletes one), the commit flag and the editing mode, then reloads.
    for (const auto& c : cases) {
        rows->sections = {{}};
        fill(5);
        rows->commits = c.commits;
        table->setEditing(c.editing, false);
        table->reloadData();
        // Only the first case opens a window; the later ones go on in it, with the reload and the
        // idle run bringing the rows up to date.
        if (!window) show();
        runUntilIdle();
        rows->calls.clear();
        TestDriver driver;
        ASSERT_TRUE(driver.swipe(row(2), SwipeLeft));
        EXPECT_EQ(row(2)->showingDeleteConfirmation(), c.offered) << c.commits << c.editing;
        EXPECT_EQ(std::count(rows->calls.begin(), rows->calls.end(), "didSelect [0, 2]"), 0) << "a swipe is no tap";
        // The swipe itself succeeds in all cases; where no button is offered there is nothing
        // further to dismiss or confirm.
        if (!c.offered) continue;
        EXPECT_EQ(rows->calls.back(), "willBeginEditing [0, 2]");
        // A touch elsewhere ends it; a second swipe and the button delete the row.
        EXPECT_TRUE(driver.tap(row(0)));
        EXPECT_EQ(rows->calls.back(), "didEndEditing [0, 2]");
        EXPECT_FALSE(row(2)->showingDeleteConfirmation());
        ASSERT_TRUE(driver.swipe(row(2), SwipeLeft));
        ASSERT_TRUE(driver.tapDeleteConfirmation(table, IndexPath{0, 2}));
        // Only the last two entries matter, since the journal still holds the first swipe and its
        // dismissal. A swiped row gets didEndEditing after the commit, whereas a delete through
        // the circle ends with the commit.
        const std::vector<std::string> tail(rows->calls.end() - 2, rows->calls.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"commitDelete [0, 2]", "didEndEditing [0, 2]"}));
        EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"Row 0", "Row 1", "Row 3", "Row 4"}));
    }
}

TEST_F(TableViewEditingTest, DraggingTheGripMovesTheRowWithTheFingerAndWhereItIsLetGo) {
    fill(6);
    show();
    table->setEditing(true, false);
    runUntilIdle();
    auto moving = row(4);
    TestDriver driver;
    rows->calls.clear();
    ASSERT_TRUE(driver.dragRow(table, IndexPath{0, 4}, IndexPath{0, 1}));
    EXPECT_EQ(rows->calls,
              (std::vector<std::string>{"canMove [0, 4]", "targetForMove [0, 4] [0, 1]", "move [0, 4] [0, 1]"}));
    EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"Row 0", "Row 4", "Row 1", "Row 2", "Row 3", "Row 5"}));
    EXPECT_EQ(table->contentOffset().y, 0) << "the drag moved the row, not the table";
    runUntilIdle();
    EXPECT_EQ(row(1), moving);
    EXPECT_EQ(moving->frame(), table->rectForRowAtIndexPath(IndexPath{0, 1}));

    // Past the last row, the row goes last; a drag that ends where it began moves nothing.
    ASSERT_TRUE(driver.drag(row(0)->reorderControl(), Point{0, 2000}, 8));
    EXPECT_EQ(rows->sections[0].back(), "Row 0");
    rows->calls.clear();
    // Row 2 starts at 118 with its middle at 140. Ten points down puts the middle at 150, still
    // inside its own place (118 to 162), so not even canMove is asked.
    ASSERT_TRUE(driver.drag(row(2)->reorderControl(), Point{0, 10}, 2));
    EXPECT_TRUE(rows->calls.empty()) << ::testing::PrintToString(rows->calls);
}

// Editing mode entered and left with animation, on a shown window: the delete circle slides in from the row's
// left edge and the grip from its right while the content moves aside; the model has them in place at once.
// Leaving, the controls are gone from the model at once and their copies slide out of the picture.
TEST_F(TableViewEditingTest, TheEditingControlsSlideInAndOutWhileTheContentMovesAside) {
    fill(3);
    show();
    auto animator = PresentationAnimator::shared();
    animator->setEnabled(true);
    auto cell = row(1);
    // Left edge of a view as drawn at this moment, worked out from the animator's centre and
    // width. The view's own frame gives the final place as soon as an animation starts.
    auto shownX = [&](const View& view) {
        auto values = animator->valuesOf(view);
        return values.center.x - values.bounds.width() / 2;
    };
    table->setEditing(true, true);
    auto circle = cell->editingControl();
    auto grip = cell->reorderControl();
    ASSERT_TRUE(circle && grip);
    EXPECT_FALSE(circle->isHidden());
    EXPECT_EQ(circle->frame().minX(), 0) << "the model is final at once";
    EXPECT_EQ(cell->contentView()->frame(), Rect::make(38, 0, 320 - 2 * 38, 44));
    EXPECT_EQ(shownX(*circle), -38) << "the picture starts outside the row";
    EXPECT_EQ(shownX(*grip), 320);
    EXPECT_EQ(shownX(*cell->contentView()), 0);
    advance(TableViewCell::editingAnimationDuration / 2);
    EXPECT_NEAR(shownX(*circle), -19, 1) << "half way along the ease-in-out curve";
    EXPECT_NEAR(shownX(*grip), 320 - 19, 1);
    EXPECT_NEAR(shownX(*cell->contentView()), 19, 1);
    // The width shrinks by 76, from 320 to 244, while the left edge moves by 38. Half way that
    // makes 282 wide and 19 from the left.
    EXPECT_NEAR(animator->valuesOf(*cell->contentView()).bounds.width(), 320 - 38, 1);
    advance(TableViewCell::editingAnimationDuration);
    EXPECT_EQ(shownX(*circle), 0);
    EXPECT_EQ(shownX(*grip), 320 - 38);
    EXPECT_EQ(shownX(*cell->contentView()), 38);
    EXPECT_FALSE(animator->isAnimating());

    // Leaving: hidden in the model at once, the content back to its width over the animation, and the copies
    // of the circle and the grip leave at the row's edges.
    table->setEditing(false, true);
    EXPECT_TRUE(circle->isHidden());
    EXPECT_TRUE(grip->isHidden());
    EXPECT_EQ(cell->contentView()->frame(), Rect::make(0, 0, 320, 44));
    advance(TableViewCell::editingAnimationDuration / 2);
    EXPECT_NEAR(shownX(*cell->contentView()), 19, 1);
    // The hidden controls can no longer be measured through the cell, so the sliding copies are
    // taken from the animator.
    auto leaving = animator->departuresOf(*cell);
    ASSERT_EQ(leaving.size(), 2u);
    std::vector<double> xs;
    for (auto& departure : leaving) xs.push_back(departure.values.center.x - departure.values.bounds.width() / 2);
    // Sorted by position so the check does not depend on the order in which the copies are listed:
    // the circle at -19, the grip at 301.
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], -19, 1) << "the circle half way out to the left";
    EXPECT_NEAR(xs[1], 320 - 19, 1) << "the grip half way out to the right";
    advance(TableViewCell::editingAnimationDuration);
    EXPECT_TRUE(animator->departuresOf(*cell).empty());
    EXPECT_EQ(shownX(*cell->contentView()), 0);

    // Without animation everything is in place at once.
    table->setEditing(true, false);
    EXPECT_EQ(shownX(*circle), 0);
    EXPECT_FALSE(animator->isAnimating());
}

// Rows 44 high under a header of 30: row r stands at 30 + 44 r. While a row is dragged by its grip the rows it
// passes slide aside (the picture moves over the slide's time, the model at once); where it is let go it slides
// into its place and the rows it passed stay where they made room.
TEST_F(TableViewEditingTest, RowsSlideAsideAsTheDraggedRowPassesThemAndItSlidesIntoItsPlace) {
    fill(6);
    show();
    table->setEditing(true, false);
    runUntilIdle();
    auto animator = PresentationAnimator::shared();
    // Switched on only once editing mode is in place, so that nothing but the slides of the drag
    // is animated.
    animator->setEnabled(true);
    auto moving = row(4);
    std::shared_ptr<TableViewCell> other[6];
    // Remembers the cells by their starting rows. During the drag, other[3] stays the cell of "Row
    // 3" wherever it stands, while row(3) would go by position.
    for (int r = 0; r < 6; ++r) other[r] = row(r);
    auto shownY = [&](const std::shared_ptr<TableViewCell>& cell) {
        auto values = animator->valuesOf(*cell);
        return values.center.y - values.bounds.height() / 2;
    };
    TestDriver driver;
    // Press, moves and release are separate steps here, because the checks lie between them, with
    // the finger still down.
    ASSERT_TRUE(driver.press(moving->reorderControl()));

    // Its middle (228) over row 3 (162 to 206): row 3 makes room below, sliding from 162 to 206.
    driver.moveTouch({0, -30});
    // The distance counts from the point of the press: 206 - 30 = 176, which brings the middle to
    // 198, inside row 3.
    EXPECT_EQ(moving->frame().minY(), 176) << "the dragged row follows the finger";
    EXPECT_EQ(other[3]->frame().minY(), 206);
    EXPECT_EQ(shownY(other[3]), 162) << "the slide has only begun";
    driver.advance(TableView::reorderSlideDuration / 2);
    EXPECT_GT(shownY(other[3]), 162);
    EXPECT_LT(shownY(other[3]), 206);
    driver.advance(TableView::reorderSlideDuration);
    EXPECT_EQ(shownY(other[3]), 206);
    EXPECT_EQ(other[2]->frame().minY(), 118) << "a row not yet passed stays";
    EXPECT_TRUE(rows->sections[0] == (std::vector<std::string>{"Row 0", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5"}))
        << "nothing is moved before the row is let go";

    // On over row 2, and back: row 2 makes room and takes its place again.
    driver.moveTouch({0, -100});
    EXPECT_EQ(other[2]->frame().minY(), 162);
    EXPECT_EQ(other[3]->frame().minY(), 206);
    // Lets the slide run out, so that the next move starts from rows at rest.
    driver.advance(1);
    driver.moveTouch({0, -30});
    EXPECT_EQ(other[2]->frame().minY(), 118);
    EXPECT_EQ(other[3]->frame().minY(), 206);
    driver.advance(1);
    EXPECT_EQ(shownY(other[2]), 118);

    // Let go over row 2: it goes there and slides from where the finger left it (106) into its place (118).
    driver.moveTouch({0, -100});
    driver.advance(1);
    driver.release();
    EXPECT_EQ(rows->sections[0], (std::vector<std::string>{"Row 0", "Row 1", "Row 4", "Row 2", "Row 3", "Row 5"}));
    EXPECT_EQ(row(2), moving);
    EXPECT_EQ(moving->frame().minY(), 118);
    // The model is already at 118 while the picture still stands where the finger left it; the
    // slide covers the 12 points between.
    EXPECT_EQ(shownY(moving), 106);
    EXPECT_EQ(shownY(other[2]), 162) << "the rows it passed do not move again";
    EXPECT_EQ(shownY(other[3]), 206);
    driver.advance(TableView::reorderSlideDuration / 2);
    EXPECT_GT(shownY(moving), 106);
    EXPECT_LT(shownY(moving), 118);
    driver.advance(TableView::reorderSlideDuration);
    // When all has settled, drawn and final places agree again, with no gap left at the row's old
    // place.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(shownY(row(r)), 30 + 44 * r) << "row " << r;
}

// Rows that came after the table's last layout are scrolled over at once: how far it can scroll follows the
// content as the table works it out, not the size of its last layout.
TEST_F(TableViewTest, RowsReloadedSinceTheLastLayoutCanBeScrolledAtOnce) {
    table->layoutIfNeeded();
    EXPECT_EQ(table->maximumContentOffset().y, 0);
    fill(30);
    table->reloadData();
    // The header and 30 rows make 1350 points, 782 more than the view shows. No layout has run
    // since the reload, so a limit kept from the empty table would still be 0 and would hold the
    // drag below at the top.
    EXPECT_EQ(table->maximumContentOffset().y, 30 + 30 * 44 - 568);
    table->beginDragging();
    table->dragBy(Point{0, -200});
    table->endDragging();
    EXPECT_EQ(table->contentOffset().y, 200);
}

TEST_F(TableViewTest, APlainTablesHeaderStaysAtTheTopWhileItsSectionPassesUnderIt) {
    struct Case {
        TableViewStyle style;
        double offset;
        double headerY;
    } cases[] = {
        {TableViewStyle::Plain, 100, 100},
        {TableViewStyle::Plain, 900, 30 + 20 * 44 - 30},  // the end of section 0 pushes it up
        {TableViewStyle::Grouped, 10, 0},
    };
    fill(20, 0);
    fill(20, 1);
    for (const auto& c : cases) {
        // The style is given at creation, so each case needs a table of its own; the data source
        // is shared.
        auto styled = TableView::create(Rect::make(0, 0, 320, 568), c.style);
        styled->setDataSource(rows);
        styled->setDelegate(rows);
        styled->layoutIfNeeded();
        styled->setContentOffset(Point{0, c.offset});
        styled->layoutIfNeeded();
        ASSERT_TRUE(styled->headerViewForSection(0));
        EXPECT_EQ(styled->headerViewForSection(0)->frame().origin.y, c.headerY) << c.offset;
        // The header view may float, but the rectangle reported for it must not follow, as it
        // describes the layout of the section.
        EXPECT_EQ(styled->rectForHeaderInSection(0).origin.y, 0) << "the section's own place stays";
    }
}

}  // namespace
