#include "platform/ui/PickerView.h"

#include <algorithm>

namespace platform {

std::shared_ptr<PickerView> PickerView::create(Rect frame) { return std::make_shared<PickerView>(frame); }

PickerView::PickerView(Rect frame) : View(frame) {}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadAllComponents();
}

void PickerView::reloadAllComponents() { countsValid_ = false; }

void PickerView::reloadComponent(int) { countsValid_ = false; }

void PickerView::ensureCounts() {
    if (countsValid_) return;
    countsValid_ = true;
    auto ds = dataSource();
    int components = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    rowCounts_.assign(size_t(components), 0);
    selected_.resize(size_t(components), 0);
    for (int c = 0; c < components; ++c) {
        rowCounts_[size_t(c)] = std::max(0, ds->numberOfRowsInComponent(*this, c));
        int& row = selected_[size_t(c)];
        row = rowCounts_[size_t(c)] == 0 ? 0 : std::clamp(row, 0, rowCounts_[size_t(c)] - 1);
    }
}

int PickerView::numberOfComponents() {
    ensureCounts();
    return int(rowCounts_.size());
}

int PickerView::numberOfRowsInComponent(int component) {
    ensureCounts();
    return component >= 0 && component < int(rowCounts_.size()) ? rowCounts_[size_t(component)] : 0;
}

int PickerView::selectedRowInComponent(int component) {
    if (numberOfRowsInComponent(component) == 0) return -1;
    return selected_[size_t(component)];
}

void PickerView::selectRow(int row, int component, bool) {
    int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    selected_[size_t(component)] = std::clamp(row, 0, rows - 1);
}

void PickerView::userSelectRow(int row, int component) {
    auto keep = self<PickerView>();
    if (numberOfRowsInComponent(component) == 0) return;
    selectRow(row, component, true);
    if (auto d = delegate()) d->didSelectRow(*this, selected_[size_t(component)], component);
}

std::string PickerView::displayedText() const {
    auto d = delegate();
    if (!d || !countsValid_) return "";
    std::string text;
    auto& me = const_cast<PickerView&>(*this);
    for (size_t c = 0; c < rowCounts_.size(); ++c) {
        if (rowCounts_[c] == 0) continue;
        if (!text.empty()) text += ", ";
        text += d->titleForRow(me, selected_[c], int(c));
    }
    return text;
}

}  // namespace platform
