#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

// An item of a collection view: a content view that fills the cell, a background view, selection and
// highlight state, and the reuse identifier it was registered under.
class CollectionViewCell : public View {
public:
    static std::shared_ptr<CollectionViewCell> create(Rect frame = {});
    explicit CollectionViewCell(Rect frame = {});

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

    std::shared_ptr<View> contentView() const { return contentView_; }
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    // Called before the cell comes back out of the reuse queue.
    virtual void prepareForReuse();

    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform
