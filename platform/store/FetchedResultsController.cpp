/*
 * Runs a fetch request on a context and groups the objects into sections for display by section
 * and row. Setting a delegate subscribes the controller to the context's notices; each notice then
 * repeats the fetch and informs the delegate. Without a delegate the results stay as the last
 * performFetch left them.
 */
#include "platform/store/FetchedResultsController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"

namespace platform {

// The constructor is private, and the object must be shared from the start because observeContext
// takes a weak pointer to it.
std::shared_ptr<FetchedResultsController> FetchedResultsController::create(
    FetchRequest request, std::shared_ptr<ManagedObjectContext> context, std::string sectionNameKeyPath) {
    return std::shared_ptr<FetchedResultsController>(
        new FetchedResultsController(std::move(request), std::move(context), std::move(sectionNameKeyPath)));
}

void FetchedResultsController::setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
    observeContext();
}

void FetchedResultsController::observeContext() {
    // Subscribes once however often the delegate is replaced; a second subscription would repeat
    // the fetch for each notice.
    if (observing_ || !context_) return;
    observing_ = true;
    // Held weakly, so the callback does not keep the controller alive.
    std::weak_ptr<FetchedResultsController> weak = self<FetchedResultsController>();
    auto changed = [weak](const Notification&) {
        if (auto self = weak.lock()) self->contextChanged();
    };
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(weak, ManagedObjectContext::kObjectsDidChangeNotification, changed, context_);
    center.addObserver(weak, ManagedObjectContext::kDidSaveNotification, changed, context_);
}

void FetchedResultsController::contextChanged() {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The delegate may drop the last outside reference while it is being told; this one keeps the
    // controller alive until the call returns.
    auto hold = self<FetchedResultsController>();
    performFetch();
    delegate->controllerDidChangeContent(*this);
}

bool FetchedResultsController::performFetch(StoreError* error) {
    objects_.clear();
    sections_.clear();
    if (!context_) return false;
    StoreError fetchError;
    objects_ = context_->executeFetchRequest(request_, &fetchError);
    if (fetchError.code != 0) {
        if (error) *error = fetchError;
        return false;
    }
    for (auto& object : objects_) {
        std::string name;
        if (!sectionNameKeyPath_.empty())
            name = values::textOf(object->valueForKeyPath(sectionNameKeyPath_)).value_or("");
        // Only the previous section is compared, so the sort order must group equal names: A, A,
        // B, A gives three sections, two of them named A.
        if (sections_.empty() || sections_.back().name != name) sections_.push_back(Section{name, {}});
        sections_.back().objects.push_back(object);
    }
    // An empty result still shows one empty section when there is no key path; with a key path it
    // has none.
    if (sections_.empty() && sectionNameKeyPath_.empty()) sections_.push_back(Section{});
    return true;
}

std::shared_ptr<ManagedObject> FetchedResultsController::objectAt(std::size_t section, std::size_t row) const {
    if (section >= sections_.size() || row >= sections_[section].objects.size()) return nullptr;
    return sections_[section].objects[row];
}

// Searches by address, section by section, so another object with equal values is not found.
std::optional<std::pair<std::size_t, std::size_t>> FetchedResultsController::indexOf(
    const ManagedObject& object) const {
    for (std::size_t s = 0; s < sections_.size(); ++s)
        for (std::size_t r = 0; r < sections_[s].objects.size(); ++r)
            if (sections_[s].objects[r].get() == &object) return std::make_pair(s, r);
    return std::nullopt;
}

}  // namespace platform
