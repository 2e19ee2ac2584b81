/*
 * Gives the resting and the editing text the same inset rect, so the text does not jump when
 * editing begins.
 */
#pragma once
#include <memory>

#include "platform/ui/TextField.h"

// A text field whose text sits 10 points inside its bounds on every side.
class CustomTextField : public platform::TextField {
public:
    static constexpr double kInset = 10;
    static std::shared_ptr<CustomTextField> create(platform::Rect frame = {}) {
        return std::make_shared<CustomTextField>(frame);
    }
    explicit CustomTextField(platform::Rect frame = {}) : platform::TextField(frame) {}

    platform::Rect textRectForBounds(platform::Rect bounds) const override { return inset(bounds); }
    platform::Rect editingRectForBounds(platform::Rect bounds) const override { return inset(bounds); }

private:
    // Bounds of 200x40 at the origin give a 180x20 rect at (10, 10). Bounds need more than 20
    // points each way to leave room for text.
    static platform::Rect inset(platform::Rect bounds) {
        return platform::Rect::make(bounds.origin.x + kInset, bounds.origin.y + kInset, bounds.width() - 2 * kInset,
                                    bounds.height() - 2 * kInset);
    }
};
