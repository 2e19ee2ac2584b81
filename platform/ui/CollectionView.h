#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class CollectionView;

// Collection data source: item counts and cells are required.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&, IndexPath indexPath) = 0;
};

// Collection delegate, with the flow layout's per-item and per-section answers; every operation is optional.
// The layout answers use the flow layout's own values when they answer none.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, IndexPath) {}
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, IndexPath) {}

    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewFlowLayout&, IndexPath) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, CollectionViewFlowLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewFlowLayout&,
                                                                           int) {
        return std::nullopt;
    }
};

enum class CollectionViewScrollPosition { None, Left, CenteredHorizontally, Right, Top, CenteredVertically, Bottom };

// A scrolling grid of items laid out by a flow layout. Like the table view it asks its data source lazily, at
// layout: counts and sizes when its geometry is needed, then cells only for the items in view. Cells leaving
// the view go to a reuse queue per identifier and come back from dequeueReusableCellWithReuseIdentifier.
// Dequeuing an identifier that was never registered raises an Exception, as on the platform.
class CollectionView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    static std::shared_ptr<CollectionView> create(Rect frame = {},
                                                  std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);
    explicit CollectionView(Rect frame = {}, std::shared_ptr<CollectionViewFlowLayout> layout = nullptr);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewFlowLayout> collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewFlowLayout> layout);

    // Cells.
    void registerCellClass(const std::string& reuseIdentifier, CellFactory factory);
    void registerNib(const std::string& nibName, const std::string& bundle, const std::string& reuseIdentifier);
    std::shared_ptr<CollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& reuseIdentifier,
                                                                               IndexPath indexPath);
    size_t reuseQueueSize(const std::string& reuseIdentifier) const;

    // Data and geometry.
    void reloadData();
    int numberOfSections();
    int numberOfItemsInSection(int section);
    // The item's frame in content coordinates; none for an item that does not exist.
    std::optional<Rect> frameForItemAtIndexPath(IndexPath indexPath);
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);

    // What is shown.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(IndexPath indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    // Scrolls so that the item stands at `position` (None: the least move that shows it), within the content.
    void scrollToItemAtIndexPath(IndexPath indexPath, CollectionViewScrollPosition position, bool animated);

    // Selection.
    std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
    void selectItemAtIndexPath(std::optional<IndexPath> indexPath, bool animated,
                               CollectionViewScrollPosition position);
    void deselectItemAtIndexPath(IndexPath indexPath, bool animated);
    // A user's tap on an item: shouldSelect, the old item deselected, didSelect.
    void userSelectItemAtIndexPath(IndexPath indexPath);

    void layoutSubviews() override;
    void setBounds(Rect bounds) override;
    void touchesEnded(const Touches& touches, const Event* event) override;

private:
    struct ItemFrame {
        IndexPath indexPath;
        Rect frame;
    };

    void ensureGeometry();
    void invalidateGeometry();
    std::shared_ptr<CollectionViewCell> makeCell(IndexPath indexPath);
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell, IndexPath indexPath);

    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::shared_ptr<CollectionViewFlowLayout> layout_;

    bool geometryValid_ = false;
    Size geometrySize_;  // the bounds size the geometry was made for
    std::vector<int> itemCounts_;
    std::vector<ItemFrame> frames_;  // every item, in index-path order
    Size computedContentSize_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reuseQueues_;
    std::map<std::string, CellFactory> registered_;
    std::optional<IndexPath> selected_;
};

}  // namespace platform
