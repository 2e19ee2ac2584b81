#include "framework/ui/QXReload.h"

#include <map>

using platform::View;

namespace {
// A fade that starts while another runs on the same table reads alpha 0 (the running fade's target); it must
// still end at the alpha the table had before the first fade, or the table stays invisible.
struct Fade {
    double restingAlpha = 1;
    int running = 0;
};
std::map<const platform::TableView*, Fade>& fades() {
    static std::map<const platform::TableView*, Fade> running;
    return running;
}
}  // namespace

void QXReload::reloadDataWithViewFade(const std::shared_ptr<platform::TableView>& tableView) {
    if (!tableView) return;
    const platform::TableView* key = tableView.get();
    auto& fade = fades()[key];
    if (fade.running++ == 0) fade.restingAlpha = tableView->alpha();
    const unsigned options = platform::AnimationOptionCurveEaseIn | platform::AnimationOptionBeginFromCurrentState;
    std::weak_ptr<platform::TableView> weakTable = tableView;
    View::transition(
        tableView, kFadeDuration, options,
        [weakTable] {
            if (auto table = weakTable.lock()) table->setAlpha(0);
        },
        [weakTable, key, options](bool) {
            auto found = fades().find(key);
            if (found == fades().end()) return;
            const double alpha = found->second.restingAlpha;
            if (--found->second.running == 0) fades().erase(found);
            auto table = weakTable.lock();
            if (!table) return;
            table->reloadData();
            View::transition(table, kFadeDuration, options, [weakTable, alpha] {
                if (auto t = weakTable.lock()) t->setAlpha(alpha);
            });
        });
}

void QXReload::reloadDataWithViewAnimationTransition(const std::shared_ptr<platform::TableView>& tableView,
                                                     unsigned options) {
    if (!tableView) return;
    std::weak_ptr<platform::TableView> weakTable = tableView;
    View::transition(tableView, kTransitionDuration, options, [weakTable] {
        if (auto table = weakTable.lock()) table->reloadData();
    });
}
