/*
 * Entry point for checking a drawn screen, with the marks that exempt views from some rules and
 * the colour arithmetic for contrast. check brings the layout up to date and passes the tree and
 * its picture to checkRules, which produces the findings. Screens set marks through the allow and
 * mark methods, and the matching query methods read them back. Each kind of mark has its own
 * registry, shared by the whole process, so marks must be set before the check that should honour
 * them.
 */
#include "platform/ui/DrawnScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/ui/DrawnScreenRules.h"
#include "platform/ui/View.h"

// The check is read in three parts beside this file: the pixels (DrawnScreenPixels), the tree as drawn
// (DrawnTree) and the rules over both (DrawnScreenRules).

namespace platform {

namespace {

// Views a screen marked (texts it shortens on purpose, texts it lays over a picture on purpose), held weakly.
// Main thread only, as the views are.
struct ViewRegistry {
    // Keyed by address for lookup only; the weak pointer tells whether the marked view still
    // lives. A new view that happens to get a dead one's address therefore does not inherit its
    // mark.
    std::map<const View*, std::weak_ptr<View>> views;

    void add(const std::shared_ptr<View>& view) {
        if (!view) return;
        // Sweeps out dead views on each addition, so the map does not keep growing as screens come
        // and go. erase returns the next iterator, which keeps the loop valid while it removes
        // entries.
        for (auto it = views.begin(); it != views.end();) it = it->second.expired() ? views.erase(it) : std::next(it);
        views[view.get()] = view;
    }
    void remove(const View& view) { views.erase(&view); }
    bool contains(const View& view) {
        auto it = views.find(&view);
        return it != views.end() && !it->second.expired();
    }
};
// The static is local to this function, so this registry is separate from the three below although
// they share a type: a label allowed to be shortened is not thereby allowed to overlap.
std::shared_ptr<ViewRegistry> truncationRegistry() {
    static SharedInstance<ViewRegistry> shared;
    return shared.get([] { return std::make_shared<ViewRegistry>(); });
}
std::shared_ptr<ViewRegistry> overlapRegistry() {
    static SharedInstance<ViewRegistry> shared;
    return shared.get([] { return std::make_shared<ViewRegistry>(); });
}
std::shared_ptr<ViewRegistry> decorationRegistry() {
    static SharedInstance<ViewRegistry> shared;
    return shared.get([] { return std::make_shared<ViewRegistry>(); });
}
std::shared_ptr<ViewRegistry> floatingRegistry() {
    static SharedInstance<ViewRegistry> shared;
    return shared.get([] { return std::make_shared<ViewRegistry>(); });
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new rule lacks a name; the question
// mark is reached only by a value outside the enum.
const char* DrawnScreenFinding::ruleName(Rule rule) {
    switch (rule) {
        case Rule::Contrast: return "contrast";
        case Rule::CutShort: return "cut short";
        case Rule::Overlap: return "overlap";
        case Rule::UnderBar: return "under the bar";
        case Rule::ShowsThrough: return "shows through";
        case Rule::Invisible: return "invisible control";
        case Rule::PictureContrast: return "picture contrast";
        case Rule::Distorted: return "distorted picture";
        case Rule::AccessoryMissing: return "accessory not drawn";
        case Rule::PictureCut: return "picture cut";
        case Rule::TooSmall: return "too small";
    }
    return "?";
}

std::string DrawnScreenFinding::description() const {
    std::string line = std::string(ruleName(rule)) + ": " + viewClass;
    if (!text.empty()) {
        // Works on a copy, so the finding keeps its line breaks while the description stays on one
        // line.
        std::string shown = text;
        for (char& c : shown)
            if (c == '\n') c = ' ';
        line += " \"" + shown + "\"";
    }
    return line + " " + frame.description() + ": " + measured;
}

std::vector<DrawnScreenFinding> DrawnScreenCheck::check(View& root, const Image& picture, const Options& options) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::check");
    // The rules read frames from the tree, so pending layout has to be done first. The picture is
    // not redrawn here: it must already show the tree in this same layout, or frames and pixels
    // will not match.
    root.layoutIfNeeded();
    return drawncheck::checkRules(root, picture, options);
}

void DrawnScreenCheck::allowTruncation(const std::shared_ptr<View>& label, bool allowed) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::allowTruncation");
    // A null label is ignored either way: add returns early on null, and the removal is guarded
    // because it dereferences the pointer.
    if (allowed) truncationRegistry()->add(label);
    else if (label)
        truncationRegistry()->remove(*label);
}

bool DrawnScreenCheck::truncationAllowed(const View& view) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::truncationAllowed");
    return truncationRegistry()->contains(view);
}

void DrawnScreenCheck::allowOverlap(const std::shared_ptr<View>& label) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::allowOverlap");
    overlapRegistry()->add(label);
}

bool DrawnScreenCheck::overlapAllowed(const View& view) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::overlapAllowed");
    return overlapRegistry()->contains(view);
}

void DrawnScreenCheck::markDecoration(const std::shared_ptr<View>& imageView) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::markDecoration");
    decorationRegistry()->add(imageView);
}

bool DrawnScreenCheck::decorationMarked(const View& view) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::decorationMarked");
    return decorationRegistry()->contains(view);
}

void DrawnScreenCheck::markFloating(const std::shared_ptr<View>& panel) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::markFloating");
    floatingRegistry()->add(panel);
}

bool DrawnScreenCheck::floatingMarked(const View& view) {
    SELFSERVICE_MAIN_THREAD_ONLY("DrawnScreenCheck::floatingMarked");
    return floatingRegistry()->contains(view);
}

// Each channel is converted from its sRGB encoding to linear light before weighting, so a mid grey
// of 0.5 gives about 0.21, not 0.5. The weights add up to 1, which puts white at 1 and black at 0.
// Alpha is not used, so a see-through colour must be blended with its background first.
double DrawnScreenCheck::relativeLuminance(const Color& color) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double DrawnScreenCheck::contrastRatio(const Color& a, const Color& b) {
    double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Taking the lighter one as numerator makes the order of the arguments irrelevant. The added
    // 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, and equal colours
    // give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace platform
