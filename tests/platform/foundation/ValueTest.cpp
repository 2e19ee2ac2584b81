#include <clocale>
#include <vector>

#include "platform/foundation/Value.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {
// Runs `body` under a comma-decimal C locale when the machine has one.
template <class Body>
void underCommaLocale(Body body) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    bool switched =
        std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "da_DK.UTF-8") != nullptr;
    body(switched);
    std::setlocale(LC_ALL, saved.c_str());
}
}  // namespace

class ValueTest : public testsupport::PlatformTest {};

TEST_F(ValueTest, SafeReadersAnswerAbsentForMissingKeysAndWrongTypes) {
    Value reply = Value::parse(R"({"Name":"STS","count":3,"ratio":2.5,"flag":true,"none":null,"list":[1],"dict":{}})");
    EXPECT_EQ(values::string(reply, "Name"), "STS");
    EXPECT_EQ(values::string(reply, "count"), std::nullopt);
    EXPECT_EQ(values::integer(reply, "count"), 3);
    EXPECT_EQ(values::integer(reply, "ratio"), 2);
    EXPECT_EQ(values::number(reply, "Name"), std::nullopt);
    EXPECT_EQ(values::boolean(reply, "flag"), true);
    EXPECT_EQ(values::string(reply, "missing"), std::nullopt);
    EXPECT_TRUE(values::contains(reply, "none"));
    EXPECT_TRUE(values::isNull(reply, "none"));
    EXPECT_EQ(values::string(reply, "none"), std::nullopt);
    EXPECT_NE(values::array(reply, "list"), nullptr);
    EXPECT_EQ(values::array(reply, "dict"), nullptr);
    EXPECT_EQ(values::string(Value::array({1, 2}), "Name"), std::nullopt);
    EXPECT_EQ(values::at(reply["list"], 1), nullptr);
    EXPECT_EQ(values::at(reply["list"], -1), nullptr);
}

TEST_F(ValueTest, CaseInsensitiveLookupPrefersTheExactKey) {
    Value dict = {{"msisdn", "1"}, {"MSISDN", "2"}, {"Category", "DATA"}};
    EXPECT_EQ(*values::findCaseInsensitive(dict, "MSISDN"), "2");
    EXPECT_EQ(*values::findCaseInsensitive(dict, "category"), "DATA");
    EXPECT_EQ(values::findCaseInsensitive(dict, "unit"), nullptr);
}

struct TextNumberCase {
    const char* text;
    long long integer;
    double number;
    bool boolean;
};

TEST_F(ValueTest, TextNumberReadsFollowThePlatformRules) {
    const TextNumberCase cases[] = {
        {" 12abc", 12, 12, true}, {"", 0, 0, false},       {"3600.0", 3600, 3600, true}, {"-7.25", -7, -7.25, true},
        {"+4", 4, 4, true},       {"abc", 0, 0, false},    {"\t 0042", 42, 42, true},    {"1e3", 1, 1000, true},
        {".5", 0, 0.5, false},    {"0.5x", 0, 0.5, false}, {"YES", 0, 0, true},          {"true", 0, 0, true},
        {"no", 0, 0, false},      {"- 3", 0, 0, false},    {"3,5", 3, 3, true},
    };
    auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(text::integerValue(c.text), c.integer);
            EXPECT_DOUBLE_EQ(text::doubleValue(c.text), c.number);
            EXPECT_EQ(text::boolValue(c.text), c.boolean);
        }
    };
    check();
    underCommaLocale([&](bool switched) {
        EXPECT_TRUE(switched) << "no comma-decimal locale installed (locales-all)";
        check();
    });
}

TEST_F(ValueTest, FixedFormattingIsLocaleFree) {
    const std::pair<double, const char*> twoDecimals[] = {{1234.5, "1234.50"}, {0, "0.00"},
                                                          {-0.001, "-0.00"},   {2.675, "2.67"},
                                                          {1e6, "1000000.00"}, {-3.14159, "-3.14"}};
    auto check = [&] {
        for (auto [value, expected] : twoDecimals) EXPECT_EQ(text::formatFixed(value, 2), expected);
        EXPECT_EQ(text::formatFixed(3.5, 6), "3.500000");
        EXPECT_EQ(text::formatShortest(3.5), "3.5");
        EXPECT_EQ(text::formatShortest(12), "12");
    };
    check();
    underCommaLocale([&](bool) { check(); });
}

TEST_F(ValueTest, PlaceholderIsFilledLiterallyOnce) {
    EXPECT_EQ(text::fillPlaceholder("v %@", "1.2"), "v 1.2");
    EXPECT_EQ(text::fillPlaceholder("%n%@%@", "%s"), "%n%s%@");
    EXPECT_EQ(text::fillPlaceholder("no placeholder", "x"), "no placeholder");
}

