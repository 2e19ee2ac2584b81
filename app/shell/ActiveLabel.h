#pragma once
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

// A field caption: a touch that ends on it starts editing its text field.
class ActiveLabel : public platform::Label {
public:
    static std::shared_ptr<ActiveLabel> create(platform::Rect frame = {}) {
        return std::make_shared<ActiveLabel>(frame);
    }
    explicit ActiveLabel(platform::Rect frame = {}) : platform::Label(frame) {
        setUserInteractionEnabled(true);
        outlet("textField", textField_);
    }

    std::shared_ptr<platform::TextField> textField() const { return textField_.lock(); }
    void setTextField(std::weak_ptr<platform::TextField> field) { textField_ = std::move(field); }

    void touchesEnded(const platform::Touches& touches, const platform::Event* event) override {
        platform::Label::touchesEnded(touches, event);
        if (auto field = textField()) field->becomeFirstResponder();
    }

private:
    std::weak_ptr<platform::TextField> textField_;  // a sibling in the same form
};
