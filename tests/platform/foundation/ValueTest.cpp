#include <clocale>

#include "platform/foundation/Value.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {
// Runs `body` under a comma-decimal C locale when the machine has one.
template <class Body>
void underCommaLocale(Body body) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale(LC_ALL, "da_DK.UTF-8") != nullptr;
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
        {" 12abc", 12, 12, true},     {"", 0, 0, false},         {"3600.0", 3600, 3600, true},
        {"-7.25", -7, -7.25, true},  {"+4", 4, 4, true},        {"abc", 0, 0, false},
        {"\t 0042", 42, 42, true},    {"1e3", 1, 1000, true},    {".5", 0, 0.5, false},
        {"0.5x", 0, 0.5, false},      {"YES", 0, 0, true},       {"true", 0, 0, true},
        {"no", 0, 0, false},          {"- 3", 0, 0, false},      {"3,5", 3, 3, true},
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
    const std::pair<double, const char*> twoDecimals[] = {
        {1234.5, "1234.50"}, {0, "0.00"}, {-0.001, "-0.00"}, {2.675, "2.67"}, {1e6, "1000000.00"}, {-3.14159, "-3.14"}};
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
