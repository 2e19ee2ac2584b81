/*
 * Keeps the extra separators in a side table keyed by the row's address, so the row class itself
 * needs no field for them: the setter stores or erases an entry, the getter looks it up.
 */
#include "app/screenbase/SeparatorView.h"

#include <map>

#include "platform/foundation/SharedInstance.h"

namespace {

// Row -> its separator; rows are held weakly and entries of released rows are dropped on the next change.
struct Attachments {
    std::map<const platform::TableViewCell*,
             std::pair<std::weak_ptr<platform::TableViewCell>, std::shared_ptr<platform::View>>>
        byRow;
    void prune() {
        for (auto it = byRow.begin(); it != byRow.end();)
            it = it->second.first.expired() ? byRow.erase(it) : std::next(it);
    }
};

std::shared_ptr<Attachments> attachments() {
    static platform::SharedInstance<Attachments> instance;
    return instance.get([] { return std::make_shared<Attachments>(); });
}

}  // namespace

std::shared_ptr<platform::View> SeparatorView::additianalSeparatorView(const platform::TableViewCell& cell) {
    auto& map = attachments()->byRow;
    auto found = map.find(&cell);
    // A key is only an address, so a new row can land on that of a released one; the expired check
    // keeps it from showing the old row's separator.
    if (found == map.end() || found->second.first.expired()) return nullptr;
    return found->second.second;
}

void SeparatorView::setAdditianalSeparatorView(const std::shared_ptr<platform::TableViewCell>& cell,
                                               std::shared_ptr<platform::View> view) {
    if (!cell) return;
    auto state = attachments();
    // Until this runs, the map still holds the separators of released rows.
    state->prune();
    if (view) state->byRow[cell.get()] = {cell, std::move(view)};
    else
        state->byRow.erase(cell.get());
}
