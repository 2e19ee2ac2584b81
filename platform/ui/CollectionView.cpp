/*
 * Lays out a data source's items in lines and keeps cells just for those in view. Changes to the
 * data source, delegate, layout or bounds size mark the geometry stale and request a layout;
 * ensureGeometry then asks for counts and sizes again and rebuilds the frames. layoutSubviews
 * compares those frames with the bounds, sends departed cells to their reuse queues and asks the
 * data source for new ones, which normally calls back into the dequeue method. The selection is
 * kept as an index path apart from the cells, so it survives their recycling.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>

#include "platform/foundation/Exception.h"
#include "platform/ui/InterfaceFile.h"

namespace platform {

std::shared_ptr<CollectionView> CollectionView::create(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout) {
    return std::make_shared<CollectionView>(frame, std::move(layout));
}

// A null layout is replaced by a default one, here and in setCollectionViewLayout, because
// ensureGeometry dereferences layout_ without a check.
CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : CollectionViewFlowLayout::create()) {}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    // Held weakly: the caller has to keep the data source alive.
    dataSource_ = std::move(dataSource);
    reloadData();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    delegate_ = delegate;
    // The base class gets its own pointer to the same object, for the scrolling callbacks. The
    // geometry goes stale too, since the delegate may answer sizes, insets and spacings.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    invalidateGeometry();
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout) {
    layout_ = layout ? std::move(layout) : CollectionViewFlowLayout::create();
    invalidateGeometry();
}

void CollectionView::setBounds(Rect newBounds) {
    // Compared before the base call replaces the old bounds. Scrolling moves just the origin and
    // leaves the frames valid; a width going from 320 to 480 changes where lines break.
    bool resized = newBounds.size != bounds().size;
    ScrollView::setBounds(newBounds);
    if (resized) invalidateGeometry();
}

// MARK: cells

void CollectionView::registerCellClass(const std::string& reuseIdentifier, CellFactory factory) {
    // A second registration replaces the factory, but cells already queued under the identifier
    // stay there.
    registered_[reuseIdentifier] = std::move(factory);
}

void CollectionView::registerNib(const std::string& nibName, const std::string& bundle,
                                 const std::string& reuseIdentifier) {
    // The names are captured by value because the factory runs later, when a dequeue finds its
    // queue empty.
    registered_[reuseIdentifier] = [nibName, bundle]() -> std::shared_ptr<CollectionViewCell> {
        auto cell = InterfaceFile::loadFirst<CollectionViewCell>(nibName, nullptr, bundle);
        if (!cell) raise("InternalInconsistency", "the interface file " + nibName + " holds no collection cell");
        return cell;
    };
}

// Takes the most recently queued cell if there is one and consults the registration only when the
// queue is empty. The index path is not used.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& reuseIdentifier, IndexPath) {
    auto& queue = reuseQueues_[reuseIdentifier];
    if (!queue.empty()) {
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto found = registered_.find(reuseIdentifier);
    if (found == registered_.end())
        raise("InternalInconsistency", "no cell class or interface file registered for " + reuseIdentifier);
    auto cell = found->second();
    if (!cell) raise("InternalInconsistency", "the cell factory for " + reuseIdentifier + " made no cell");
    // The identifier is set after the factory has run, so it replaces one the factory gave.
    // enqueue later uses it to choose the queue.
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

size_t CollectionView::reuseQueueSize(const std::string& reuseIdentifier) const {
    // Looks up with find, as operator[] would add an empty queue and cannot be used in a const
    // method.
    auto it = reuseQueues_.find(reuseIdentifier);
    return it == reuseQueues_.end() ? 0 : it->second.size();
}

// The delegate hears of the cell after it has left the view tree and before it is queued, so a
// dequeue made in that callback cannot hand out this same cell. A cell without an identifier is
// not queued, and this view lets go of it.
void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell, IndexPath indexPath) {
    cell->removeFromSuperview();
    if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, indexPath);
    if (!cell->reuseIdentifier().empty()) reuseQueues_[cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(IndexPath indexPath) {
    auto ds = dataSource();
    // Without a data source the cell is null as well, so that case raises the same exception.
    auto cell = ds ? ds->cellForItemAtIndexPath(*this, indexPath) : nullptr;
    if (!cell) raise("InternalInconsistency", "the data source gave no cell for " + indexPath.description());
    return cell;
}

// MARK: geometry

void CollectionView::reloadData() {
    for (auto& [ip, cell] : visible_) enqueue(cell, ip);
    visible_.clear();
    invalidateGeometry();
}

void CollectionView::invalidateGeometry() {
    // Nothing is computed here; the next layout or geometry query does the work, so several
    // changes in a row cost one rebuild.
    geometryValid_ = false;
    setNeedsLayout();
}

// Rebuilds counts, frames and content size unless they are valid for the current bounds size.
// Callers run it before they read itemCounts_ or frames_.
void CollectionView::ensureGeometry() {
    if (geometryValid_ && geometrySize_ == bounds().size) return;
    // Holds the view alive while data source and delegate callbacks run.
    auto keep = self<CollectionView>();
    // Marked valid before the callbacks, so that one which queries the geometry returns at the
    // check above instead of recursing. It sees the items placed so far.
    geometryValid_ = true;
    geometrySize_ = bounds().size;
    itemCounts_.clear();
    frames_.clear();
    auto ds = dataSource();
    auto d = delegate();
    auto& layout = *layout_;
    bool horizontal = layout.scrollDirection() == CollectionViewScrollDirection::Horizontal;
    // Negative counts are taken as zero, and no data source means no sections.
    int sections = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
    // `along` runs in the scroll direction, `across` over the lines.
    double along = 0;
    double acrossExtent = horizontal ? bounds().height() : bounds().width();
    for (int s = 0; s < sections; ++s) {
        int items = std::max(0, ds->numberOfItemsInSection(*this, s));
        itemCounts_.push_back(items);
        // The delegate's answer wins; with no delegate, or an answer of none, the layout's own
        // value is used. Spacings and item sizes below follow the same rule.
        EdgeInsets inset =
            (d ? d->insetForSectionAtIndex(*this, layout, s) : std::nullopt).value_or(layout.sectionInset());
        double lineSpacing = (d ? d->minimumLineSpacingForSectionAtIndex(*this, layout, s) : std::nullopt)
                                 .value_or(layout.minimumLineSpacing());
        double itemSpacing = (d ? d->minimumInteritemSpacingForSectionAtIndex(*this, layout, s) : std::nullopt)
                                 .value_or(layout.minimumInteritemSpacing());
        // Insets are mapped to the two axes once, so that the placing below is the same for both
        // scroll directions.
        double leadAlong = horizontal ? inset.left : inset.top, trailAlong = horizontal ? inset.right : inset.bottom;
        double leadAcross = horizontal ? inset.top : inset.left, trailAcross = horizontal ? inset.bottom : inset.right;
        double available = acrossExtent - leadAcross - trailAcross;
        double lineStart = along + leadAlong, lineDepth = 0, across = 0;
        bool lineEmpty = true;
        for (int i = 0; i < items; ++i) {
            IndexPath ip{s, i};
            Size size = (d ? d->sizeForItemAtIndexPath(*this, layout, ip) : std::nullopt).value_or(layout.itemSize());
            double itemAlong = horizontal ? size.width : size.height;
            double itemAcross = horizontal ? size.height : size.width;
            // Starts a new line when the item no longer fits. With 50-wide items, spacing 10 and
            // 320 available, five items reach 290 and a sixth would need 290 + 10 + 50 = 350, so
            // it wraps. The 1e-9 keeps rounding from pushing out an item that fits exactly. An
            // empty line never wraps, so an item wider than the line still gets a place.
            if (!lineEmpty && across + itemSpacing + itemAcross > available + 1e-9) {
                lineStart += lineDepth + lineSpacing;
                lineDepth = 0;
                across = 0;
                lineEmpty = true;
            }
            // Spacing goes between items only, so the first of a line starts at the leading inset.
            if (!lineEmpty) across += itemSpacing;
            Rect frame = horizontal ? Rect::make(lineStart, leadAcross + across, size.width, size.height)
                                    : Rect::make(leadAcross + across, lineStart, size.width, size.height);
            frames_.push_back({ip, frame});
            across += itemAcross;
            // The deepest item sets how far the next line moves on.
            lineDepth = std::max(lineDepth, itemAlong);
            lineEmpty = false;
        }
        // Two 50-deep lines, spacing 10 and insets of 5 at both ends: the second line starts at
        // 65, and the section ends at 65 + 50 + 5 = 120. An empty section still takes up its two
        // insets, 10 here.
        along = (items > 0 ? lineStart + lineDepth : along + leadAlong) + trailAlong;
    }
    // Across the scroll direction the content is as large as the bounds, even if an item is wider.
    computedContentSize_ = horizontal ? Size{along, bounds().height()} : Size{bounds().width(), along};
    setContentSize(computedContentSize_);
}

int CollectionView::numberOfSections() {
    ensureGeometry();
    return int(itemCounts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
    ensureGeometry();
    // A section out of range counts as having no items.
    return section >= 0 && section < int(itemCounts_.size()) ? itemCounts_[size_t(section)] : 0;
}

std::optional<Rect> CollectionView::frameForItemAtIndexPath(IndexPath indexPath) {
    ensureGeometry();
    for (auto& item : frames_)
        if (item.indexPath == indexPath) return item.frame;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    ensureGeometry();
    // Where frames overlap, the item earlier in index-path order wins.
    for (auto& item : frames_)
        if (item.frame.contains(point)) return item.indexPath;
    return std::nullopt;
}

// MARK: what is shown

void CollectionView::layoutSubviews() {
    auto keep = self<CollectionView>();
    ensureGeometry();
    // The bounds origin is the scroll offset, so this rectangle and the item frames share content
    // coordinates.
    Rect visibleRect = bounds();
    auto inView = [&](const Rect& frame) {
        // The comparisons are strict: with a view from 0 to 100, an item starting at 100 gets no
        // cell. Items without width or height get none either.
        return frame.width() > 0 && frame.height() > 0 && frame.minX() < visibleRect.maxX() &&
               frame.maxX() > visibleRect.minX() && frame.minY() < visibleRect.maxY() &&
               frame.maxY() > visibleRect.minY();
    };
    // A copy of the frames, so the loops below do not depend on frames_ while callbacks run.
    std::map<IndexPath, Rect> wanted;
    for (auto& item : frames_)
        if (inView(item.frame)) wanted[item.indexPath] = item.frame;
    // Cells that left the view go back to their queues first, so that new items can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // Cell and path are copied because erase destroys the entry. It is erased before enqueue,
        // so the delegate no longer finds the item among the visible ones.
        auto cell = it->second;
        IndexPath ip = it->first;
        it = visible_.erase(it);
        enqueue(cell, ip);
    }
    for (auto& [ip, frame] : wanted) {
        auto found = visible_.find(ip);
        if (found != visible_.end()) {
            // A cell that stays may still have moved, as after a change of layout or delegate.
            found->second->setFrame(frame);
            continue;
        }
        auto cell = makeCell(ip);
        cell->setFrame(frame);
        // A recycled cell knows nothing of its new item, so its selection is set from selected_.
        cell->setSelected(selected_ == ip);
        // Recorded before the delegate is told, so that cellForItemAtIndexPath finds the cell from
        // within willDisplayCell.
        visible_[ip] = cell;
        addSubview(cell);
        if (auto d = delegate()) d->willDisplayCell(*this, *cell, ip);
    }
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (auto& [ip, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    for (auto& [ip, cell] : visible_) paths.push_back(ip);
    return paths;
}

// Looks only among shown cells and never creates one; null means the item is out of view or does
// not exist.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(IndexPath indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

void CollectionView::scrollToItemAtIndexPath(IndexPath indexPath, CollectionViewScrollPosition position,
                                             bool animated) {
    auto frame = frameForItemAtIndexPath(indexPath);
    if (!frame) raise("InvalidArgument", "no item at " + indexPath.description());
    Rect b = bounds();
    Point offset = b.origin;
    // The named positions change one axis and leave the other. Centring an item from 200 to 250 in
    // a view 100 wide gives 225 - 50 = 175.
    switch (position) {
        case CollectionViewScrollPosition::Left: offset.x = frame->minX(); break;
        case CollectionViewScrollPosition::CenteredHorizontally: offset.x = frame->midX() - b.width() / 2; break;
        case CollectionViewScrollPosition::Right: offset.x = frame->maxX() - b.width(); break;
        case CollectionViewScrollPosition::Top: offset.y = frame->minY(); break;
        case CollectionViewScrollPosition::CenteredVertically: offset.y = frame->midY() - b.height() / 2; break;
        case CollectionViewScrollPosition::Bottom: offset.y = frame->maxY() - b.height(); break;
        case CollectionViewScrollPosition::None:
            // Each axis is treated alone. An item before the view, or larger than it, aligns its
            // leading edge; one past the end aligns its trailing edge. With a view from 0 to 100
            // and an item from 120 to 170, the offset becomes 70. An item already inside leaves it
            // as it is.
            if (frame->minX() < b.minX() || frame->width() > b.width()) offset.x = frame->minX();
            else if (frame->maxX() > b.maxX())
                offset.x = frame->maxX() - b.width();
            if (frame->minY() < b.minY() || frame->height() > b.height()) offset.y = frame->minY();
            else if (frame->maxY() > b.maxY())
                offset.y = frame->maxY() - b.height();
            break;
    }
    Point min = minimumContentOffset(), max = maximumContentOffset();
    // The limits win over the position: with a maximum of 400, an item at 450 asked to the top
    // stops at 400.
    offset.x = std::clamp(offset.x, min.x, max.x);
    offset.y = std::clamp(offset.y, min.y, max.y);
    setContentOffset(offset, animated);
    layoutIfNeeded();
}

// MARK: selection

void CollectionView::selectItemAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                                           CollectionViewScrollPosition position) {
    // At most one item is selected, so the old one's cell is cleared first if it is shown. This
    // method tells the delegate nothing; userSelectItemAtIndexPath does that.
    if (selected_ && selected_ != indexPath)
        if (auto cell = cellForItemAtIndexPath(*selected_)) cell->setSelected(false);
    selected_ = indexPath;
    if (!indexPath) return;
    if (auto cell = cellForItemAtIndexPath(*indexPath)) cell->setSelected(true);
    if (position != CollectionViewScrollPosition::None) scrollToItemAtIndexPath(*indexPath, position, animated);
}

void CollectionView::deselectItemAtIndexPath(IndexPath indexPath, bool) {
    // A path other than the selected one, or no selection at all, changes nothing.
    if (selected_ != indexPath) return;
    selected_.reset();
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

void CollectionView::userSelectItemAtIndexPath(IndexPath indexPath) {
    auto keep = self<CollectionView>();
    auto d = delegate();
    // A refusal comes before any change, so the old selection stays.
    if (d && !d->shouldSelectItemAtIndexPath(*this, indexPath)) return;
    if (selected_ && *selected_ != indexPath) {
        // Copied, because deselecting resets selected_ and the delegate still needs the old path.
        // Tapping the selected item again skips this block but still sends didSelect.
        IndexPath old = *selected_;
        deselectItemAtIndexPath(old, false);
        if (d) d->didDeselectItemAtIndexPath(*this, old);
    }
    selectItemAtIndexPath(indexPath, false, CollectionViewScrollPosition::None);
    if (d) d->didSelectItemAtIndexPath(*this, indexPath);
}

void CollectionView::touchesEnded(const Touches& touches, const Event* event) {
    if (touches.empty() || isDragging()) return ScrollView::touchesEnded(touches, event);
    // A touch that ends without a drag is a tap; one that lands between items selects nothing.
    if (auto ip = indexPathForItemAtPoint(touches.front().locationInView(this))) userSelectItemAtIndexPath(*ip);
}

}  // namespace platform
