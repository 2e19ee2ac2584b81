/*
 * Passes a layer's opacity and redraw requests on to its view, and keeps its animations by key.
 * Adding one stamps its start, stores it with a fresh generation number and schedules its end.
 * Whichever comes first, that end or a removal, reports to didStop, and the other then stays
 * silent.
 */
#include "platform/ui/Layer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PresentationAnimator.h"
#include "platform/ui/View.h"

namespace platform {

double Layer::opacity() const { return view_.alpha(); }
void Layer::setOpacity(double opacity) { view_.setAlpha(opacity); }
void Layer::changed() { view_.setNeedsDisplay(); }

void Layer::addAnimation(LayerAnimation animation, const std::string& key) {
    removeAnimationForKey(key);
    animation.beginTime = Clock::current()->now();
    // A scheduled end can outlive its animation. If a key is added as generation 1 and again as 2,
    // the first timer finds 2 stored and does nothing.
    unsigned long long generation = ++generation_;
    double duration = animation.duration;
    PresentationAnimator::shared()->noteDrawingChangesUntil(animation.beginTime + duration);
    animations_[key] = Entry{std::move(animation), generation};
    std::weak_ptr<View> weakView = view_.self<View>();
    dispatchAfter(duration, [weakView, key, generation] {
        if (auto view = weakView.lock()) view->layer().animationEnded(key, generation);
    });
}

void Layer::animationEnded(const std::string& key, unsigned long long generation) {
    auto it = animations_.find(key);
    if (it == animations_.end() || it->second.generation != generation || it->second.finished) return;
    it->second.finished = true;
    // Copied because the erase destroys the entry, and called last so that the callback may itself
    // change the animations.
    auto didStop = it->second.animation.didStop;
    if (it->second.animation.removedOnCompletion) animations_.erase(it);
    if (didStop) didStop(true);
}

const LayerAnimation* Layer::animationForKey(const std::string& key) const {
    auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : &it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& [key, entry] : animations_) keys.push_back(key);
    return keys;
}

void Layer::removeAnimationForKey(const std::string& key) {
    auto it = animations_.find(key);
    if (it == animations_.end()) return;
    // An entry kept after completion has already reported true.
    bool finished = it->second.finished;
    auto didStop = it->second.animation.didStop;
    animations_.erase(it);
    if (!finished && didStop) didStop(false);
}

void Layer::removeAllAnimations() {
    // The keys are a copy, so erasing entries does not disturb the loop.
    for (auto& key : animationKeys()) removeAnimationForKey(key);
}

}  // namespace platform
