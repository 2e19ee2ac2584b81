#pragma once
#include <memory>
#include <string>

#include "platform/foundation/Object.h"

// A host-application entry of the side menu: the screen class a tap creates, its title (shown as it stands)
// and an image of the application's own resources.
class QXCustomMenuItem : public platform::Object {
public:
    static std::shared_ptr<QXCustomMenuItem> create(std::string controllerClassName, std::string title,
                                                    std::string imageName) {
        auto item = std::shared_ptr<QXCustomMenuItem>(new QXCustomMenuItem);
        item->controllerClassName_ = std::move(controllerClassName);
        item->title_ = std::move(title);
        item->imageName_ = std::move(imageName);
        return item;
    }
    const std::string& controllerClassName() const { return controllerClassName_; }
    void setControllerClassName(std::string name) { controllerClassName_ = std::move(name); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }

private:
    QXCustomMenuItem() = default;
    std::string controllerClassName_;
    std::string title_;
    std::string imageName_;
};
