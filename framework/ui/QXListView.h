#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/TableView.h"

// A one-section list of prepared rows, each with a target, an action and an argument: the support hub and
// the phone-support list stand on it. It is loaded from the framework interface file "QXListView" and is
// its own table's data source and delegate. The list holds its cells, so a prepared cell is shown as it
// is, without reuse, and persists across reloads.
class QXListView : public platform::View, public platform::TableViewDataSource, public platform::TableViewDelegate {
public:
    using Action = std::function<void(const std::shared_ptr<platform::Object>& argument)>;

    // One row: the cell, the object to notify (held weakly, may be none), the action and its argument.
    struct Item {
        std::shared_ptr<platform::TableViewCell> cell;
        std::weak_ptr<void> target;
        Action action;
        std::shared_ptr<platform::Object> argument;
    };

    // The list of the interface file with `frame`; none when the file holds no list.
    static std::shared_ptr<QXListView> create(platform::Rect frame);
    // For the interface file's builder only.
    QXListView();

    // A list found as a placeholder in another interface file (one without subviews) is replaced by a list
    // from "QXListView" that takes over its frame, resizing mask and alpha; a list with subviews stays.
    std::shared_ptr<QXListView> awakeAfterUsingCoder();

    void addItemCell(std::shared_ptr<platform::TableViewCell> cell, std::weak_ptr<void> target, Action action,
                     std::shared_ptr<platform::Object> object);
    // Empties the rows; the table shows the old ones until the next refresh.
    void clearList();
    void refreshList() { refreshListAnimated(false); }
    void refreshListAnimated(bool animated);

    std::shared_ptr<platform::ScrollView> listContainer() const { return tableView_; }
    std::shared_ptr<platform::View> headerView() const;
    void setHeaderView(std::shared_ptr<platform::View> view);
    std::shared_ptr<platform::View> footerView() const;
    void setFooterView(std::shared_ptr<platform::View> view);

    const std::vector<Item>& items() const { return items_; }
    void setItems(std::vector<Item> items) { items_ = std::move(items); }
    // The item at `index`; none for a negative or past-the-end index.
    const Item* itemAtIndex(long index) const;
    std::shared_ptr<platform::TableView> tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<platform::TableView> tableView);

    // Table roles.
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    double heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override;
    void didSelectRowAtIndexPath(platform::TableView&, platform::IndexPath) override;

    void awakeFromNib() override;

private:
    void adoptTable();

    std::shared_ptr<platform::TableView> tableView_;
    std::vector<Item> items_;
};
