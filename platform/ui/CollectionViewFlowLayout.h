#pragma once
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform {

enum class CollectionViewScrollDirection { Vertical, Horizontal };

// The flow layout's settings: items placed one after the other along a line across the scroll direction
// (rows when scrolling vertically, columns when scrolling horizontally), lines following each other along
// it. The collection view's flow delegate may answer per item or per section instead.
class CollectionViewFlowLayout : public Object {
public:
    static std::shared_ptr<CollectionViewFlowLayout> create() {
        return std::shared_ptr<CollectionViewFlowLayout>(new CollectionViewFlowLayout());
    }

    CollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(CollectionViewScrollDirection direction) { scrollDirection_ = direction; }
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size) { itemSize_ = size; }
    // Between lines (along the scroll direction) and between items of one line.
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing) { minimumLineSpacing_ = spacing; }
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing) { minimumInteritemSpacing_ = spacing; }
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(EdgeInsets insets) { sectionInset_ = insets; }

private:
    CollectionViewFlowLayout() = default;

    CollectionViewScrollDirection scrollDirection_ = CollectionViewScrollDirection::Vertical;
    Size itemSize_{50, 50};
    double minimumLineSpacing_ = 10;
    double minimumInteritemSpacing_ = 10;
    EdgeInsets sectionInset_;
};

}  // namespace platform
