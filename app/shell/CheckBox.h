#pragma once
#include <functional>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

// The save-password box: a button whose image shows "Check_Box_ticked" or "Check_Box_not_ticked". A touch that
// begins on it toggles it and tells the event object.
class CheckBox : public platform::Button {
public:
    static constexpr const char* kTickedImage = "Check_Box_ticked";
    static constexpr const char* kUntickedImage = "Check_Box_not_ticked";
    using ToggleOperation = std::function<void()>;

    static std::shared_ptr<CheckBox> create(platform::Rect frame = {}) { return std::make_shared<CheckBox>(frame); }
    explicit CheckBox(platform::Rect frame = {}) : platform::Button(frame) {}

    bool check() const { return check_; }
    void setCheck(bool check);
    void toggle();

    // The object told of each toggle (held weakly) and its operation.
    std::shared_ptr<void> eventObject() const { return eventObject_.lock(); }
    void setEventObject(std::weak_ptr<void> object) { eventObject_ = std::move(object); }
    void setOnToggleSelector(ToggleOperation operation) { onToggleSelector_ = std::move(operation); }
    std::shared_ptr<platform::Image> yesImage() const { return yesImage_; }
    void setYesImage(std::shared_ptr<platform::Image> image) { yesImage_ = std::move(image); }
    std::shared_ptr<platform::Image> noImage() const { return noImage_; }
    void setNoImage(std::shared_ptr<platform::Image> image) { noImage_ = std::move(image); }

    void touchesBegan(const platform::Touches& touches, const platform::Event* event) override;

private:
    bool check_ = false;
    std::shared_ptr<platform::Image> yesImage_, noImage_;
    std::weak_ptr<void> eventObject_;
    ToggleOperation onToggleSelector_;
};
