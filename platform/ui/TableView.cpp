/*
 * Shows rows from a data source while keeping cells just for the part in view. Heights and counts
 * are gathered lazily into sections_, turned into positions, and used by the layout, the hit tests
 * and the scrolling alike. Layout first recycles cells that left the view, then fetches and places
 * the missing ones; visible_ maps index paths to the cells in use. Edits, moves and batched
 * updates change the data source first and then renumber visible_ and the selection to match.
 * Delegate and data source calls can re-enter the table, so state is often cleared or copied
 * before such a call.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/foundation/Exception.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewDrawing.h"

namespace platform {

// These defaults leave the height to the table: askRowHeight and its header and footer
// counterparts take a negative answer as no answer and fall back on the table's own settings.
double TableViewDelegate::heightForRowAtIndexPath(TableView&, IndexPath) { return TableView::automaticDimension; }
double TableViewDelegate::heightForHeaderInSection(TableView&, int) { return TableView::automaticDimension; }
double TableViewDelegate::heightForFooterInSection(TableView&, int) { return TableView::automaticDimension; }

std::shared_ptr<TableView> TableView::create(Rect frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 10),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 10) {
    setAlwaysBounceVertical(true);
    // Swipe to delete (acts only for a data source that commits edits, out of editing mode).
    auto swipe = SwipeGestureRecognizer::create({}, [](GestureRecognizer& recognizer) {
        // The table is reached through the recognizer instead of being captured: inside the
        // constructor no shared pointer to it exists yet, and a strong capture would let the
        // table's own recognizer keep it alive.
        if (auto table = std::dynamic_pointer_cast<TableView>(recognizer.view()))
            table->swipedToDelete(recognizer.locationInView(table.get()));
    });
    swipe->setDirection(SwipeLeft);
    swipe->setEnabled(false);  // until a data source that commits edits comes
    addGestureRecognizer(swipe);
}

namespace {

// The swipe to delete takes a drag only where it can act (a data source that commits edits, out of editing
// mode): elsewhere a drag across the table goes on to what lies around it (pages side by side).
void enableSwipeToDelete(TableView& table, bool enabled) {
    for (auto& recognizer : table.gestureRecognizers())
        if (std::dynamic_pointer_cast<SwipeGestureRecognizer>(recognizer)) recognizer->setEnabled(enabled);
}

}  // namespace

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    auto ds = dataSource_.lock();
    // The same condition is applied in setEditing, as either call can change the outcome.
    enableSwipeToDelete(*this, !editing_ && ds && ds->implementsCommitEditingStyle());
    // Drops the measurements, not the cells on screen; reloadData is the call that fetches those
    // anew.
    invalidateGeometry();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object also serves as the scroll view's delegate, so it must be passed on at each
    // change.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    invalidateGeometry();
}

void TableView::setRowHeight(double height) {
    // Used for rows whose height the delegate leaves open. The change makes the table ask for all
    // heights again.
    rowHeight_ = height;
    invalidateGeometry();
}
void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = height;
    invalidateGeometry();
}
void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = height;
    invalidateGeometry();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // A new header view moves the sections but leaves their heights alone, so positions are
    // recomputed without asking the delegate. With invalid geometry there is nothing to move yet;
    // ensureGeometry will do it all.
    if (geometryValid_) recomputePositions();
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    if (geometryValid_) recomputePositions();
    setNeedsLayout();
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Kept at the very back. placeRows relies on this and inserts new cells at index 1 while a
    // background view exists.
    if (backgroundView_) insertSubviewAtIndex(backgroundView_, 0);
    setNeedsLayout();
}

// MARK: cells

void TableView::registerCellClass(const std::string& reuseIdentifier, CellFactory factory) {
    registered_[reuseIdentifier] = std::move(factory);
}

void TableView::registerNib(const std::string& nibName, const std::string& bundle, const std::string& reuseIdentifier) {
    // The factory loads a fresh cell from the interface file on each call; the names are captured
    // by value because it runs long after this method returns.
    registered_[reuseIdentifier] = [nibName, bundle](const std::string&) {
        return InterfaceFile::loadFirst<TableViewCell>(nibName, nullptr, bundle);
    };
}

// Takes the most recently queued cell first, then tries the registered factory. prepareForReuse
// runs just for recycled cells, not for new ones. With neither a queued cell nor a factory the
// result is null and the caller has to make the cell itself.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier) {
    auto& queue = reuseQueues_[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = registered_.find(reuseIdentifier);
    if (it != registered_.end()) return it->second(reuseIdentifier);
    return nullptr;
}

size_t TableView::reuseQueueSize(const std::string& reuseIdentifier) const {
    // Looks up with find, since operator[] would add an empty queue and this method is const.
    auto it = reuseQueues_.find(reuseIdentifier);
    return it == reuseQueues_.end() ? 0 : it->second.size();
}

// Retires a cell that was shown at `indexPath`. It does not touch visible_: the caller takes the
// entry out or replaces the map.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, IndexPath indexPath) {
    if (confirmingRow_ && *confirmingRow_ == indexPath) hideDeleteConfirmation();
    // Needed besides the call above, which finds the cell through visible_ and so misses one that
    // recycleHidden has already taken out.
    cell->hideDeleteConfirmation();
    cell->removeFromSuperview();
    // State is cleared here so that it does not show up on another row; placeRows marks the
    // selected row again when its cell comes back.
    cell->setSelected(false, false);
    cell->setHighlighted(false, false);
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
    // A cell without an identifier cannot be asked for again, so it is let go.
    if (!cell->reuseIdentifier().empty()) reuseQueues_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::dropHeadersAndFooters() {
    // Headers and footers have no reuse queue; placeSupplement asks for them again at the next
    // layout.
    for (auto& [s, v] : headers_) v->removeFromSuperview();
    for (auto& [s, v] : footers_) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
}

// MARK: geometry

void TableView::invalidateGeometry() {
    // Just marks the measurements stale. Several changes in a row cost one rebuild, made at the
    // next layout or geometry query.
    geometryValid_ = false;
    setNeedsLayout();
}

double TableView::askRowHeight(IndexPath indexPath) {
    double h = automaticDimension;
    if (auto d = delegate()) h = d->heightForRowAtIndexPath(*this, indexPath);
    // Zero is a real answer: such a row takes no space and, through stripShows, gets no cell.
    return h < 0 ? rowHeight_ : h;
}

// The delegate's height wins, then the style decides. A grouped section gets the default height
// even without a title, while an untitled plain one gets 0, and placeSupplement then does not ask
// for its view.
double TableView::askHeaderHeight(int section) {
    double h = automaticDimension;
    if (auto d = delegate()) h = d->heightForHeaderInSection(*this, section);
    if (h >= 0) return h;
    if (style_ == TableViewStyle::Grouped) return sectionHeaderHeight_;
    auto ds = dataSource();
    return ds && !ds->titleForHeaderInSection(*this, section).empty() ? sectionHeaderHeight_ : 0;
}

double TableView::askFooterHeight(int section) {
    double h = automaticDimension;
    if (auto d = delegate()) h = d->heightForFooterInSection(*this, section);
    if (h >= 0) return h;
    if (style_ == TableViewStyle::Grouped) return sectionFooterHeight_;
    auto ds = dataSource();
    return ds && !ds->titleForFooterInSection(*this, section).empty() ? sectionFooterHeight_ : 0;
}

void TableView::ensureGeometry() {
    if (geometryValid_) return;
    // Set before the data source and delegate are asked, so that a geometry query made from inside
    // their answers returns at once instead of recursing. Such a query sees sections that are not
    // filled in yet.
    geometryValid_ = true;
    sections_.clear();
    auto ds = dataSource();
    if (ds) {
        // A negative count is taken as none, as the resize below would turn it into a huge size.
        int count = std::max(0, ds->numberOfSectionsInTableView(*this));
        sections_.resize(size_t(count));
        for (int s = 0; s < count; ++s) {
            auto& section = sections_[size_t(s)];
            int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
            section.headerHeight = askHeaderHeight(s);
            section.rowHeights.resize(size_t(rows));
            // Heights are asked for all rows, not just those in view, because the content height
            // and each later position depend on them.
            for (int r = 0; r < rows; ++r) section.rowHeights[size_t(r)] = askRowHeight(IndexPath{s, r});
            section.footerHeight = askFooterHeight(s);
        }
    }
    recomputePositions();
}

// Stacks everything from the heights already known, without calling out. With a table header of
// 50, a section header of 22, two rows of 44 and no footer, the section starts at 50, its rows at
// 72 and 116, its height is 110, and the next section starts at 160.
void TableView::recomputePositions() {
    double y = tableHeaderView_ ? tableHeaderView_->bounds().height() : 0;
    sectionsTop_ = y;
    for (auto& section : sections_) {
        section.y = y;
        double ry = y + section.headerHeight;
        section.rowY.resize(section.rowHeights.size());
        for (size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowY[r] = ry;
            ry += section.rowHeights[r];
        }
        section.height = ry + section.footerHeight - y;
        y += section.height;
    }
    if (tableFooterView_) y += tableFooterView_->bounds().height();
    computedContentSize_ = Size{bounds().width(), y};
    // contentSize() answers from computedContentSize_, so both copies are set together.
    ScrollView::setContentSize(computedContentSize_);
}

// Reading the size may rebuild the geometry, hence the const_cast, and so may call the data source
// and delegate.
Size TableView::contentSize() const {
    const_cast<TableView*>(this)->ensureGeometry();
    return computedContentSize_;
}

int TableView::numberOfSections() {
    ensureGeometry();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureGeometry();
    // An unknown section has no rows; the rect methods below likewise answer an empty rect for a
    // section or row out of range.
    if (section < 0 || section >= int(sections_.size())) return 0;
    return int(sections_[size_t(section)].rowHeights.size());
}

Rect TableView::rectForSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(sections_.size())) return Rect{};
    auto& s = sections_[size_t(section)];
    return Rect::make(0, s.y, bounds().width(), s.height);
}

// The header's resting place at the top of its section. Where a plain table shows it while
// scrolling comes from shownHeaderY.
Rect TableView::rectForHeaderInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(sections_.size())) return Rect{};
    auto& s = sections_[size_t(section)];
    return Rect::make(0, s.y, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(int section) {
    ensureGeometry();
    if (section < 0 || section >= int(sections_.size())) return Rect{};
    auto& s = sections_[size_t(section)];
    // Measured back from the section's end, which recomputePositions set to include the footer.
    return Rect::make(0, s.y + s.height - s.footerHeight, bounds().width(), s.footerHeight);
}

Rect TableView::rectForRowAtIndexPath(IndexPath ip) {
    ensureGeometry();
    if (ip.section < 0 || ip.section >= int(sections_.size())) return Rect{};
    auto& s = sections_[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int(s.rowHeights.size())) return Rect{};
    return Rect::make(0, s.rowY[size_t(ip.row)], bounds().width(), s.rowHeights[size_t(ip.row)]);
}

// Looks at y alone. A row owns its top edge but not its bottom one, so with 44-high rows from 0, y
// = 44 is row 1. Points on headers, footers or past the last row give none.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureGeometry();
    for (size_t s = 0; s < sections_.size(); ++s) {
        auto& section = sections_[s];
        for (size_t r = 0; r < section.rowHeights.size(); ++r)
            if (p.y >= section.rowY[r] && p.y < section.rowY[r] + section.rowHeights[r])
                return IndexPath{int(s), int(r)};
    }
    return std::nullopt;
}

// MARK: layout

double TableView::shownHeaderY(const Section& section) const {
    if (style_ != TableViewStyle::Plain) return section.y;
    // A plain table's header stays at the top of the view while its section's rows pass under it, until the
    // end of the section pushes it up.
    double pinned = contentOffset().y + contentInset().top;
    // Take a section at 100, 300 high with a 22-high header and no inset. At offset 0 the header
    // is at 100, at offset 200 it is at 200, and at offset 390 it stops at 378, where its bottom
    // meets the section's end.
    return std::max(section.y, std::min(pinned, section.y + section.height - section.headerHeight));
}

std::shared_ptr<View> TableView::makeDefaultHeaderFooter(const std::string& title) {
    auto view = View::create();
    view->setBackgroundColor(Color::rgba(247.0 / 255, 247.0 / 255, 247.0 / 255, 1));
    auto label = Label::create(title);
    label->setFont(Font::boldSystemFont(style_ == TableViewStyle::Plain ? 14 : 13));
    // The strip gets its frame later, in placeSupplement, so the label is set to stretch with it.
    label->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->addSubview(label);
    return view;
}

namespace {

// Whether a strip of content from `y`, `h` high, shows between `top` and `bottom`.
bool stripShows(double y, double h, double top, double bottom) { return h > 0 && y < bottom && y + h > top; }

}  // namespace

// Works from the outside in: measurements, then the surrounding views, then recycling, then rows
// and supplements of the sections in view. It runs again as the table scrolls, so a cell or header
// already in place is just given its frame.
void TableView::layoutSubviews() {
    // The delegate and data source are called from here and could let go of the last outside
    // reference; this one keeps the table alive until the method ends.
    auto keep = self<TableView>();
    ensureGeometry();
    double width = bounds().width();
    placeBackgroundHeaderAndFooter(width);
    double top = contentOffset().y, bottom = top + bounds().height();
    // Cells that left the view go back to their queues first, so that new rows can reuse them.
    recycleHidden(top, bottom);
    auto ds = dataSource();
    for (int s = 0; s < int(sections_.size()); ++s) {
        auto& section = sections_[size_t(s)];
        // Skipping the whole section loses no header, because a pinned header stays within its own
        // section.
        if (section.y >= bottom || section.y + section.height <= top) continue;
        placeRows(s, ds, top, bottom, width);
        placeSupplement(s, true, ds, top, bottom, width);
        placeSupplement(s, false, ds, top, bottom, width);
    }
}

void TableView::placeBackgroundHeaderAndFooter(double width) {
    // Moved along with the offset, so that it appears to stand still behind the scrolling rows.
    if (backgroundView_) backgroundView_->setFrame(Rect::make(0, contentOffset().y, width, bounds().height()));
    if (tableHeaderView_) {
        Rect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame(Rect::make(0, 0, width, f.height()));
    }
    if (tableFooterView_) {
        Rect f = tableFooterView_->frame();
        // The footer view ends where the content ends: for content 1000 high and a footer of 60 it
        // starts at 940.
        tableFooterView_->setFrame(Rect::make(0, computedContentSize_.height - f.height(), width, f.height()));
    }
}

void TableView::recycleHidden(double top, double bottom) {
    auto inView = [&](double y, double h) { return stripShows(y, h, top, bottom); };
    for (auto it = visible_.begin(); it != visible_.end();) {
        IndexPath ip = it->first;
        // The dragged row stays even when its resting place is out of view, since the finger still
        // holds its cell. The index checks matter because visible_ can still name rows that fresh
        // geometry no longer has.
        bool keepIt =
            (reordering_ && reordering_->from == ip) ||
            (ip.section < int(sections_.size()) && ip.row < int(sections_[size_t(ip.section)].rowHeights.size()) &&
             inView(sections_[size_t(ip.section)].rowY[size_t(ip.row)],
                    sections_[size_t(ip.section)].rowHeights[size_t(ip.row)]));
        if (keepIt) {
            ++it;
            continue;
        }
        auto cell = it->second;
        // Erased before enqueue calls the delegate, so the delegate finds the row gone and the
        // iterator has already moved on.
        it = visible_.erase(it);
        enqueue(cell, ip);
    }
    for (auto* map : {&headers_, &footers_}) {
        for (auto it = map->begin(); it != map->end();) {
            int s = it->first;
            bool keepIt = false;
            if (s < int(sections_.size())) {
                auto& section = sections_[size_t(s)];
                // A header is judged by where it is shown: a pinned one is in view although its
                // resting place has scrolled off.
                keepIt = map == &headers_
                             ? inView(shownHeaderY(section), section.headerHeight)
                             : inView(section.y + section.height - section.footerHeight, section.footerHeight);
            }
            if (keepIt) {
                ++it;
            } else {
                it->second->removeFromSuperview();
                it = map->erase(it);
            }
        }
    }
}

void TableView::placeRows(int s, const std::shared_ptr<TableViewDataSource>& ds, double top, double bottom,
                          double width) {
    auto& section = sections_[size_t(s)];
    for (int r = 0; r < int(section.rowHeights.size()); ++r) {
        double y = section.rowY[size_t(r)], h = section.rowHeights[size_t(r)];
        if (!stripShows(y, h, top, bottom)) continue;
        IndexPath ip{s, r};
        // During a reorder the neighbours keep their shifted places through a layout; otherwise
        // the shift is 0.
        Rect frame = Rect::make(0, y + reorderShift(ip), width, h);
        auto found = visible_.find(ip);
        if (found != visible_.end()) {
            // (A row that the finger moves stays where the finger has it.)
            if (!reordering_ || reordering_->from != ip) found->second->setFrame(frame);
            continue;
        }
        // Without a data source, cells already shown are still placed, but no new ones can be had.
        if (!ds) continue;
        auto cell = ds->cellForRowAtIndexPath(*this, ip);
        if (!cell)
            raise("InternalInconsistencyException",
                  "The table's data source returned no cell for row " + ip.description());
        cell->setFrame(frame);
        // Selection belongs to the row, not the cell, so a fetched cell has to be told.
        if (selected_ && *selected_ == ip) cell->setSelected(true, false);
        // Goes in at the back, above the background view if there is one. Section headers and
        // footers are added at the front and so cover rows passing beneath them.
        insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
        visible_[ip] = cell;
        // With askAlways false the data source is not asked about editing while the table is out
        // of editing mode.
        configureEditing(*cell, ip, false, false);
        // Called last, when frame, selection and editing state are set, so the delegate can adjust
        // the finished cell.
        if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
    }
}

void TableView::placeSupplement(int s, bool header, const std::shared_ptr<TableViewDataSource>& ds, double top,
                                double bottom, double width) {
    auto& section = sections_[size_t(s)];
    auto& map = header ? headers_ : footers_;
    double h = header ? section.headerHeight : section.footerHeight;
    double y = header ? shownHeaderY(section) : section.y + section.height - section.footerHeight;
    // Also turns away a height of 0, so no view is requested for a missing header or footer.
    if (!stripShows(y, h, top, bottom)) return;
    auto it = map.find(s);
    std::shared_ptr<View> view;
    if (it != map.end()) {
        view = it->second;
    } else {
        auto d = delegate();
        // A view from the delegate comes before the data source's title, which gets the default
        // strip.
        view = d ? (header ? d->viewForHeaderInSection(*this, s) : d->viewForFooterInSection(*this, s)) : nullptr;
        if (!view && ds) {
            std::string title = header ? ds->titleForHeaderInSection(*this, s) : ds->titleForFooterInSection(*this, s);
            if (!title.empty()) view = makeDefaultHeaderFooter(title);
        }
        // Nothing is stored for this section, so the question is put again at the next layout.
        if (!view) return;
        map[s] = view;
        addSubview(view);
    }
    view->setFrame(Rect::make(0, y, width, h));
}

// MARK: what is shown

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    // What the last layout placed. After a change to the table, this is not brought up to date
    // until the next layout.
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, cell] : visible_) out.push_back(ip);
    return out;
}

// Null means that the row has no cell at present, whether or not the row exists; no cell is
// created for the question.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

// Compares addresses. The cell callbacks use this to find their row, as a cell's path changes when
// rows above it come or go.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const {
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

// Top, Middle and Bottom place the row within the height left between the insets. For a row 44
// high at 1000 in a view 400 high without insets, they give offsets 1000, 822 and 644.
void TableView::scrollToRowAtIndexPath(IndexPath ip, TableViewScrollPosition position, bool animated) {
    Rect row = rectForRowAtIndexPath(ip);
    double visibleH = bounds().height() - contentInset().top - contentInset().bottom;
    Point offset = contentOffset();
    switch (position) {
        case TableViewScrollPosition::Top: offset.y = row.minY() - contentInset().top; break;
        case TableViewScrollPosition::Middle: offset.y = row.midY() - visibleH / 2 - contentInset().top; break;
        case TableViewScrollPosition::Bottom: offset.y = row.maxY() - visibleH - contentInset().top; break;
        // None moves no further than showing the row requires, and leaves the limits to
        // scrollRectToVisible.
        case TableViewScrollPosition::None: scrollRectToVisible(row, animated); return;
    }
    Point min = minimumContentOffset(), max = maximumContentOffset();
    // Rows near either end cannot reach the requested place without scrolling past the content, so
    // the offset stops at the limit.
    offset.y = std::clamp(offset.y, min.y, max.y);
    setContentOffset(offset, animated);
}

// MARK: selection

void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position) {
    // Selection from code: none of the delegate's selection methods is called, unlike in
    // userSelectRowAtIndexPath. `animated` applies to the scrolling.
    if (selected_ && (!ip || *selected_ != *ip)) {
        if (auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(false, false);
    }
    selected_ = ip;
    if (!ip) return;
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
    // A row without a cell yet is marked later by placeRows, which reads selected_.
    if (auto cell = cellForRowAtIndexPath(*ip)) cell->setSelected(true, false);
}

void TableView::deselectRowAtIndexPath(IndexPath ip, bool animated) {
    if (selected_ && *selected_ == ip) selected_.reset();
    // The cell is cleared even if another row is the selected one.
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setSelected(false, animated);
}

// The route taken by a tap, with the delegate consulted on the way: shouldHighlight, willSelect,
// willDeselect and didDeselect for the old row, then didSelect. Tapping the row already selected
// skips the deselect steps but still reports a selection.
void TableView::userSelectRowAtIndexPath(IndexPath ip) {
    auto keep = self<TableView>();
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
    auto d = delegate();
    auto cell = cellForRowAtIndexPath(ip);
    if (d && !d->shouldHighlightRowAtIndexPath(*this, ip)) return;
    if (cell) {
        cell->setHighlighted(true, false);
        cell->setHighlighted(false, false);
    }
    std::optional<IndexPath> target = ip;
    // The delegate may send the selection to another row or refuse it with none, so the code below
    // uses `target`, not `ip`.
    if (d) target = d->willSelectRowAtIndexPath(*this, ip);
    if (!target) return;
    if (selected_ && *selected_ != *target) {
        IndexPath previous = *selected_;
        std::optional<IndexPath> deselect = previous;
        if (d) deselect = d->willDeselectRowAtIndexPath(*this, previous);
        if (deselect) {
            selected_.reset();
            if (auto old = cellForRowAtIndexPath(*deselect)) old->setSelected(false, false);
            // The delegate is fetched again, as the calls before this one may have replaced it.
            if (auto dd = delegate()) dd->didDeselectRowAtIndexPath(*this, *deselect);
        }
    }
    selected_ = *target;
    if (auto chosen = cellForRowAtIndexPath(*target)) chosen->setSelected(true, true);
    if (auto dd = delegate()) dd->didSelectRowAtIndexPath(*this, *target);
}

void TableView::touchesBegan(const Touches& touches, const Event*) {
    touchedRow_.reset();
    if (touches.empty()) return;
    if (confirmingRow_) {
        // A touch beside the delete button puts it away, and selects nothing.
        hideDeleteConfirmation();
        return;
    }
    // Just remembered here; the selection waits until the touch ends on the same row.
    touchedRow_ = indexPathForRowAtPoint(touches.front().locationInView(this));
}

void TableView::touchesEnded(const Touches& touches, const Event*) {
    if (!touchedRow_ || touches.empty()) return;
    auto ip = indexPathForRowAtPoint(touches.front().locationInView(this));
    auto touched = *touchedRow_;
    // Cleared before the selection, whose delegate calls may start something new.
    touchedRow_.reset();
    if (ip && *ip == touched) userSelectRowAtIndexPath(touched);
}

void TableView::touchesCancelled(const Touches&, const Event*) {
    touchedRow_.reset();
    // A reorder drag whose touch was lost leaves the row where it was.
    if (reordering_) endReorder(false);
}

// MARK: editing

void TableView::setEditing(bool editing, bool animated) {
    auto keep = self<TableView>();
    // Both the delete button and a drag belong to the mode being left, so they end before editing_
    // changes.
    hideDeleteConfirmation();
    if (reordering_) endReorder(false);
    editing_ = editing;
    auto ds = dataSource();
    enableSwipeToDelete(*this, !editing_ && ds && ds->implementsCommitEditingStyle());
    // A copy, because configureEditing asks the data source and delegate, and a change they make
    // to visible_ would break the loop.
    auto shown = visible_;
    for (auto& [ip, cell] : shown) configureEditing(*cell, ip, true, animated);
}

// Sets a cell's editing controls and callbacks from the table's mode and the answers for its row.
// `askAlways` puts the canEdit question even out of editing mode, as setEditing wants for rows on
// screen; the answer affects the style in editing mode alone.
void TableView::configureEditing(TableViewCell& cell, IndexPath ip, bool askAlways, bool animated) {
    auto ds = dataSource();
    TableViewCellEditingStyle style = TableViewCellEditingStyle::None;
    bool movable = false;
    if (ds && (editing_ || askAlways)) {
        const bool editable = ds->canEditRowAtIndexPath(*this, ip);
        if (editing_ && editable) {
            auto d = delegate();
            // Without a delegate, an editable row gets the delete control.
            style = d ? d->editingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
        }
        movable = editing_ && ds->canMoveRowAtIndexPath(*this, ip);
    }
    // (A row that leaves editing mode does so with its controls as they were, so that they can slide out.)
    const bool leaving = cell.isEditing() && !editing_;
    if (leaving) cell.setEditing(false, animated);
    cell.setEditingStyle(style);
    cell.setShowsReorderControl(movable);
    // Entering goes the other way round: the controls are chosen first, so the right ones are
    // there when the cell switches mode.
    if (!leaving) cell.setEditing(editing_, animated);
    // A button survives just on the row being confirmed, so a cell set up for another row does not
    // carry one over.
    if (!confirmingRow_ || *confirmingRow_ != ip) cell.hideDeleteConfirmation();
    // The table holds its cells, so a strong reference in these callbacks would form a cycle and
    // neither would be freed.
    std::weak_ptr<TableView> weak = self<TableView>();
    cell.onEditingControlTapped = [weak](TableViewCell& c) {
        if (auto table = weak.lock()) table->editingControlTapped(c);
    };
    cell.onDeleteConfirmed = [weak](TableViewCell& c) {
        if (auto table = weak.lock()) table->deleteConfirmed(c);
    };
    cell.onReorderDrag = [weak](TableViewCell& c, PanGestureRecognizer& pan) {
        if (auto table = weak.lock()) table->reorderDragged(c, pan);
    };
}

// An insert control commits at once. A delete control merely toggles the confirmation button: the
// first tap shows it, the second puts it away.
void TableView::editingControlTapped(TableViewCell& cell) {
    auto keep = self<TableView>();
    auto ip = indexPathForCell(&cell);
    auto ds = dataSource();
    if (!ip || !ds || !editing_) return;
    if (cell.editingStyle() == TableViewCellEditingStyle::Insert) {
        hideDeleteConfirmation();
        ds->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, *ip);
        return;
    }
    if (cell.editingStyle() != TableViewCellEditingStyle::Delete) return;
    // Read before the next call, which clears confirmingRow_.
    const bool wasShown = confirmingRow_ && *confirmingRow_ == *ip;
    hideDeleteConfirmation();
    if (!wasShown) showDeleteConfirmation(*ip, false);
}

void TableView::showDeleteConfirmation(IndexPath ip, bool swiped) {
    auto cell = cellForRowAtIndexPath(ip);
    if (!cell) return;
    auto d = delegate();
    std::string title = d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip) : "Delete";
    // A swipe counts as editing the row, so it announces a beginning here; hideDeleteConfirmation
    // or deleteConfirmed sends the matching end, going by confirmingBySwipe_. A button opened from
    // the delete control sends neither.
    if (swiped && d) d->willBeginEditingRowAtIndexPath(*this, ip);
    confirmingRow_ = ip;
    confirmingBySwipe_ = swiped;
    cell->showDeleteConfirmation(title);
}

void TableView::hideDeleteConfirmation() {
    if (!confirmingRow_) return;
    auto keep = self<TableView>();
    IndexPath ip = *confirmingRow_;
    const bool swiped = confirmingBySwipe_;
    // Cleared before the cell and delegate are called, so a nested call returns at the first line
    // and the end is reported once.
    confirmingRow_.reset();
    confirmingBySwipe_ = false;
    if (auto cell = cellForRowAtIndexPath(ip)) cell->hideDeleteConfirmation();
    if (swiped)
        if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, ip);
}

void TableView::deleteConfirmed(TableViewCell& cell) {
    auto keep = self<TableView>();
    auto ip = indexPathForCell(&cell);
    auto ds = dataSource();
    // Counts just for the row whose button is showing now.
    if (!ip || !ds || !confirmingRow_ || *confirmingRow_ != *ip) return;
    const bool swiped = confirmingBySwipe_;
    // Cleared before the commit. The data source will usually delete the row from there, and
    // applyUpdate then calls hideDeleteConfirmation, which would otherwise report the end of
    // editing in the middle of the commit.
    confirmingRow_.reset();
    confirmingBySwipe_ = false;
    cell.hideDeleteConfirmation();
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *ip);
    if (swiped)
        if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, *ip);
}

void TableView::swipedToDelete(Point location) {
    auto keep = self<TableView>();
    auto ds = dataSource();
    if (editing_ || !ds || !ds->implementsCommitEditingStyle()) return;
    auto ip = indexPathForRowAtPoint(location);
    if (!ip || !cellForRowAtIndexPath(*ip)) return;
    // Another row's button goes away even if the swiped row turns out not to be deletable.
    hideDeleteConfirmation();
    if (!ds->canEditRowAtIndexPath(*this, *ip)) return;
    auto d = delegate();
    if (d && d->editingStyleForRowAtIndexPath(*this, *ip) != TableViewCellEditingStyle::Delete) return;
    showDeleteConfirmation(*ip, true);
}

void TableView::reorderDragged(TableViewCell& cell, PanGestureRecognizer& pan) {
    auto keep = self<TableView>();
    switch (pan.state()) {
        case GestureRecognizerState::Began: {
            // One drag at a time: a row still being dragged is put back before the new one starts.
            if (reordering_) endReorder(false);
            ensureGeometry();
            auto ip = indexPathForCell(&cell);
            if (!ip || !editing_) return;
            hideDeleteConfirmation();
            // (From the row's place in the table: its cell may not have been laid out since the last move.)
            reordering_ = Reorder{*ip, rectForRowAtIndexPath(*ip).minY(), cell.self<TableViewCell>(), ip->row};
            // Brought forward so that it passes over its neighbours. The case then falls through,
            // so the distance the finger has already covered is applied at once.
            bringSubviewToFront(&cell);
            [[fallthrough]];
        }
        case GestureRecognizerState::Changed: {
            // Pan events from a cell other than the dragged one are ignored.
            if (!reordering_ || reordering_->cell.get() != &cell) return;
            // The row follows the finger, within its own section's rows.
            const auto& section = sections_[size_t(reordering_->from.section)];
            // Three 44-high rows from 22 end at 154, so a dragged row's top may lie between 22 and
            // 110. Started at 66 and moved by 100, it would reach 166 and stops at 110.
            const double top = section.rowY.front();
            const double bottom = section.rowY.back() + section.rowHeights.back() - cell.frame().height();
            // The translation is added to the start position, not to the current frame, since it
            // counts from the beginning of the drag. The inner max keeps the upper limit from
            // falling below the lower one, which std::clamp requires.
            const double y =
                std::clamp(reordering_->startY + pan.translationInView(this).y, top, std::max(top, bottom));
            Rect f = cell.frame();
            cell.setFrame(Rect::make(f.origin.x, y, f.width(), f.height()));
            makeRoomForReorder(reorderDestinationRow());
            return;
        }
        case GestureRecognizerState::Ended:
            if (reordering_ && reordering_->cell.get() == &cell) {
                endReorder(true);
                layoutIfNeeded();
            }
            return;
        default:
            // A pan that ends in another way, such as being cancelled, returns the row to its old
            // place.
            if (reordering_ && reordering_->cell.get() == &cell) endReorder(false);
            return;
    }
}

// The destination is the first row whose bottom lies below the dragged cell's middle, measured on
// the resting positions and not the shifted ones. With 44-high rows from 0, row 0 dragged to y =
// 50 has its middle at 72, above 88, so it lands on row 1.
int TableView::reorderDestinationRow() const {
    const auto& section = sections_[size_t(reordering_->from.section)];
    const double middle = reordering_->cell->frame().midY();
    for (size_t r = 0; r < section.rowHeights.size(); ++r)
        if (middle < section.rowY[r] + section.rowHeights[r]) return int(r);
    return int(section.rowHeights.size()) - 1;
}

// How far a row steps aside for the dragged one, by that row's height. Dragging row 1 to 3 moves
// rows 2 and 3 up; dragging row 3 to 1 moves rows 1 and 2 down. Other rows and other sections
// stay.
double TableView::reorderShift(IndexPath ip) const {
    if (!reordering_ || ip.section != reordering_->from.section || ip == reordering_->from) return 0;
    const int from = reordering_->from.row, to = reordering_->roomAt;
    const auto& section = sections_[size_t(ip.section)];
    if (size_t(from) >= section.rowHeights.size()) return 0;
    const double height = section.rowHeights[size_t(from)];
    if (to > from && ip.row > from && ip.row <= to) return -height;
    if (to < from && ip.row >= to && ip.row < from) return height;
    return 0;
}

void TableView::makeRoomForReorder(int row) {
    // Most finger movement stays over one destination, and returning here avoids starting the
    // animation again for it.
    if (!reordering_ || reordering_->roomAt == row) return;
    reordering_->roomAt = row;
    // The rows that the dragged row passed (or passed back) slide to their new places.
    const int s = reordering_->from.section;
    const auto& section = sections_[size_t(s)];
    const double width = bounds().width();
    View::animate(reorderSlideDuration, [&] {
        for (auto& [ip, cell] : visible_) {
            if (ip.section != s || ip == reordering_->from || size_t(ip.row) >= section.rowY.size()) continue;
            // Just the frames change; rowY keeps the resting positions, which
            // reorderDestinationRow still measures against.
            cell->setFrame(Rect::make(0, section.rowY[size_t(ip.row)] + reorderShift(ip), width,
                                      section.rowHeights[size_t(ip.row)]));
        }
    });
}

// Must be called with a drag in progress, as it reads reordering_ unchecked. `move` false puts the
// row back where it began.
void TableView::endReorder(bool move) {
    auto keep = self<TableView>();
    Reorder reorder = *reordering_;
    // Worked out before the reset below, because reorderDestinationRow reads the drag state.
    const int row = move ? reorderDestinationRow() : reorder.from.row;
    // With the drag state gone, the layout below drops the shifts and places the dragged cell like
    // any other.
    reordering_.reset();
    if (row != reorder.from.row) userMoveRow(reorder.from, IndexPath{reorder.from.section, row});
    // The dragged row slides into its place from where the finger left it; the others to theirs (back to
    // where they were when the drag went nowhere).
    View::animate(reorderSlideDuration, [&] {
        setNeedsLayout();
        layoutIfNeeded();
    });
}

// Deletes a row in one go, without the confirmation button, with the begin and end of editing
// reported around the commit.
void TableView::userDeleteRowAtIndexPath(IndexPath ip) {
    auto keep = self<TableView>();
    auto ds = dataSource();
    if (!ds || !ds->canEditRowAtIndexPath(*this, ip)) return;
    auto d = delegate();
    if (d && d->editingStyleForRowAtIndexPath(*this, ip) != TableViewCellEditingStyle::Delete) return;
    if (d) d->willBeginEditingRowAtIndexPath(*this, ip);
    ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, ip);
    if (auto dd = delegate()) dd->didEndEditingRowAtIndexPath(*this, ip);
}

// Moves one row in the data source and in the table's records. `from` must be an existing row; the
// delegate may redirect `to`, even into another section, so the checks are made on its answer.
void TableView::userMoveRow(IndexPath from, IndexPath to) {
    auto keep = self<TableView>();
    auto ds = dataSource();
    if (!ds || !editing_ || !ds->canMoveRowAtIndexPath(*this, from)) return;
    ensureGeometry();
    IndexPath target = to;
    if (auto d = delegate()) target = d->targetIndexPathForMoveFromRowAtIndexPath(*this, from, to);
    if (target == from) return;
    if (target.section < 0 || target.section >= int(sections_.size())) return;
    // The data source changes its model first, so what it is asked afterwards fits the new order.
    ds->moveRowAtIndexPath(*this, from, target);

    // The table's own model follows the move; the data source is not asked for counts again.
    auto& source = sections_[size_t(from.section)];
    double height = source.rowHeights[size_t(from.row)];
    // Removed before the insert, so the target index counts without the moved row: heights 40, 50,
    // 60 with row 0 moved to 2 become 50, 60, then 50, 60, 40.
    source.rowHeights.erase(source.rowHeights.begin() + from.row);
    auto& dest = sections_[size_t(target.section)];
    dest.rowHeights.insert(dest.rowHeights.begin() + std::min<size_t>(size_t(target.row), dest.rowHeights.size()),
                           height);
    // For the other rows a move is a deletion plus an insertion, so mapIndexPath can renumber
    // them: moving 0 to 2 turns rows 1 and 2 into 0 and 1. The moved row itself would map to none
    // and is handled apart.
    Update move;
    move.deletedRows.insert(from);
    move.insertedRows.insert(target);
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [ip, cell] : visible_) {
        if (ip == from) moved[target] = cell;
        else if (auto mapped = mapIndexPath(ip, move))
            moved[*mapped] = cell;
    }
    visible_ = std::move(moved);
    if (selected_) {
        if (*selected_ == from) selected_ = target;
        else
            selected_ = mapIndexPath(*selected_, move);
    }
    // The heights were carried over above, so positions alone need recomputing and the delegate is
    // not asked.
    recomputePositions();
    setNeedsLayout();
}

// MARK: updates

void TableView::reloadData() {
    // Dropped without endReorder, which would run an animated layout on rows about to be replaced.
    reordering_.reset();
    hideDeleteConfirmation();
    // All cells go back to their queues; the next layout fetches rows again and can reuse them.
    for (auto& [ip, cell] : visible_) enqueue(cell, ip);
    visible_.clear();
    dropHeadersAndFooters();
    // Changes announced so far no longer matter, as the counts are read afresh.
    pendingUpdate_ = {};
    invalidateGeometry();
}

// Calls nest. Each insert, delete or reload method wraps itself in a begin and end pair, so it
// applies at once on its own and waits for the outermost endUpdates inside a larger block.
void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    // Taken out before it is applied, so that changes announced from callbacks meanwhile go into a
    // new batch.
    Update update = std::move(pendingUpdate_);
    pendingUpdate_ = {};
    applyUpdate(update);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    beginUpdates();
    // Inserted rows are numbered as they will be after the whole update; deleted and reloaded rows
    // are numbered as they were before it. The order of calls in a block therefore makes no
    // difference.
    pendingUpdate_.insertedRows.insert(ips.begin(), ips.end());
    endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    beginUpdates();
    pendingUpdate_.deletedRows.insert(ips.begin(), ips.end());
    endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& ips, TableViewRowAnimation) {
    beginUpdates();
    pendingUpdate_.reloadedRows.insert(ips.begin(), ips.end());
    endUpdates();
}

void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation) {
    beginUpdates();
    pendingUpdate_.insertedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation) {
    beginUpdates();
    pendingUpdate_.deletedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation) {
    beginUpdates();
    pendingUpdate_.reloadedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

// Translates a path from before an update to after it, or to none if its row or section was
// deleted. With row 1 deleted and a row inserted at 0, old row 3 becomes 2 and then 3 again.
// Deletions are compared with the old number, insertions with the running one.
std::optional<IndexPath> TableView::mapIndexPath(IndexPath path, const Update& u) {
    if (u.deletedSections.count(path.section) || u.deletedRows.count(path)) return std::nullopt;
    int section = path.section;
    for (int d : u.deletedSections)
        if (d < path.section) --section;
    // Relies on ascending order: with sections 2 and 3 inserted, old section 2 is pushed to 3 by
    // the first and to 4 by the second.
    for (int i : u.insertedSections)
        if (i <= section) ++section;
    int row = path.row;
    for (auto& d : u.deletedRows)
        if (d.section == path.section && d.row < path.row) --row;
    // Inserted rows carry new section numbers, so they are matched against the mapped section,
    // while deletions above use the old one.
    for (auto& i : u.insertedRows)
        if (i.section == section && i.row <= row) ++row;
    return IndexPath{section, row};
}

// Checks the announced changes against the data source, then carries cells and selection over to
// the new numbering. The data source must hold the new data by now. A failed check raises before
// the cells and the selection are renumbered.
void TableView::applyUpdate(const Update& u) {
    auto keep = self<TableView>();
    // Rows come and go: a delete button shown and a row under the finger are put away first.
    hideDeleteConfirmation();
    if (reordering_) endReorder(false);
    auto ds = dataSource();
    // Without measured geometry there are no old counts to check against, so the table just
    // measures anew.
    if (!geometryValid_ || !ds) {
        invalidateGeometry();
        return;
    }
    // Check the data source's new counts against the old ones and the changes announced.
    int oldSections = int(sections_.size());
    int newSections = std::max(0, ds->numberOfSectionsInTableView(*this));
    // Three sections, one deleted and two inserted, must leave four.
    int expectedSections = oldSections - int(u.deletedSections.size()) + int(u.insertedSections.size());
    if (newSections != expectedSections)
        raise("InternalInconsistencyException", "Invalid update: invalid number of sections. The table had " +
                                                    std::to_string(oldSections) + " sections and now has " +
                                                    std::to_string(newSections) + ".");
    for (int old = 0; old < oldSections; ++old) {
        // A deleted section has no new counterpart, and a reloaded one may come back with any
        // number of rows.
        if (u.deletedSections.count(old) || u.reloadedSections.count(old)) continue;
        // Maps the section alone. Were the row changes passed too, deleting row 0 would make the
        // whole section seem to vanish and skip its check.
        auto mapped = mapIndexPath(IndexPath{old, 0}, Update{u.deletedSections, u.insertedSections, {}, {}, {}, {}});
        if (!mapped) continue;
        int oldRows = int(sections_[size_t(old)].rowHeights.size());
        int deleted = 0, inserted = 0;
        for (auto& d : u.deletedRows)
            if (d.section == old) ++deleted;
        for (auto& i : u.insertedRows)
            if (i.section == mapped->section) ++inserted;
        int newRows = std::max(0, ds->numberOfRowsInSection(*this, mapped->section));
        // Five rows with two deleted and one inserted must now be four; reloaded rows do not
        // change the count.
        if (newRows != oldRows - deleted + inserted)
            raise("InternalInconsistencyException", "Invalid update: invalid number of rows in section " +
                                                        std::to_string(mapped->section) + ". The section had " +
                                                        std::to_string(oldRows) + " rows, " + std::to_string(deleted) +
                                                        " were deleted and " + std::to_string(inserted) +
                                                        " inserted, but it now has " + std::to_string(newRows) + ".");
    }
    // Keep the cells of rows that stay; the others go back to their queues.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    for (auto& [ip, cell] : visible_) {
        bool reload = u.reloadedRows.count(ip) || u.reloadedSections.count(ip.section);
        // A reloaded row is treated like a vanished one: its cell is queued and the next layout
        // asks for it again.
        auto mapped = reload ? std::nullopt : mapIndexPath(ip, u);
        if (mapped) kept[*mapped] = cell;
        else
            enqueue(cell, ip);
    }
    visible_ = std::move(kept);
    // A deleted row takes the selection with it. A reloaded one stays selected, and placeRows
    // marks its new cell.
    if (selected_) selected_ = mapIndexPath(*selected_, u);
    // They are stored by section number, which the update may have shifted.
    dropHeadersAndFooters();
    invalidateGeometry();
}

// Drawn with the table, before the cells, as the platform does; in the content's coordinates (the bounds as
// shown at the origin).
void TableView::draw(GraphicsContext& context, Rect shown) {
    ScrollView::draw(context, shown);
    if (separatorStyle() == TableViewCellSeparatorStyle::None) return;
    context.saveGState();
    // Cell frames are in content coordinates: scrolled to 500, a line at 544 has to be drawn at
    // 44.
    context.translate(-shown.origin.x, -shown.origin.y);
    context.setFillColor(separatorColor().value_or(Color::white(0.78)));
    for (auto& cell : visibleCells()) {
        if (cell->isHidden()) continue;
        // Taken from the cell's frame and not from rowY, so a line follows its row during a
        // reorder.
        Rect f = cell->frame();
        double left = f.minX() + separatorInset().left;
        // The line lies just inside the cell's bottom edge. In a cell 320 wide with a left inset
        // of 15 and none on the right, it runs from 15 for 305.
        context.fillRect(Rect::make(left, f.maxY() - drawing::kHairline, f.maxX() - left - separatorInset().right,
                                    drawing::kHairline));
    }
    context.restoreGState();
}

}  // namespace platform
