#pragma once
#include <memory>

#include "platform/ui/TableView.h"

// The table-view hook that the overview and account screens pass their tables through: it answers the
// table it is given, unchanged.
class Replacement {
public:
    static std::shared_ptr<platform::TableView> checkAndReplaceTableViewWithCorrectStyle(
        std::shared_ptr<platform::TableView> tableView) {
        return tableView;
    }
};
