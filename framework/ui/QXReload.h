#pragma once
#include <memory>

#include "platform/ui/TableView.h"

// Reloading a table with a short fade or with a view transition.
class QXReload {
public:
    static constexpr double kFadeDuration = 0.125;
    static constexpr double kTransitionDuration = 0.5;

    // Fades the table out (0.125 s, ease-in, from the current state), reloads it, and fades it back in to
    // the alpha it had before.
    static void reloadDataWithViewFade(const std::shared_ptr<platform::TableView>& tableView);
    // One 0.5 s transition with `options`, during which the table reloads.
    static void reloadDataWithViewAnimationTransition(const std::shared_ptr<platform::TableView>& tableView,
                                                      unsigned options);
};
