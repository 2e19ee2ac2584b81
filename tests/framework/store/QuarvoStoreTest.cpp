/*
 * Runs the store layer against a real SQLite file: JSON-like structures are imported into
 * locations and links, then read back through the entity classes, through the shared context, or
 * through a fresh context on the same store. The cases cover how a structure maps onto the model,
 * which parts of it are skipped, how text becomes numbers, the order numbers given on import, and
 * the find-or-insert, clear, transient and migration paths. Tests that compare content read it
 * through a new context, so that only what was really saved counts.
 */
#include <clocale>
#include <filesystem>

#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXConfiguration.h"
#include "framework/store/QXIssue.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/store/QuarvoDataModel.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Paths.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tests/support/PlatformTest.h"

namespace {

using Utils = NSManagedObjectContext_QXUtils;
using platform::Value;

// Helpers work on the one shared context, which the entity classes' static calls such as
// QXLocation::countOfObjects() also see. A test that needs a second, independent view of the store
// has to open a context of its own.
class QuarvoStoreTest : public testsupport::PlatformTest {
protected:
    std::shared_ptr<platform::ManagedObjectContext> context() { return Utils::quarvoSharedContext(); }
    // Takes the structure by const reference, so this is the form of import that must leave its
    // argument unchanged. The rvalue form is called directly where it is tested.
    Utils::Objects import(const Value& structure, const std::string& entity = QXLocation::kEntityName) {
        return Utils::insertObjectsWithStructure(*context(), structure, entity);
    }
    // Gives the reason of a raised platform::Exception, or an empty text when nothing was raised.
    // An exception of another type passes through and fails the test.
    static std::string raisedMessage(const std::function<void()>& f) {
        try {
            f();
        } catch (const platform::Exception& e) {
            return e.reason();
        }
        return "";
    }
};

// The dictionary form of content / locations / location (two), the first with two links, the second with one.
Value twoLocations() {
    // The second location's link is a bare dictionary, not a list of one, so the same data
    // exercises both shapes a to-many name may have. It yields 2 locations and 3 links in total.
    return Value::parse(R"([
        {"page": "Start", "position": "Menu", "title": "quarvo_menu",
         "link": [{"type": "_speedTest", "title": "quarvo_speed"}, {"type": "_appSupport", "title": "quarvo_support"}]},
        {"page": "Support", "position": "List", "title": "quarvo_help",
         "link": {"type": "_appFeedback", "title": "quarvo_feedback", "shortDescription": "quarvo_feedback_sub"}}
    ])");
}

TEST_F(QuarvoStoreTest, ContentTreeGivesLocationsAndLinksInDocumentOrderSavedOnce) {
    auto commitsBefore = context()->persistentStoreCoordinator()->committedTransactionCount();
    auto objects = import(twoLocations());
    ASSERT_EQ(objects.size(), 2u);
    // Two locations and three links go in with a single commit: the count rises by 1, not by one
    // per object, and nothing is left pending afterwards.
    EXPECT_EQ(context()->persistentStoreCoordinator()->committedTransactionCount(), commitsBefore + 1);
    EXPECT_FALSE(context()->hasChanges());

    // The order number is the sort key that brings back document order, since a fetch without a
    // sort descriptor promises none.
    auto locations = QXLocation::objectsForPredicate(nullptr, {platform::SortDescriptor("orderID")});
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0]->page(), "Start");
    EXPECT_EQ(locations[1]->page(), "Support");
    EXPECT_LT(*locations[0]->orderID(), *locations[1]->orderID());
    // Order numbers start no lower than the current clock reading, cut to a whole number, so later
    // imports tend to sort after earlier ones.
    EXPECT_GE(*locations[0]->orderID(), static_cast<std::int64_t>(clock().now()));

    // A list of links and a single link both fill the to-many set, in document order.
    auto first = locations[0]->qxlink();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->type(), "_speedTest");
    EXPECT_EQ(first[1]->type(), "_appSupport");
    EXPECT_LT(*first[0]->orderID(), *first[1]->orderID());
    // The inverse side is filled in too: a link leads back to the very object that holds it.
    EXPECT_EQ(first[0]->location(), locations[0]);
    auto second = locations[1]->qxlink();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->shortDescription_(), "quarvo_feedback_sub");  // "_" appended to a name the entity lacks
    // Numbering runs on across locations: the second location's link sorts after both links of the
    // first, not only after its own siblings.
    EXPECT_GT(*second[0]->orderID(), *first[1]->orderID());
    EXPECT_EQ(QXLink::countOfObjects(), 3u);

    // Kept in the file: a fresh context on the same store reads the same graph.
    auto reopened = Utils::getManagedObjectContextWithModel(QuarvoDataModel::kModelName, Utils::kStoreName);
    EXPECT_TRUE(std::filesystem::exists(platform::Paths::documents() / "QuarvoDB.sqlite"));
    EXPECT_EQ(Utils::countOfObjectsInEntity(*reopened, QXLink::kEntityName), 3u);
}

