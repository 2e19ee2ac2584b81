/*
 * Opens the framework's record store and adds finding, counting, deleting and importing of records
 * on top of a context. One data model serves the contexts opened here and the objects made without
 * a context, and one shared context is handed out on the main thread. The importer walks a parsed
 * structure, creates an object for each dictionary, fills the properties the model knows and
 * follows to-many relationships into nested structures. Imports are saved when the outermost
 * ImportScope closes and clearEntity saves at once, while the plain inserts and deletions leave
 * saving to the caller.
 */
#include "framework/store/NSManagedObjectContext_QXUtils.h"

#include <charconv>
#include <type_traits>

#include "framework/store/QXBaseEntity.h"
#include "framework/store/QXBaseOrderedEntity.h"
#include "framework/store/QuarvoDataModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreOpener.h"

using platform::ManagedObjectContext;
using platform::Value;

namespace {

// Nesting depth of the importer: the outermost call saves.
int importDepth = 0;

std::shared_ptr<platform::ManagedObjectModel> sharedModel() {
    static platform::SharedInstance<platform::ManagedObjectModel> model;
    return model.get([] {
        auto m = QuarvoDataModel::create();
        m->finalize();
        return m;
    });
}

// The importer turns the text of these attributes into a number; an attribute of a type not listed
// takes the text as it stands.
bool isNumberType(platform::AttributeType type) {
    using T = platform::AttributeType;
    return type == T::Integer16 || type == T::Integer32 || type == T::Integer64 || type == T::Float ||
           type == T::Double;
}

// Attributes the XML never sets: kept in memory only, or kept by the store itself.
bool isBookkeeping(const platform::AttributeDescription& attribute) {
    return attribute.transient || attribute.name == QXBaseOrderedEntity::kOrderIDKey;
}

}  // namespace

namespace {
platform::SharedInstance<ManagedObjectContext>& sharedContext() {
    static platform::SharedInstance<ManagedObjectContext> shared;
    return shared;
}
}  // namespace

// Opens the shared store once. A repeat call describes the store already open, including what its
// coordinator knows of a replaced file, and opens nothing.
std::optional<platform::OpenedStore> NSManagedObjectContext_QXUtils::openQuarvoSharedContext(
    platform::StoreError* error) {
    SELFSERVICE_MAIN_THREAD_ONLY("NSManagedObjectContext_QXUtils::openQuarvoSharedContext");
    if (auto open = sharedContext().current()) {
        platform::OpenedStore store;
        store.coordinator = open->persistentStoreCoordinator();
        store.context = open;
        store.replacedFile = store.coordinator->replacedFile();
        return store;
    }
    auto opened = platform::StoreOpener::open({sharedModel(), storePath(kStoreName), std::nullopt}, error);
    if (!opened) {
        platform::Log::error("Quarvo store: " + storePath(kStoreName) +
                             " cannot be opened: " + (error ? error->description() : std::string("unknown error")));
        return std::nullopt;
    }
    sharedContext().get([&] { return opened->context; });
    // Once the context is in place: the save it makes may ask for it. A failed save leaves the records pending.
    platform::StoreOpener::keepRecordsOfReplacedFile(*opened, keepDeviceRecordsOfReplacedStore, nullptr);
    return opened;
}

// Hands out the open context, or opens it where first use may do so, and raises otherwise. A store
// that cannot be opened raises too, with the store's own description, so failure does not show as
// a null result.
NSManagedObjectContext_QXUtils::ContextPtr NSManagedObjectContext_QXUtils::quarvoSharedContext() {
    SELFSERVICE_MAIN_THREAD_ONLY("NSManagedObjectContext_QXUtils::quarvoSharedContext");
    if (auto context = sharedContext().current()) return context;
    // Tests and tools without the program's launch open the store here, the launch's way.
    if (!platform::StoreOpener::opensOnFirstUse())
        platform::raise(kExceptionName, "The framework store is opened at the launch, before it is used");
    platform::StoreError error;
    if (!openQuarvoSharedContext(&error)) platform::raise(kExceptionName, error.description());
    return sharedContext().current();
}

