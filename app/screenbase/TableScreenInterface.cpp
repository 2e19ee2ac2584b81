#include "app/screenbase/TableScreenInterface.h"

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/TableView.h"

void buildTableScreenInterface(platform::InterfaceBuilder& file) {
    using platform::Rect;
    auto root = file.make<platform::View>(Rect::make(0, 0, 320, 504));
    auto table = file.make<platform::TableView>(Rect::make(0, 0, 320, 504));
    root->addSubview(table);
    file.connect("view", root);
    file.connect("tableView", table);
    file.addTopLevel(root);
}