// A dictionary keeps its members in the order they came, whether it is small (searched in order) or large (found
// through its index), through inserts, replacements, removals, copies and moves; a key met twice keeps its first
// member and place.
TEST_F(ValueTest, DictionariesKeepTheirOrderAndFindEveryKeyAtAnySize) {
    for (int size : {3, 8, 9, 40, 1000}) {
        Value dictionary = Value::object();
        std::vector<std::string> keys;
        for (int i = 0; i < size; ++i) {  // each once, in an order that is not sorted
            keys.push_back("key" + std::to_string(i * 7919 % size));
            dictionary[keys.back()] = i;
        }
        auto order = [](const Value& d) {
            std::vector<std::string> names;
            for (auto& [name, value] : d.items()) names.push_back(name);
            return names;
        };
        EXPECT_EQ(order(dictionary), keys) << size;
        for (auto& key : keys) EXPECT_TRUE(values::contains(dictionary, key)) << size << " " << key;
        EXPECT_FALSE(values::contains(dictionary, "missing"));

        // A key given again keeps its place; a removed key is gone and the rest keep their order.
        dictionary[keys.front()] = "again";
        EXPECT_EQ(order(dictionary), keys);
        EXPECT_EQ(dictionary[keys.front()], "again");
        dictionary.erase(keys[keys.size() / 2]);
        keys.erase(keys.begin() + static_cast<long>(keys.size() / 2));
        EXPECT_EQ(order(dictionary), keys) << size;
        for (auto& key : keys) EXPECT_TRUE(values::contains(dictionary, key)) << size << " " << key;
        dictionary["appended"] = 1;
        keys.push_back("appended");

        const Value copy = dictionary;
        Value moved = Value(copy);
        Value target = Value::object();
        target = std::move(moved);
        for (const Value* d : {&copy, static_cast<const Value*>(&target)}) {
            EXPECT_EQ(order(*d), keys) << size;
            for (auto& key : keys) EXPECT_NE(values::find(*d, key), nullptr) << size << " " << key;
            EXPECT_EQ(values::find(*d, "missing"), nullptr);
        }
        EXPECT_EQ(copy, dictionary);
        target.clear();
        EXPECT_EQ(values::find(target, keys.front()), nullptr);
    }

    // Appending members directly (a builder that knows its keys): a key met twice is found at its first place.
    Value built = Value::object();
    auto& members = built.get_ref<Value::object_t&>();
    for (int i = 0; i < 20; ++i) members.emplace_back("k" + std::to_string(i % 15), i);
    EXPECT_EQ(built.size(), 20u);
    EXPECT_EQ(built["k3"], 3);
    EXPECT_EQ(built.find("k14").value(), 14);
    EXPECT_EQ(built.dump().substr(0, 17), R"({"k0":0,"k1":1,"k)");

    // Read JSON keeps a repeated key's first place and its last value, as before.
    EXPECT_EQ(Value::parse(R"({"b":1,"a":2,"b":3})").dump(), R"({"b":3,"a":2})");
}

namespace {
// A member value that counts its copies.
struct Counted {
    static inline int copies = 0;
    int value = 0;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++copies; }
    Counted(Counted&& other) noexcept : value(other.value) { other.value = -1; }
    Counted& operator=(const Counted& other) {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept {
        value = other.value;
        other.value = -1;
        return *this;
    }
};
}  // namespace

// A member table that grows moves its values (it copies the keys only), through every way of adding; a member
// added from one of the table's own members, as the table grows, is made from it before it moves.
TEST_F(ValueTest, DictionariesGrowWithoutCopyingTheirValues) {
    using Table = ValueMap<std::string, Counted>;
    Counted::copies = 0;
    Table table;
    for (int i = 0; i < 100; ++i) {
        const std::string key = "member number " + std::to_string(i);  // longer than a short text
        switch (i % 4) {
            case 0: table.emplace(key, Counted(i)); break;
            case 1: table.emplace_back(key, Counted(i)); break;
            case 2: table.push_back({key, Counted(i)}); break;
            default: table.insert(Table::value_type{key, Counted(i)}); break;
        }
    }
    EXPECT_EQ(Counted::copies, 0);
    ASSERT_EQ(table.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const std::string key = "member number " + std::to_string(i);
        EXPECT_EQ(table[i].first, key);
        EXPECT_EQ(table.at(key).value, i);
    }

    Table small;
    small.emplace("a", Counted(7));
    ASSERT_EQ(small.size(), small.capacity());
    small.emplace_back("b", small.at("a"));
    EXPECT_EQ(small.at("a").value, 7);
    EXPECT_EQ(small.at("b").value, 7);

    // Nested dictionaries move whole: a value read from outside keeps what it holds as it grows.
    Value outer = Value::object();
    for (int i = 0; i < 50; ++i) outer["k" + std::to_string(i)] = Value{{"inner", i}, {"list", {i, i + 1}}};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(outer["k" + std::to_string(i)]["list"][1], i + 1);
}
