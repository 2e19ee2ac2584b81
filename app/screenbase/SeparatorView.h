#pragma once
#include <memory>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// An optional extra separator view attached to a table row (nil until set). The attachment lives as long
// as the row does.
class SeparatorView {
public:
    static std::shared_ptr<platform::View> additianalSeparatorView(const platform::TableViewCell& cell);
    static void setAdditianalSeparatorView(const std::shared_ptr<platform::TableViewCell>& cell,
                                           std::shared_ptr<platform::View> view);
};
