#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/StoreError.h"

namespace platform {

class FetchedResultsController;
class ManagedObject;
class ManagedObjectContext;

class FetchedResultsControllerDelegate {
public:
    virtual ~FetchedResultsControllerDelegate() = default;
    // The results were fetched again after the context's objects changed or were saved.
    virtual void controllerDidChangeContent(FetchedResultsController& controller) = 0;
};

// The results of a fetch request on a context, split into sections by the text of a key path (consecutive
// objects with equal texts form one section; no key path: one section), for lists that show them. With a
// delegate, the results follow the context: they are fetched again on each objects-did-change and did-save
// notice of the context, and the delegate is told.
class FetchedResultsController : public Object {
public:
    struct Section {
        std::string name;
        std::vector<std::shared_ptr<ManagedObject>> objects;
        std::size_t numberOfObjects() const { return objects.size(); }
    };

    static std::shared_ptr<FetchedResultsController> create(FetchRequest request,
                                                            std::shared_ptr<ManagedObjectContext> context,
                                                            std::string sectionNameKeyPath = "");

    const FetchRequest& fetchRequest() const { return request_; }
    FetchRequest& fetchRequest() { return request_; }
    const std::shared_ptr<ManagedObjectContext>& managedObjectContext() const { return context_; }

    void setDelegate(std::weak_ptr<FetchedResultsControllerDelegate> delegate);

    bool performFetch(StoreError* error = nullptr);
    const std::vector<std::shared_ptr<ManagedObject>>& fetchedObjects() const { return objects_; }
    const std::vector<Section>& sections() const { return sections_; }
    // None when out of range.
    std::shared_ptr<ManagedObject> objectAt(std::size_t section, std::size_t row) const;
    // (section, row) of an object in the results.
    std::optional<std::pair<std::size_t, std::size_t>> indexOf(const ManagedObject& object) const;

private:
    FetchedResultsController(FetchRequest request, std::shared_ptr<ManagedObjectContext> context, std::string keyPath)
        : request_(std::move(request)), context_(std::move(context)), sectionNameKeyPath_(std::move(keyPath)) {}
    void observeContext();
    void contextChanged();

    FetchRequest request_;
    std::shared_ptr<ManagedObjectContext> context_;
    std::string sectionNameKeyPath_;
    std::weak_ptr<FetchedResultsControllerDelegate> delegate_;  // not owned
    bool observing_ = false;
    std::vector<std::shared_ptr<ManagedObject>> objects_;
    std::vector<Section> sections_;
};

}  // namespace platform