TEST_F(QuarvoStoreTest, ShapesThatDoNotFitTheModelAreSkipped) {
    // Each key breaks the model in its own way: an unknown name, a dictionary and a list where a
    // plain value belongs, bookkeeping names, and a list that mixes text with a dictionary. The
    // one location must still be made from what fits.
    auto objects = import(Value::parse(R"({
        "page": "Start",
        "colour": "red",
        "title": {"nested": "dictionary under an attribute"},
        "position": ["a", "list under an attribute"],
        "orderID": "1",
        "tag": "from the file",
        "id": "17",
        "link": ["text inside a list", {"type": "_hostApp", "unknown": "x", "location": "leaf under a to-one"}]
    })"));
    ASSERT_EQ(objects.size(), 1u);
    auto location = std::dynamic_pointer_cast<QXLocation>(objects[0]);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->page(), "Start");
    // A dictionary or list under an attribute leaves that attribute unset; it is neither flattened
    // nor turned into text.
    EXPECT_EQ(location->title(), std::nullopt);
    EXPECT_EQ(location->position(), std::nullopt);
    // "orderID" and "tag" are not taken from the structure: the order is not the 1 given there,
    // and the tag stays null.
    EXPECT_NE(location->orderID(), 1);
    EXPECT_TRUE(location->tag().is_null());
    // The key "id" lands in the attribute read by id_(), and the text "17" is converted to the
    // number 17.0.
    EXPECT_EQ(location->id_(), 17.0);
    auto links = location->qxlink();
    // Of the two list entries only the dictionary becomes a link; the bare text is dropped.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->type(), "_hostApp");
    // The text under "location" does not disturb the relationship, which still points to the
    // enclosing location.
    EXPECT_EQ(links[0]->location(), location);

    // A leaf under the to-many name adds no link; plain texts and nothing give no object.
    auto leaf = import(Value{{"page", "Support"}, {"link", "just text"}});
    // The location itself is still made, which is why at(0) is valid here; only its link set stays
    // empty.
    EXPECT_TRUE(std::dynamic_pointer_cast<QXLocation>(leaf.at(0))->qxlink().empty());
    EXPECT_TRUE(import(Value("text")).empty());
    EXPECT_TRUE(import(Value()).empty());
    // Still the single link from the first import, so none of the three later ones added any.
    EXPECT_EQ(QXLink::countOfObjects(), 1u);
}

TEST_F(QuarvoStoreTest, ALinkCannotNameItsOwnLocationOrBookkeeping) {
    // The nested "location" is a full dictionary this time, with a link of its own. If it were
    // followed, the link would move to another parent and extra objects would appear.
    auto objects = import(Value::parse(R"({"page": "Start", "link": {"type": "_hostApp", "orderID": "1", "tag": "t",
        "location": {"page": "Elsewhere", "link": {"type": "_speedTest"}}}})"));
    ASSERT_EQ(objects.size(), 1u);
    auto location = std::dynamic_pointer_cast<QXLocation>(objects[0]);
    auto links = location->qxlink();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->location(), location);
    EXPECT_NE(links[0]->orderID(), 1);
    EXPECT_TRUE(links[0]->tag().is_null());
    // One location and one link in the whole store show that neither "Elsewhere" nor its
    // "_speedTest" link was created.
    EXPECT_EQ(QXLocation::countOfObjects(), 1u);
    EXPECT_EQ(QXLink::countOfObjects(), 1u);
}

