/*
 * Checks the helpers that read members out of parsed replies: by exact key, by dotted path, in any
 * letter case, or many names in one pass. The lookups answer with pointers into the reply, so the
 * tests tell an absent member (nullptr) from one that holds a JSON null. The one-pass reader is
 * checked against the single lookup, which serves as its reference. The last two tests cover
 * turning a value into a list and merging arrays.
 */
#include "data/ReplyFields.h"
#include "data/SafeValues.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class SafeValuesTest : public testsupport::PlatformTest {};

TEST_F(SafeValuesTest, SafePlainAndAnyCaseReads) {
    Value reply = Value::parse(R"({"Name": "Max", "Gone": null, "@id": null, "Count": 3,
                                   "CustomerInfo": {"CustomerId": "C-1", "Empty": null}, "allowLogon_iOS": "true"})");
    EXPECT_EQ(SafeValues::safeTextForKey(reply, "Name"), "Max");
    EXPECT_EQ(SafeValues::safeValueForKey(reply, "Gone"), nullptr);
    ASSERT_NE(SafeValues::plainValueForKey(reply, "@id"), nullptr);  // plain keeps the null
    EXPECT_TRUE(SafeValues::plainValueForKey(reply, "@id")->is_null());
    EXPECT_EQ(SafeValues::plainTextForKey(reply, "@id"), std::nullopt);
    EXPECT_EQ(SafeValues::safeTextForKey(reply, "Count"), "3");
    EXPECT_EQ(SafeValues::safeValueForKey(reply, "Missing"), nullptr);
    // A value that is not an object has no members, so the lookup answers nullptr instead of
    // failing.
    EXPECT_EQ(SafeValues::safeValueForKey(Value("text"), "Name"), nullptr);

    EXPECT_EQ(*SafeValues::safeValueForKeyPath(reply, "CustomerInfo.CustomerId"), "C-1");
    EXPECT_EQ(SafeValues::safeValueForKeyPath(reply, "CustomerInfo.Empty"), nullptr);
    EXPECT_EQ(SafeValues::safeValueForKeyPath(reply, "CustomerInfo.Missing.Deeper"), nullptr);
    // "Name" holds the text "Max", so the path cannot go a level deeper and ends in nullptr.
    EXPECT_EQ(SafeValues::safeValueForKeyPath(reply, "Name.Deeper"), nullptr);

    EXPECT_EQ(*SafeValues::objectForCaseInsensitiveKey(reply, "ALLOWLOGON_IOS"), "true");
    EXPECT_TRUE(SafeValues::objectForCaseInsensitiveKey(reply, "gone")->is_null());
    // Letter case is ignored but the whole key must match: "allowLogon" is a mere prefix of
    // "allowLogon_iOS".
    EXPECT_EQ(SafeValues::objectForCaseInsensitiveKey(reply, "allowLogon"), nullptr);
}

TEST_F(SafeValuesTest, FieldsReadInOnePassAreThoseALookUpByNameFinds) {
    // Names of one length differing inside, a name that is a prefix of another, an "@" name and an empty one.
    static const reply::FieldNames<9> names{"Name",         "Type", "Unit", "Used",
                                            "UsedUp",       "@id",  "",     "CommitmentStart",
                                            "CommitmentEnd"};
    Value many = Value::object();  // more members than a dictionary searches in order
    for (int i = 0; i < 40; ++i) many["extra" + std::to_string(i)] = i;
    many["Used"] = "7";
    many["@id"] = nullptr;
    many["CommitmentEnd"] = Value::array({1});
    Value repeated = Value::object();  // a key met twice: the first member is the one found
    // Appending straight to the member storage skips the lookup by key, which is how one object
    // comes to hold "Name" twice.
    auto& members = repeated.get_ref<Value::object_t&>();
    members.emplace_back("Name", "first");
    members.emplace_back("Name", "second");
    members.emplace_back("", "empty key");
    const std::vector<Value> records = {
        Value::parse(R"({"Name": "Max", "Type": null, "Unit": 3, "UsedUp": true, "name": "lower", "Nam": "x"})"),
        Value::object(),
        many,
        repeated,
        Value::array({Value{{"Name", "in a list"}}}),
        Value("Name"),
        Value(),
    };
    for (const auto& original : records) {
        SCOPED_TRACE(original.dump());
        Value record = original;
        auto fields = names.read(record);
        auto readOnly = names.read(static_cast<const Value&>(record));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // These are pointers, so equality means both reads found the very same member of this
            // record, not just equal values. For the repeated key that settles which of the two
            // was taken.
            EXPECT_EQ(fields[i], SafeValues::plainValueForKey(record, names.name(i))) << names.name(i);
            EXPECT_EQ(readOnly[i], fields[i]) << names.name(i);
        }
    }
    // The cast picks the pointer overload. A null record gives the same result as one with none of
    // the names: each field is null.
    EXPECT_EQ(names.read(static_cast<Value*>(nullptr)), reply::FieldNames<9>::Fields{});
}

TEST_F(SafeValuesTest, ListOrOne) {
    Value one = {{"a", 1}};
    Value list = Value::array({one, one});
    EXPECT_EQ(SafeValues::listOrOne(&list).size(), 2u);
    ASSERT_EQ(SafeValues::listOrOne(&one).size(), 1u);
    // A single object is wrapped as a list of one that points at the caller's value, so that value
    // must outlive the list.
    EXPECT_EQ(SafeValues::listOrOne(&one)[0], &one);
    Value text = "x", null;
    EXPECT_TRUE(SafeValues::listOrOne(&text).empty());
    EXPECT_TRUE(SafeValues::listOrOne(&null).empty());
    EXPECT_TRUE(SafeValues::listOrOne(nullptr).empty());
}

TEST_F(SafeValuesTest, AddNotExistObjectsKeepsOrderAndRepeatsOfTheArgument) {
    Value receiver = Value::array({"a", "b"});
    Value other = Value::array({"b", "c", "c", "a", "d"});
    // Elements are checked against the receiver as it was before the call: "b" and "a" are
    // skipped, while both "c" entries go in because the first one added does not block the second.
    EXPECT_EQ(SelfServiceArray::addNotExistObjectFromArray(receiver, other), Value::array({"a", "b", "c", "c", "d"}));
}

}  // namespace
