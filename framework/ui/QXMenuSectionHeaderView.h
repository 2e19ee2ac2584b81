/*
 * Binds a single title label as an outlet; the label is null until it is connected.
 */
#pragma once
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A side-menu section's header: the section's title.
class QXMenuSectionHeaderView : public platform::View {
public:
    // The same file name as QXMenuHeaderView gives, so one interface file serves both views.
    static std::string defaultNibName() { return "QXMenu"; }

    explicit QXMenuSectionHeaderView(platform::Rect frame = {}) : platform::View(frame) {
        outlet("titleText", titleText_);
    }

    std::shared_ptr<platform::Label> titleText() const { return titleText_; }

private:
    std::shared_ptr<platform::Label> titleText_;
};
