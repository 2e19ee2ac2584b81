/*
 * Keeps an ordered vector of prepared rows and answers its table's questions from it. The
 * interface file is registered when the program's static objects are built, and create loads a
 * list from it. Once a table arrives, from the file or through setTableView, adoptTable makes the
 * list its data source and delegate. Rows are added first and shown by a refresh; the table then
 * asks for count, height and cell, and a tap runs the row's action. Each lookup by row goes
 * through itemAtIndex, because the table's idea of the rows can lag behind the vector.
 */
#include "framework/ui/QXListView.h"

#include "framework/core/QuarvoBundle.h"
#include "framework/ui/QXInterfaceFiles.h"
#include "framework/ui/QXReload.h"
#include "framework/ui/UIView_QXLoading.h"
#include "platform/ui/InterfaceFile.h"

using platform::IndexPath;
using platform::TableView;
using platform::TableViewCell;

const platform::InterfaceFileRegistration qxListViewInterfaceFile(QuarvoBundle::kBundleName, "QXListView",
                                                                  QXInterfaceFiles::buildListView);

// tableView_ stays null until the outlet or setTableView fills it, so the methods that use the
// table check it first.
QXListView::QXListView() { outlet("tableView", tableView_); }

std::shared_ptr<QXListView> QXListView::create(platform::Rect frame) {
    auto list = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListView>(nullptr);
    if (!list) return nullptr;
    list->setFrame(frame);
    if (list->tableView_) list->tableView_->setSeparatorInset({});
    return list;
}

std::shared_ptr<QXListView> QXListView::awakeAfterUsingCoder() {
    if (!subviews().empty()) return self<QXListView>();
    auto list = UIView_QXLoading::loadFromDefaultNibWithOwner<QXListView>(nullptr);
    // If the file yields no list, the placeholder itself is returned, so the caller still gets a
    // view.
    if (!list) return self<QXListView>();
    list->setFrame(frame());
    list->setAutoresizingMask(autoresizingMask());
    list->setAlpha(alpha());
    if (list->tableView_) list->tableView_->setSeparatorInset({});
    return list;
}

void QXListView::awakeFromNib() { adoptTable(); }

void QXListView::setTableView(std::shared_ptr<TableView> tableView) {
    tableView_ = std::move(tableView);
    adoptTable();
}

void QXListView::adoptTable() {
    if (!tableView_) return;
    auto me = self<QXListView>();
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(me));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(me));
}

void QXListView::addItemCell(std::shared_ptr<TableViewCell> cell, std::weak_ptr<void> target, Action action,
                             std::shared_ptr<platform::Object> object) {
    // No separator lines below the last row.
    if (tableView_ && !tableView_->tableFooterView()) {
        // Added only while the table has no footer, so one given earlier through setFooterView
        // stays.
        auto footer = platform::View::create();
        footer->setBackgroundColor(platform::Color::clear());
        tableView_->setTableFooterView(footer);
    }
    items_.push_back({std::move(cell), std::move(target), std::move(action), std::move(object)});
}

void QXListView::clearList() { items_.clear(); }

void QXListView::refreshListAnimated(bool animated) {
    if (!tableView_) return;
    if (animated) QXReload::reloadDataWithViewFade(tableView_);
    else
        tableView_->reloadData();
}

std::shared_ptr<platform::View> QXListView::headerView() const {
    return tableView_ ? tableView_->tableHeaderView() : nullptr;
}
void QXListView::setHeaderView(std::shared_ptr<platform::View> view) {
    if (tableView_) tableView_->setTableHeaderView(std::move(view));
}
std::shared_ptr<platform::View> QXListView::footerView() const {
    return tableView_ ? tableView_->tableFooterView() : nullptr;
}
void QXListView::setFooterView(std::shared_ptr<platform::View> view) {
    if (tableView_) tableView_->setTableFooterView(std::move(view));
}

const QXListView::Item* QXListView::itemAtIndex(long index) const {
    // With three items, 0 to 2 give a row while -1 and 3 give null. The pointer leads into items_,
    // so it holds only until the vector changes.
    if (index < 0 || index >= static_cast<long>(items_.size())) return nullptr;
    return &items_[static_cast<size_t>(index)];
}

int QXListView::numberOfRowsInSection(TableView&, int) { return static_cast<int>(items_.size()); }

std::shared_ptr<TableViewCell> QXListView::cellForRowAtIndexPath(TableView&, IndexPath indexPath) {
    const Item* item = itemAtIndex(indexPath.row);
    if (item && item->cell) return item->cell;
    // A row the table still counts after clearList: an empty row until the next reload.
    return TableViewCell::create();
}

double QXListView::heightForRowAtIndexPath(TableView&, IndexPath indexPath) {
    const Item* item = itemAtIndex(indexPath.row);
    if (!item || !item->cell) return 0;
    // The row is as tall as the cell's own frame, so a cell needs its height before the table
    // asks; a negative height counts as 0.
    return std::max(0.0, item->cell->frame().height());
}

void QXListView::didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const Item* item = itemAtIndex(indexPath.row);
    if (!item || !item->action) return;
    // The action runs only while its target lives: a row added without a target locks to null and
    // does nothing beyond losing its highlight. The locked pointer keeps the target alive during
    // the call.
    auto target = item->target.lock();
    if (!target) return;
    auto keep = self<QXListView>();  // the action may drop the list
    Action action = item->action;
    action(item->argument);
}
