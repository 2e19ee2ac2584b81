/*
 * Builds the view tree of a one-table screen in code and connects it to the outlets of the file's
 * owner.
 */
#include "app/screenbase/TableScreenInterface.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TableView.h"

void buildTableScreenInterface(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    connectTitleImage(file);
    file.addTopLevel(root);
}

void connectTitleImage(platform::InterfaceBuilder& file) {
    // The image starts hidden with an empty frame and is not added to the root here; it is only
    // reachable through the outlet.
    auto image = file.make<platform::ImageView>(platform::Rect{});
    image->setImage(platform::Image::named("title_logo"));
    image->setHidden(true);
    file.connect("titleImage", image);
}
