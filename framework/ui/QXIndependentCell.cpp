/*
 * Turns raw touches on a lone row into a tap: a touch that begins selects the row, one that ends
 * runs the action and deselects it, and a cancelled one deselects it without running anything.
 */
#include "framework/ui/QXIndependentCell.h"

std::shared_ptr<QXIndependentCell> QXIndependentCell::create(platform::TableViewCellStyle style,
                                                             const std::string& reuseIdentifier) {
    return std::make_shared<QXIndependentCell>(style, reuseIdentifier);
}

QXIndependentCell::QXIndependentCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

void QXIndependentCell::setTapAction(Action action, std::weak_ptr<void> target,
                                     std::weak_ptr<platform::Object> object) {
    action_ = std::move(action);
    target_ = std::move(target);
    object_ = std::move(object);
}

void QXIndependentCell::touchesBegan(const platform::Touches& touches, const platform::Event* event) {
    TableViewCell::touchesBegan(touches, event);
    setSelected(true, false);
}

void QXIndependentCell::touchesEnded(const platform::Touches& touches, const platform::Event* event) {
    TableViewCell::touchesEnded(touches, event);
    auto keep = self<QXIndependentCell>();  // the action may let the cell go
    // A target that is gone, or was not set, silences the action. The locked pointer keeps the
    // target alive until the action returns.
    if (auto target = target_.lock(); target && action_) {
        // Runs a copy, so an action that sets a new one on this cell does not destroy the function
        // while it is running.
        Action action = action_;
        // The object may be null here, when none was set or it has gone.
        action(object_.lock());
    }
    setSelected(false, false);
}

void QXIndependentCell::touchesCancelled(const platform::Touches& touches, const platform::Event* event) {
    TableViewCell::touchesCancelled(touches, event);
    setSelected(false, false);
}