std::string NSManagedObjectContext_QXUtils::storePath(const std::string& storeName) {
    return (platform::Paths::documents() / platform::text::fillPlaceholder(kStoreFileFormat, storeName)).string();
}

// Opens a context of its own for the named store on each call and leaves the shared one alone.
// There is a single model, so another model name is answered with an error and null before the
// opener is called.
NSManagedObjectContext_QXUtils::ContextPtr NSManagedObjectContext_QXUtils::getManagedObjectContextWithModel(
    const std::string& modelName, const std::string& storeName, platform::StoreError* error) {
    if (modelName != QuarvoDataModel::kModelName) {
        platform::Log::error("Quarvo store: no data model named " + modelName);
        if (error) *error = platform::StoreError{"Store", 5, "no data model named " + modelName};
        return nullptr;
    }
    auto opened = platform::StoreOpener::open({sharedModel(), storePath(storeName), std::nullopt}, error);
    return opened ? opened->context : nullptr;
}

// Copies the device's own records from the replaced file into the new context and answers how
// many. The inserted objects are still unsaved when this returns.
std::size_t NSManagedObjectContext_QXUtils::keepDeviceRecordsOfReplacedStore(
    ManagedObjectContext& context, const platform::PersistentStoreCoordinator& coordinator) {
    // What only this device has: the reports waiting to be sent and the history of the accepted ones.
    std::size_t kept = 0;
    // Names and limits are parallel arrays: entry e of one belongs to entry e of the other, so
    // both must be changed together.
    for (std::size_t e = 0; e < std::size(kDeviceEntityNames); ++e) {
        const char* entityName = kDeviceEntityNames[e];
        for (auto& record : coordinator.readRecordsOfReplacedFile(entityName, kDeviceRecordLimits[e])) {
            auto object = context.insertNewObject(entityName);
            for (auto& [name, value] : record.items()) object->setValue(name, value);
            ++kept;
        }
    }
    platform::Log::info("Quarvo store: the new store keeps " + std::to_string(kept) + " records of the damaged one");
    return kept;
}

void NSManagedObjectContext_QXUtils::clearEntity(ManagedObjectContext& context, const std::string& entityName) {
    deleteAllObjects(context, entityName);
    context.save();
}

void NSManagedObjectContext_QXUtils::deleteAllObjects(ManagedObjectContext& context, const std::string& entityName) {
    deleteAllObjectsOfEntities(context, {entityName});
}

