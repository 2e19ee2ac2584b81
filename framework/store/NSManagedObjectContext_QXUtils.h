#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreOpener.h"

// The framework store's context operations: the one shared main-thread context over "QuarvoDB.sqlite" in
// the documents folder (opened at the launch), fetch and count helpers, clearing, and the importer that turns the
// dictionary form of the framework's XML (see QXBaseWebserviceRequest::objectFromXMLData) into entity objects.
class NSManagedObjectContext_QXUtils {
public:
    using ObjectPtr = std::shared_ptr<platform::ManagedObject>;
    using Objects = std::vector<ObjectPtr>;
    using ContextPtr = std::shared_ptr<platform::ManagedObjectContext>;

    static constexpr const char* kStoreName = "QuarvoDB";
    static constexpr const char* kStoreFileFormat = "%@.sqlite";
    // The count answered when counting fails (callers take it for a store that is not empty).
    static constexpr std::size_t kNotFound = 2147483647;

    // The XML element "link" fills the relationship "qxlink".
    static constexpr const char* kLinkElementName = "link";
    static constexpr const char* kLinkPropertyName = "qxlink";

    static constexpr const char* kExceptionName = "QuarvoStoreException";
    static constexpr const char* kNilPredicateMessage = "Nil predicate in insertObjectForPredicate!";
    static constexpr const char* kMoreThanOneMessage =
        "More than one unique object exists in insertObjectForPredicate!";

    // The entities whose records only this device has: the held network reports and the accepted ones (the
    // speed history). When a damaged store file is replaced, what can still be read of them is kept.
    static constexpr const char* kDeviceEntityNames[] = {"QXHeldIssue", "QXIssue"};
    // The most of each that a damaged store gives back: a held report is one a person filed by hand, screen by
    // screen, while the network was away, and an accepted one (a report or a speed test of half a minute) a few
    // a day at most: more than a device could have written comes from the damage, not from the person.
    static constexpr std::size_t kDeviceRecordLimits[] = {500, 5000};

    // Opens the framework store (see platform::StoreOpener: created or migrated, a damaged file replaced and the
    // records of kDeviceEntityNames kept) and makes the one shared context over it. Answers what the opening gave,
    // or none with `error` when the store cannot be opened at all: the program's launch then says so and stops.
    // Once open, answers that store again. Main thread only.
    static std::optional<platform::OpenedStore> openQuarvoSharedContext(platform::StoreError* error);
    // The context opened by openQuarvoSharedContext. Without it: opened here when the store opener opens on first
    // use (tests and tools), else a programming error (raises). Main thread only.
    static ContextPtr quarvoSharedContext();
    // A new context over the named model's store file (a second one over the shared store's file, for a reader that
    // wants the file's own contents); none, with `error`, when it cannot be opened.
    static ContextPtr getManagedObjectContextWithModel(const std::string& modelName, const std::string& storeName,
                                                       platform::StoreError* error = nullptr);
    // The store file: "<documents>/QuarvoDB.sqlite".
    static std::string storePath(const std::string& storeName = kStoreName);
    // After the context's store file was replaced: the records of kDeviceEntityNames read out of the damaged file
    // inserted into the new one; answers how many.
    static std::size_t keepDeviceRecordsOfReplacedStore(platform::ManagedObjectContext& context,
                                                        const platform::PersistentStoreCoordinator& coordinator);

    // Deletes every object of the entity, then saves (errors are ignored).
    static void clearEntity(platform::ManagedObjectContext& context, const std::string& entityName);
    // Deletes every object of the entity and leaves the save to the caller.
    static void deleteAllObjects(platform::ManagedObjectContext& context, const std::string& entityName);
    // Deletes every object of the entities, as deleteAllObjects of each in turn would, and leaves the save to the
    // caller. Owners and members that go together are deleted in one pass, their relationships not emptied first.
    static void deleteAllObjectsOfEntities(platform::ManagedObjectContext& context,
                                           const std::vector<std::string>& entityNames);
    static void clearAllEntities(platform::ManagedObjectContext& context);
    static ObjectPtr insertObjectForEntity(platform::ManagedObjectContext& context, const std::string& entityName);
    // A new object of the framework model that belongs to no context.
    static ObjectPtr createTransientObject(const std::string& entityName);
    // The one object that matches, or a new inserted one. No predicate, or more than one match, raises.
    static ObjectPtr insertObjectForPredicate(platform::ManagedObjectContext& context,
                                              const platform::Predicate::Ptr& predicate, const std::string& entityName);
    // Objects of the entity itself (not of sub-entities); kNotFound when the fetch fails.
    static std::size_t countOfObjectsInEntity(platform::ManagedObjectContext& context, const std::string& entityName,
                                              const platform::Predicate::Ptr& predicate = nullptr);
    // Matching objects, sorted when descriptors are given; empty (and logged) on a fetch error.
    static Objects objectsFromEntity(platform::ManagedObjectContext& context, const std::string& entityName,
                                     const platform::Predicate::Ptr& predicate = nullptr,
                                     const std::vector<platform::SortDescriptor>& sortDescriptors = {});

    // The importer. A dictionary becomes one new object of the entity (its keys name attributes and
    // relationships; "link" stands for "qxlink"; a name the entity lacks gets "_" appended), a list becomes
    // the objects of its items in order, anything else gives nothing. What does not fit the model is
    // skipped: unknown names, a to-one relationship (only children are imported under their parent), a text
    // under a relationship, a dictionary or list under an attribute, a text inside a list, transient and
    // bookkeeping attributes (tag, orderID). Texts for number attributes are
    // read as decimal numbers with "." whatever the locale; a text that does not read gives no value.
    // The context is saved once, when the outermost import ends (also when an exception passes through).
    static Objects insertObjectsWithStructure(platform::ManagedObjectContext& context, const platform::Value& structure,
                                              const std::string& entityName);
    // The same, taking the texts out of a structure that is not used afterwards (what is imported is left empty).
    static Objects insertObjectsWithStructure(platform::ManagedObjectContext& context, platform::Value&& structure,
                                              const std::string& entityName);

    // Joins the imports made while it lives into the one save made when it ends (a content replacement is
    // then one transaction: nothing of the old content goes unless the new one is written with it).
    class ImportScope {
    public:
        explicit ImportScope(platform::ManagedObjectContext& context);
        ~ImportScope();
        ImportScope(const ImportScope&) = delete;
        ImportScope& operator=(const ImportScope&) = delete;

    private:
        platform::ManagedObjectContext& context_;
    };

    // A whole text as a decimal number with "." ("3.5", "-2", " 7 "); none otherwise.
    static std::optional<double> decimalNumber(const std::string& text);
};
