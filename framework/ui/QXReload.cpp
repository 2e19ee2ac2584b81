#include "framework/ui/QXReload.h"

using platform::View;

void QXReload::reloadDataWithViewFade(const std::shared_ptr<platform::TableView>& tableView) {
    if (!tableView) return;
    const double alpha = tableView->alpha();
    const unsigned options = platform::AnimationOptionCurveEaseIn | platform::AnimationOptionBeginFromCurrentState;
    std::weak_ptr<platform::TableView> weakTable = tableView;
    View::transition(tableView, kFadeDuration, options, [weakTable] {
        if (auto table = weakTable.lock()) table->setAlpha(0);
    }, [weakTable, alpha, options](bool) {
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
