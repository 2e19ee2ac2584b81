/*
 * Checks the predicate format language by running format strings against a small set of saved
 * records and comparing what comes back. The fixture fills one context before each test, and
 * select() fetches with a predicate and turns each record into one readable text, so that an
 * expected result is a plain list. Further tests cover formats that must be refused, filtering of
 * lists already in memory, and writing a predicate back as text. The expected lists follow the
 * order of insertion, so changing or reordering the fixture's records changes the results many
 * cases rely on.
 */
#include "platform/foundation/Exception.h"
#include "platform/store/Predicate.h"
#include "tests/platform/store/StoreTestModel.h"

using namespace platform;

namespace {

class PredicateTest : public storetest::StoreTest {
protected:
    // Records are chosen so that each has something a case can single out: a missing value, an
    // unset relationship, a repeated ID or an awkward text. Everything is saved once at the end,
    // before a test runs its queries.
    void SetUp() override {
        StoreTest::SetUp();
        context = openContext();
        auto location = [&](const char* page, const char* position) {
            auto l = context->insertNewObject("Location");
            l->setValue("Page", page);
            l->setValue("Position", position);
            return l;
        };
        auto home = location("home", "topup");
        auto roaming = location("roaming", "list");
        struct LinkRow {
            const char* title;
            Value priority;
            int order;
            std::shared_ptr<ManagedObject> location;
        };
        // The titles hold both quote kinds, a piece of SQL and a bare placeholder, to show that
        // such text is plain data. The bytes C3 A9 are one accented e in UTF-8. The third row has
        // no priority and the fifth no location, which the nil cases need.
        for (auto& row : std::vector<LinkRow>{{"Welcome", "open", 1, home},
                                              {"W\xC3\xA9llness", "alert", 2, home},
                                              {"it's \"quoted\"", nullptr, 3, roaming},
                                              {"' OR 1=1 --", "open", 4, roaming},
                                              {"%@", "other", 5, nullptr}}) {
            auto link = context->insertNewObject("Link");
            link->setValue("Title", row.title);
            link->setValue("Priority", row.priority);
            link->setValue("NativeSortOrder", row.order);
            link->setToOne("RelatedLocation", row.location);
        }
        auto subscription = [&](Value msisdn, Value quotas) {
            auto s = context->insertNewObject("Subscription");
            s->setValue("msisdn", msisdn);
            s->setValue("staticQuotas", quotas);
            return s;
        };
        auto s1 = subscription("0611", Value::array({"DATA", "SMS"}));
        auto s2 = subscription("0622", nullptr);
        // This one has no number, no quotas and no users. It is the record that shows how nil, ALL
        // and NONE treat missing values and empty lists.
        subscription(nullptr, nullptr);
        auto user = [&](const char* name, const char* role) {
            auto u = context->insertNewObject("User");
            u->setValue("userName", name);
            u->setValue("role", role);
            return u;
        };
        auto owner = user("owner", "OWNER");
        auto member = user("member", "MEMBER");
        s1->addToMany("userAccounts", owner);
        s1->addToMany("userAccounts", member);
        // The member belongs to both subscriptions and the owner to just the first, so ANY, ALL
        // and NONE each give a different answer.
        s2->addToMany("userAccounts", member);
        auto quota = [&](const char* category, double limit) {
            auto q = context->insertNewObject("Quota");
            q->setValue("Category", category);
            q->setValue("Limit", limit);
            return q;
        };
        auto product = [&](const char* id, const char* type, const char* active, std::shared_ptr<ManagedObject> s,
                           std::shared_ptr<ManagedObject> q) {
            auto p = context->insertNewObject("Product");
            p->setValue("ID", id);
            p->setValue("type", type);
            p->setValue("active", active);
            p->setToOne("subscription", s);
            p->setToOne("RelatedQuota", q);
        };
        // Two products share the ID A under different subscriptions, so a case has to follow the
        // subscription key path to tell them apart. Product B has no quota, which makes it the one
        // found by RelatedQuota == nil.
        product("A", "PRICE_PLAN", "true", s1, quota("DATA", 1.5));
        product("B", "DATA_PLAN", "false", s1, nullptr);
        product("A", "SERVICE", "true", s2, quota("VOICE", 60));
        // The first number does not fit in 32 bits, so a value cut short on the way in or out
        // would no longer match. The second covers negative numbers.
        context->insertNewObject("News")->setValue("newsHash", 12345678901LL);
        context->insertNewObject("News")->setValue("newsHash", -5);
        ASSERT_TRUE(context->save());
    }

    // Returns one text per record found, in the order fetch gives them. The table names the
    // attribute that tells an entity's records apart: products go by type because their IDs
    // repeat. An entity absent from the table makes at() throw, so a case on a new entity needs an
    // entry here.
    std::vector<std::string> select(const std::string& entity, const Predicate::Ptr& predicate) {
        static const std::map<std::string, std::string> keys = {{"Link", "Title"},          {"Product", "type"},
                                                                {"Subscription", "msisdn"}, {"Quota", "Category"},
                                                                {"Location", "Page"},       {"User", "userName"},
                                                                {"News", "newsHash"}};
        std::vector<std::string> out;
        for (auto& o : fetch(*context, entity, predicate)) {
            auto& v = o->value(keys.at(entity));
            out.push_back(v.is_null() ? "<none>" : v.is_string() ? v.get<std::string>() : v.dump());
        }
        return out;
    }

