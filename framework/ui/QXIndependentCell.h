#pragma once
#include <functional>
#include <memory>

#include "platform/ui/TableViewCell.h"

// A table row that works outside any table view: a tappable row with a target and an action (the
// app-feedback form). Neither the target nor the object is retained; the screen that owns the cell is its
// target. The action fires whenever a touch that began on the cell ends, wherever it ends.
class QXIndependentCell : public platform::TableViewCell {
public:
    using Action = std::function<void(const std::shared_ptr<platform::Object>& object)>;

    static std::shared_ptr<QXIndependentCell> create(
        platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        const std::string& reuseIdentifier = "");
    explicit QXIndependentCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                               std::string reuseIdentifier = "");

    void setTapAction(Action action, std::weak_ptr<void> target, std::weak_ptr<platform::Object> object);

    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    std::shared_ptr<void> target() const { return target_.lock(); }
    void setTarget(std::weak_ptr<void> target) { target_ = std::move(target); }
    std::shared_ptr<platform::Object> object() const { return object_.lock(); }
    void setObject(std::weak_ptr<platform::Object> object) { object_ = std::move(object); }

    void touchesBegan(const platform::Touches& touches, const platform::Event* event) override;
    void touchesEnded(const platform::Touches& touches, const platform::Event* event) override;
    void touchesCancelled(const platform::Touches& touches, const platform::Event* event) override;

private:
    Action action_;
    std::weak_ptr<void> target_;
    std::weak_ptr<platform::Object> object_;
};