TEST_F(QuarvoStoreTest, NumbersReadWithAPointWhateverTheLocale) {
    platform::Locale::setCurrent(platform::Locale("da_DK"));
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied at once because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    std::string saved = previous ? previous : "C";
    // Where this locale is not installed, setlocale returns null and changes nothing, so the cases
    // then run under the C locale already in force.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed: a comma-decimal C locale as well

    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Blanks around a number are accepted, so " -2 " gives -2. The whole remaining text must be a
    // number: "12abc" gives no value rather than 12, and "3,5" gives none rather than 3 or 3.5.
    for (auto [text, expected] : {Case{"3.5", 3.5}, Case{" -2 ", -2.0}, Case{"3,5", std::nullopt},
                                  Case{"abc", std::nullopt}, Case{"", std::nullopt}, Case{"12abc", std::nullopt}}) {
        // Locations pile up in the store from case to case, so each check looks at the object
        // returned by its own import and not at a fetch.
        auto objects = import(Value{{"page", "x"}, {"id", text}});
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(std::dynamic_pointer_cast<QXLocation>(objects[0])->id_(), expected) << text;
    }
    // The C locale belongs to the whole process, so it is put back for the tests that run after
    // this one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Every saved location with its links, in order, as text: each object's stored values but its order.
std::string savedContent() {
    // A new context sees only what reached the file; changes still pending in the shared context
    // would be missing from the text.
    auto context = Utils::getManagedObjectContextWithModel(QuarvoDataModel::kModelName, Utils::kStoreName);
    std::string text;
    auto values = [&](const platform::ManagedObject& o) {
        // The order number is left out because it follows the clock and may differ between two
        // imports of the same structure. The sort by it still makes the sequence of objects part
        // of the text.
        for (auto a : o.entity().attributes())
            if (a->name != "orderID") text += a->name + "=" + o.value(a->name).dump() + " ";
        text += "\n";
    };
    for (auto& location :
         Utils::objectsFromEntity(*context, QXLocation::kEntityName, nullptr, {platform::SortDescriptor("orderID")})) {
        values(*location);
        // The comma operator makes both steps the loop body: two blanks of indent, then the link's
        // values on the same line.
        for (auto& link : location->toMany("qxlink")) text += "  ", values(*link);
    }
    return text;
}

TEST_F(QuarvoStoreTest, AStructureGivenUpImportsAsOneReadOnly) {
    // The shapes that fit and those that are skipped, each imported read only and then given up.
    const Value shapes[] = {
        twoLocations(),
        Value::parse(R"({"page": "Start", "colour": "red", "title": {"nested": "x"}, "position": ["a"], "id": "17",
            "orderID": "1", "tag": "t", "link": ["text", {"type": "_hostApp", "location": "leaf", "priority": "2"}]})"),
        Value::parse(R"({"page": "Start", "link": {"type": "_hostApp", "location": {"page": "Elsewhere",
            "link": {"type": "_speedTest"}}}})"),
    };
    for (auto& shape : shapes) {
        const Value kept = shape;
        // Both halves of a round start from an empty store, so each saved text describes exactly
        // one import.
        Utils::clearAllEntities(*context());
        import(kept);
        EXPECT_EQ(kept, shape);  // read only: left as it was
        auto readOnly = savedContent();
        Utils::clearAllEntities(*context());
        // The copy is what gets given up; `shape` must stay whole for the comparison and for the
        // message on failure.
        Value given = shape;
        auto objects = Utils::insertObjectsWithStructure(*context(), std::move(given), QXLocation::kEntityName);
        EXPECT_FALSE(objects.empty());
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_EQ(savedContent(), readOnly) << shape.dump();
        // Guards against a hollow match: two empty texts would be equal as well. Each of the
        // shapes has a page "Start".
        EXPECT_NE(readOnly.find("Start"), std::string::npos);
    }
}

TEST_F(QuarvoStoreTest, AppCenterLocationSortsFirstAfterSaving) {
    import(Value::parse(R"([{"page": "Start", "position": "Menu"}, {"page": "Start", "position": "AppCenter"}])"));
    // "AppCenter" comes second in the document but first in the sorted result, because its order
    // number is replaced by 4, far below the clock-based ones. The new number is saved as well, as
    // no change is left pending.
    auto sorted = QXLocation::objectsForPredicate(nullptr, {platform::SortDescriptor("orderID")});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0]->position(), "AppCenter");
    EXPECT_EQ(sorted[0]->orderID(), 4);
    EXPECT_FALSE(context()->hasChanges());
}