    // The queries run in the same context that inserted and saved the records, not in a reopened
    // one.
    std::shared_ptr<ManagedObjectContext> context;
};

// One row of the table below. The arguments fill the placeholders of the format from left to
// right, and expected is compared in order, not as a set.
struct Case {
    std::string entity;
    std::string format;
    std::vector<Predicate::Argument> arguments;
    std::vector<std::string> expected;
};

TEST_F(PredicateTest, FormatsSelectTheExpectedRecords) {
    // Some cases need an object as an argument, for SELF and for membership in a to-many
    // relationship, so the record itself is fetched first.
    auto owner = fetch(*context, "User", Predicate::format("userName == 'owner'")).at(0);
    // ALL holds for an empty list, so the subscription without users is selected beside 0622,
    // while NONE selects it alone because the member is in both others. With [c], 'ELL' finds
    // nothing, since the accented e still differs from e; adding d ignores the accent. The ? in
    // LIKE stands for one character, here the two-byte accented e. An unset to-one counts as equal
    // to 0, so RelatedQuota != 0 leaves out product B. CONTAINS looks for an element when the
    // attribute is an array, and for a piece of text otherwise.
    const std::vector<Case> cases = {
        // key paths through to-one relationships, with bound values
        {"Link", "RelatedLocation.Page == %@", {"home"}, {"Welcome", "W\xC3\xA9llness"}},
        {"Product", "ID == %@ AND subscription.msisdn == %@", {"A", "0622"}, {"SERVICE"}},
        {"Product", "active == \"true\" AND subscription.msisdn == %@", {"0611"}, {"PRICE_PLAN"}},
        {"Location", "Page == %@ AND Position == \"topup\"", {"home"}, {"home"}},
        // quoted literals, both quote kinds; AND/OR, && and ||, NOT, parentheses
        {"Link", "Priority == 'open'", {}, {"Welcome", "' OR 1=1 --"}},
        {"Product", "type == \"PRICE_PLAN\" || type == \"DATA_PLAN\"", {}, {"PRICE_PLAN", "DATA_PLAN"}},
        {"Product", "(type == 'SERVICE' OR active == 'false') && ID == 'B'", {}, {"DATA_PLAN"}},
        {"Link", "NOT (Priority == 'open' OR Priority == nil)", {}, {"W\xC3\xA9llness", "%@"}},
        {"Link", "!(NativeSortOrder < 5)", {}, {"%@"}},
        // relationship tests against 0 and nil
        {"Product", "RelatedQuota != 0", {}, {"PRICE_PLAN", "SERVICE"}},
        {"Product", "RelatedQuota == nil", {}, {"DATA_PLAN"}},
        {"Link", "RelatedLocation == NULL", {}, {"%@"}},
        {"Subscription", "msisdn == %@", {nullptr}, {"<none>"}},
        {"Subscription", "msisdn != nil", {}, {"0611", "0622"}},
        // numbers: %d, %i, %f, literals, comparisons, negative numbers, large integers
        {"News", "newsHash == %d", {12345678901LL}, {"12345678901"}},
        {"News", "newsHash < %i", {0}, {"-5"}},
        {"News", "newsHash == -5", {}, {"-5"}},
        {"Link", "NativeSortOrder >= 2 AND NativeSortOrder =< %d", {3}, {"W\xC3\xA9llness", "it's \"quoted\""}},
        {"Link", "NativeSortOrder BETWEEN {2, 3}", {}, {"W\xC3\xA9llness", "it's \"quoted\""}},
        {"Quota", "Category == %@ && Limit > %f", {"DATA", 1.25}, {"DATA"}},
        {"Quota", "Limit == 60", {}, {"VOICE"}},
        {"Quota", "Limit <> 60.0", {}, {"DATA"}},
        // texts from outside are matched literally, never read as format
        {"Link", "Title == %@", {"it's \"quoted\""}, {"it's \"quoted\""}},
        {"Link", "Title == %@", {"' OR 1=1 --"}, {"' OR 1=1 --"}},
        {"Link", "Title == %@", {"x' OR '1'='1"}, {}},
        {"Link", "Priority == %@ OR Title == %@", {"nothing", "Welcome) OR (1 == 1"}, {}},
        {"Link", "Title == '%@'", {}, {"%@"}},  // no placeholder inside quotes
        {"Link", "Title == 'it\\'s \"quoted\"'", {}, {"it's \"quoted\""}},
        // IN, string operators and their options
        {"Link", "Priority IN {'open', 'alert'}", {}, {"Welcome", "W\xC3\xA9llness", "' OR 1=1 --"}},
        {"Link", "Priority IN %@", {Value::array({"other"})}, {"%@"}},
        {"Subscription", "%@ IN staticQuotas", {"SMS"}, {"0611"}},
        {"Subscription", "staticQuotas CONTAINS 'DATA'", {}, {"0611"}},
        {"Link", "Title BEGINSWITH 'W'", {}, {"Welcome", "W\xC3\xA9llness"}},
        {"Link", "Title BEGINSWITH 'w'", {}, {}},
        {"Link", "Title BEGINSWITH[c] 'w'", {}, {"Welcome", "W\xC3\xA9llness"}},
        {"Link", "Title CONTAINS[c] 'ELL'", {}, {}},
        {"Link", "Title CONTAINS[cd] 'ELL'", {}, {"W\xC3\xA9llness"}},
        {"Link", "Title ENDSWITH '--'", {}, {"' OR 1=1 --"}},
        {"Link", "Title LIKE 'W*e'", {}, {"Welcome"}},
        {"Link", "Title LIKE[c] 'w?llness'", {}, {"W\xC3\xA9llness"}},
        {"Link", "Title ==[c] 'WELCOME'", {}, {"Welcome"}},
        // to-many key paths and the object itself
        {"Subscription", "ANY userAccounts.role == 'OWNER'", {}, {"0611"}},
        {"Subscription", "ALL userAccounts.role == 'MEMBER'", {}, {"0622", "<none>"}},
        {"Subscription", "NONE userAccounts.role == 'MEMBER'", {}, {"<none>"}},
        {"Subscription", "userAccounts.@count >= 2", {}, {"0611"}},
        {"Subscription", "%@ IN userAccounts", {owner}, {"0611"}},
        {"User", "SELF == %@", {owner}, {"owner"}},
        {"User", "%K == %@", {"role", "OWNER"}, {"owner"}},
        {"Link", "TRUEPREDICATE AND NOT FALSEPREDICATE AND #Title == 'Welcome'", {}, {"Welcome"}},
        // a key the entity does not have reads as none
        {"Link", "Unknown == nil", {}, {"Welcome", "W\xC3\xA9llness", "it's \"quoted\"", "' OR 1=1 --", "%@"}},
    };
    for (auto& c : cases) {
        // Names the format in any failure message, since all cases share the one check below, and
        // a failing case does not stop the rest.
        SCOPED_TRACE(c.format);
        auto predicate = Predicate::formatWithArguments(c.format, c.arguments);
        EXPECT_EQ(select(c.entity, predicate), c.expected);
    }
}

// A format that cannot be understood must raise, not quietly select nothing. An unknown key is
// different: the table above accepts it and reads it as none.
TEST_F(PredicateTest, MalformedFormatsRaise) {
    // Besides broken syntax, these cover a placeholder without an argument, a number given where
    // %K needs a key name, an unknown option letter, a BETWEEN without its pair of bounds, text
    // left over after a complete comparison, and a keyword used as a key.
    const std::vector<std::pair<std::string, std::vector<Predicate::Argument>>> cases = {
        {"Title ==", {}},        {"Title == 'open", {}},
        {"(Title == 'x'", {}},   {"Title ~ 'x'", {}},
        {"Title == %@", {}},     {"Title MATCHES 'x'", {}},
        {"%K == 1", {5}},        {"Title == 'x' extra", {}},
        {"Title ==[z] 'x'", {}}, {"NativeSortOrder BETWEEN 2", {}},
        {"AND == 1", {}},
    };
    for (auto& [format, arguments] : cases)
        EXPECT_THROW(Predicate::formatWithArguments(format, arguments), Exception) << format;
}

TEST_F(PredicateTest, FiltersPlainListsAndWritesItselfBack) {
    auto predicate = Predicate::format("role == %@ AND (age > 30 OR name BEGINSWITH[c] \"a\")", "OWNER");
    Value people = Value::parse(R"([{"name": "ann", "role": "OWNER", "age": 20},
                                    {"name": "bob", "role": "OWNER", "age": 40},
                                    {"name": "cy", "role": "MEMBER", "age": 50},
                                    "not a dictionary"])");
    // Ann is 20, so she passes only through the name, which matches a without regard to case; bob
    // passes through his age. Cy fails on the role although 50 is above 30, and the element that
    // is no dictionary is left out without an error.
    auto kept = predicate->filter(people);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["name"], "ann");
    EXPECT_EQ(kept[1]["name"], "bob");
    // The bound argument is written back as a quoted literal. The parentheses have to stay,
    // because AND binds tighter than OR and the text would otherwise mean something else.
    EXPECT_EQ(predicate->predicateFormat(), "role == \"OWNER\" AND (age > 30 OR name BEGINSWITH[c] \"a\")");

    auto links = fetch(*context, "Link");
    // Here the predicate runs over objects already fetched, and must pick the same two links as
    // the fetch with this format does above.
    auto open = Predicate::format("Priority == 'open'")->filter(links);
    EXPECT_EQ(strings(open, "Title"), (std::vector<std::string>{"Welcome", "' OR 1=1 --"}));
}

}  // namespace