void NSManagedObjectContext_QXUtils::deleteAllObjectsOfEntities(ManagedObjectContext& context,
                                                                const std::vector<std::string>& entityNames) {
    // The objects of all named entities are gathered first and then deleted in one call, so
    // nothing is deleted between the fetches.
    Objects objects;
    for (auto& entityName : entityNames) {
        platform::StoreError error;
        auto found = context.executeFetchRequest(platform::FetchRequest(entityName), &error);
        objects.insert(objects.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    context.deleteObjects(objects);  // a refusal by a Deny rule leaves that object, as deleting it alone would
}

// Counts open scopes so that nested imports share one save: with one scope inside another the
// depth goes 1, 2, 1, 0, and the step to 0 saves. The counter is common to all contexts, and the
// save goes to the context of the scope that closes last.
NSManagedObjectContext_QXUtils::ImportScope::ImportScope(ManagedObjectContext& context) : context_(context) {
    ++importDepth;
}

NSManagedObjectContext_QXUtils::ImportScope::~ImportScope() {
    if (--importDepth == 0) context_.save();  // a save error is ignored: the context keeps the changes
}

void NSManagedObjectContext_QXUtils::clearAllEntities(ManagedObjectContext& context) {
    // An abstract entity is passed over, since its records belong to concrete entities; each of
    // the others is emptied and saved in its own step.
    for (auto* entity : context.managedObjectModel()->entities())
        if (!entity->isAbstract()) clearEntity(context, entity->name());
}

NSManagedObjectContext_QXUtils::ObjectPtr NSManagedObjectContext_QXUtils::insertObjectForEntity(
    ManagedObjectContext& context, const std::string& entityName) {
    return context.insertNewObject(entityName);
}

// Made from the model alone, without a context, so the store need not be open for it.
NSManagedObjectContext_QXUtils::ObjectPtr NSManagedObjectContext_QXUtils::createTransientObject(
    const std::string& entityName) {
    return sharedModel()->newObject(entityName);
}

// Finds the one object that matches or inserts a new one. The new object is not filled from the
// predicate: the caller must set the properties it tests, or a later call finds no match and
// inserts another.
NSManagedObjectContext_QXUtils::ObjectPtr NSManagedObjectContext_QXUtils::insertObjectForPredicate(
    ManagedObjectContext& context, const platform::Predicate::Ptr& predicate, const std::string& entityName) {
    if (!predicate) platform::raise(kExceptionName, kNilPredicateMessage);
    auto matches = objectsFromEntity(context, entityName, predicate);
    if (matches.empty()) return context.insertNewObject(entityName);
    if (matches.size() == 1) return matches.front();
    platform::Log::error("-> More than one object exists in " + entityName + " for predicate " +
                         predicate->predicateFormat() + "\n");
    platform::raise(kExceptionName, kMoreThanOneMessage);
}

// Counts objects of exactly this entity, without those of its subentities. A failed count gives
// kNotFound, which a caller must tell apart from a real count before calculating with it.
std::size_t NSManagedObjectContext_QXUtils::countOfObjectsInEntity(ManagedObjectContext& context,
                                                                   const std::string& entityName,
                                                                   const platform::Predicate::Ptr& predicate) {
    platform::FetchRequest request(entityName);
    request.setIncludesSubentities(false).setPredicate(predicate);
    platform::StoreError error;
    auto count = context.countForFetchRequest(request, &error);
    if (!error.message.empty() || error.code != 0) {
        platform::Log::error("Unresolved error in countOfObjectsForEntity " + error.description());
        return kNotFound;
    }
    return count;
}

NSManagedObjectContext_QXUtils::Objects NSManagedObjectContext_QXUtils::objectsFromEntity(
    ManagedObjectContext& context, const std::string& entityName, const platform::Predicate::Ptr& predicate,
    const std::vector<platform::SortDescriptor>& sortDescriptors) {
    platform::FetchRequest request(entityName);
    request.setPredicate(predicate).setSortDescriptors(sortDescriptors);
    platform::StoreError error;
    auto objects = context.executeFetchRequest(request, &error);
    // A failed fetch is logged and gives the same empty list as a fetch without a match.
    if (!error.message.empty() || error.code != 0) {
        platform::Log::error("Unresolved error in objectsForEntity " + error.description());
        return {};
    }
    return objects;
}

// Reads the whole trimmed text as a plain decimal: " 12.5 " gives 12.5, while "12.5 km", "1e3" and
// "12,5" stop before the end and give none. The decimal sign is a point whatever the locale.
std::optional<double> NSManagedObjectContext_QXUtils::decimalNumber(const std::string& text) {
    auto trimmed = platform::text::trimmed(text);
    if (trimmed.empty()) return std::nullopt;
    const char* begin = trimmed.data();
    const char* end = begin + trimmed.size();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (*begin == '+') ++begin;
    double value = 0;
    auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

namespace {

// The importer over a structure read only (`Tree` const) or given up by its owner (its texts are moved into
// the objects).
template <class Tree>
struct StructureImporter {
    using Utils = NSManagedObjectContext_QXUtils;
    ManagedObjectContext& context;
    // Scratch space for the name with "_", reused to save allocations; its content lasts only
    // until the next such name, which a nested import may write.
    std::string suffixed;

    // Takes one dictionary or a list of them and answers the objects in input order; another kind
    // of value gives an empty list. It and dictionary call each other, so the import goes as deep
    // as the input is nested.
    Utils::Objects structure(Tree& structure, const std::string& entityName) {
        if (structure.is_object()) {
            auto object = dictionary(structure, entityName);
            return object ? Utils::Objects{object} : Utils::Objects{};
        }
        Utils::Objects objects;
        if (structure.is_array()) {
            objects.reserve(structure.size());
            for (auto& item : structure) {
                if (!item.is_object()) continue;  // a text inside a list names no object: skipped
                if (auto object = dictionary(item, entityName)) objects.push_back(std::move(object));
                // A structure given up is freed item by item as it is imported, while its memory is still at hand.
                if constexpr (!std::is_const_v<Tree>) item = Value();
            }
        }
        return objects;
    }

    // Inserts the object first and then walks the entries, so an entry that is skipped leaves the
    // object and its other properties in place. Names the model does not know are skipped, as are
    // attribute values that are not text.
    Utils::ObjectPtr dictionary(Tree& dictionary, const std::string& entityName) {
        auto object = context.insertNewObject(entityName);
        auto& entity = object->entity();
        static const std::string linkPropertyName = Utils::kLinkPropertyName;
        for (auto& [key, value] : dictionary.items()) {
            // The property of the element's name, else of the name with "_" (names the model cannot take).
            const std::string* name = key == Utils::kLinkElementName ? &linkPropertyName : &key;
            auto* attribute = entity.attribute(*name);
            auto* relationship = attribute ? nullptr : entity.relationship(*name);
            if (!attribute && !relationship) {
                // An element "description" that the model lacks is tried again as "description_";
                // in both tries an attribute goes before a relationship.
                suffixed.assign(*name).push_back('_');
                name = &suffixed;
                attribute = entity.attribute(*name);
                relationship = attribute ? nullptr : entity.relationship(*name);
            }
            if (relationship) {
                // Only the content files' own shape: children under their parent (a location's links). A to-one
                // relationship points back at a parent and is never filled from a reply (a location inside a link
                // would move the link to a location of the reply's making); a leaf under a relationship is no
                // child.
                if (!relationship->toMany || !(value.is_object() || value.is_array())) continue;
                // The relationship's own name is passed because the local name may point at
                // suffixed, which the nested import can overwrite.
                object->addToMany(relationship->name, structure(value, relationship->destinationName));
                continue;
            }
            if (!attribute || isBookkeeping(*attribute) || !value.is_string()) continue;
            if (isNumberType(attribute->type)) {
                auto number = Utils::decimalNumber(value.template get_ref<const std::string&>());
                // Text that is no number sets an empty value instead of leaving the property as it
                // was. The number is passed as a double, for integer attributes too.
                object->setValue(*attribute, number ? Value(*number) : Value());
            } else if constexpr (std::is_const_v<Tree>) {
                object->setValue(*attribute, value);
            } else {
                // The structure has been given up, so its text is moved out instead of copied; the
                // entry is not read again.
                object->setValue(*attribute, std::move(value));
            }
        }
        return object;
    }
};

}  // namespace

NSManagedObjectContext_QXUtils::Objects NSManagedObjectContext_QXUtils::insertObjectsWithStructure(
    ManagedObjectContext& context, const Value& structure, const std::string& entityName) {
    // The result is built before the scope is destroyed, so the save follows the last insert;
    // inside a caller's own ImportScope it waits for that one to close.
    ImportScope scope(context);
    return StructureImporter<const Value>{context, {}}.structure(structure, entityName);
}

// Consumes the structure: texts move into the objects and list items are emptied as they are
// imported, so the caller must not rely on its content afterwards.
NSManagedObjectContext_QXUtils::Objects NSManagedObjectContext_QXUtils::insertObjectsWithStructure(
    ManagedObjectContext& context, Value&& structure, const std::string& entityName) {
    ImportScope scope(context);
    return StructureImporter<Value>{context, {}}.structure(structure, entityName);
}