TEST_F(QuarvoStoreTest, InsertForPredicateFindsTheOneMatchOrRaises) {
    auto predicate = platform::Predicate::format("page == %@", "Support");
    // A null predicate is refused with an exception instead of being read as "match everything".
    EXPECT_EQ(raisedMessage([] { QXLocation::insertObjectForPredicate(nullptr); }),
              "Nil predicate in insertObjectForPredicate!");
    // Nothing matches yet, so a new object is made. The predicate does not fill in its attributes:
    // only setPage makes the object match, and the next call then returns that same object.
    auto made = QXLocation::insertObjectForPredicate(predicate);
    made->setPage("Support");
    EXPECT_EQ(QXLocation::insertObjectForPredicate(predicate), made);
    // A second "Support" page makes the match ambiguous. The call then raises instead of picking
    // one, and also logs the entity concerned.
    QXLocation::insertObject()->setPage("Support");
    EXPECT_EQ(raisedMessage([&] { QXLocation::insertObjectForPredicate(predicate); }),
              "More than one unique object exists in insertObjectForPredicate!");
    ASSERT_FALSE(logLines().empty());
    EXPECT_NE(logLines().back().find("More than one object exists in QXLocation for predicate"), std::string::npos);
}

TEST_F(QuarvoStoreTest, ClearCountAndTransientObjects) {
    import(twoLocations());
    QXConfiguration::insertObject();
    EXPECT_EQ(QXLocation::countOfObjects(), 2u);
    EXPECT_EQ(QXLocation::countOfObjectsForPredicate(platform::Predicate::format("page == %@", "Start")), 1u);
    QXLocation::clear();
    EXPECT_EQ(QXLocation::countOfObjects(), 0u);
    // clear() saves its own deletions, so the caller has nothing left to save.
    EXPECT_FALSE(context()->hasChanges());
    // Clearing locations leaves their links (the core clears both).
    EXPECT_EQ(QXLink::countOfObjects(), 3u);
    EXPECT_EQ(QXConfiguration::countOfObjects(), 1u);

    auto issue = QXIssue::createTransientObject();
    ASSERT_TRUE(issue);
    // A transient issue has the entity's attributes but no context, so it can hold values without
    // being counted. It joins the store's objects only through insertObject below.
    EXPECT_FALSE(issue->managedObjectContext());
    issue->setValue("issue_type", "NoCoverage");
    issue->setDate("time", clock().now());
    issue->setValue("latitude", 55.5);
    EXPECT_EQ(QXIssue::countOfObjects(), 0u);
    context()->insertObject(issue);
    EXPECT_EQ(QXIssue::countOfObjects(), 1u);
    EXPECT_EQ(QXIssue::allObjects().front()->numberValue("latitude"), 55.5);
}

TEST_F(QuarvoStoreTest, OlderStoreFileIsMigratedInPlace) {
    {
        // An earlier model: locations without titles or links, no configuration.
        auto older = platform::ManagedObjectModel::create(QuarvoDataModel::kModelName);
        // Only "page" is declared, so the file written here lacks the other attributes and the
        // link relationship of the current model.
        older->addEntity("QXLocation").addAttribute("page", platform::AttributeType::String);
        auto coordinator = platform::PersistentStoreCoordinator::create(older);
        // The same path that the shared context uses, so that context later meets this older file.
        ASSERT_TRUE(coordinator->addSQLiteStore(Utils::storePath()));
        auto oldContext = platform::ManagedObjectContext::create(coordinator);
        oldContext->insertNewObject("QXLocation")->setValue("page", "Start");
        ASSERT_TRUE(oldContext->save());
    }
    // The inner scope has ended, so the old context and coordinator are no longer held here when
    // the current model reads the file.
    auto locations = QXLocation::allObjects();
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0]->page(), "Start");
    EXPECT_TRUE(locations[0]->qxlink().empty());
    import(twoLocations());
    // The 1 migrated location plus 2 imported ones: the old row survives and the migrated file
    // accepts new objects.
    EXPECT_EQ(QXLocation::countOfObjects(), 3u);
}

}  // namespace
