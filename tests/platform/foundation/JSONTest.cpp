#include "platform/foundation/JSON.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {

class JSONTest : public testsupport::PlatformTest {};

std::string nested(int depth, std::string_view open, std::string_view close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Outside JSON nested deeper than the limit is refused with a reason, whatever holds it; brackets inside texts
// do not count, and the deepest document allowed reads whole.
TEST_F(JSONTest, NestedTooDeepIsRefusedWithAReason) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {nested(kMaxJSONDepth, "[", "]"), true},
        {nested(kMaxJSONDepth, "{\"k\":", "}"), true},
        {nested(kMaxJSONDepth + 1, "[", "]"), false},
        {nested(kMaxJSONDepth + 1, "{\"a\":", "}"), false},
        {nested(20000, "[", "]"), false},
        {nested(20000, "{\"\\\"[\":", "}"), false},  // keys holding an escaped quote and a bracket
        {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", true},
        {nested(20000, "[", ""), false},  // never closed
    };
    for (const auto& c : cases) {
        std::string error;
        Value value = parseJSON(c.text, &error);
        EXPECT_EQ(!value.is_discarded(), c.accepted) << c.text.substr(0, 40);
        EXPECT_EQ(error.empty(), c.accepted) << c.text.substr(0, 40);
    }
    std::string error;
    EXPECT_TRUE(parseJSON(nested(20000, "[", "]"), &error).is_discarded());
    EXPECT_EQ(error, "JSON nested deeper than 128 levels");
    EXPECT_TRUE(parseJSON("{\"a\":", &error).is_discarded());
    EXPECT_EQ(error, "not JSON");
    EXPECT_EQ(parseJSON(R"({"a":[1,{"b":"]}"}]})"), Value::parse(R"({"a":[1,{"b":"]}"}]})"));
}

// A text whose values would take more room than kMaxJSONValueBytes is refused before it is read, with its own
// kind; the bound counts the room of lists, members and long texts, so that a small text of many tiny items is
// measured by what it becomes, and the replies of the back end stay far below it.
TEST_F(JSONTest, TextsThatWouldTakeTooMuchRoomAreRefusedBeforeTheyAreRead) {
    auto many = [](std::string_view item, size_t bytes) {
        std::string text = "[";
        while (text.size() + item.size() + 2 <= bytes) text.append(item).append(",");
        text.back() = ']';
        return text;
    };
    struct Case {
        std::string name;
        std::string text;
        JSONRefusal refusal;
    };
    const Case cases[] = {
        {"2 MB of tiny numbers", many("0", 2 << 20), JSONRefusal::TooLarge},
        {"2 MB of empty objects", many("{}", 2 << 20), JSONRefusal::TooLarge},
        {"2 MB of small records", "{" + many("\"m\":{\"a\":1,\"b\":2}", 2 << 20).substr(1, std::string::npos) + "}",
         JSONRefusal::TooLarge},
        {"2 MB of long texts", many("\"" + std::string(300, 'x') + "\"", 2 << 20), JSONRefusal::None},
        {"200 KB of tiny numbers", many("0", 200 << 10), JSONRefusal::None},
        {"too deep", nested(kMaxJSONDepth + 1, "[", "]"), JSONRefusal::TooDeep},
        {"not JSON", "{\"a\":", JSONRefusal::NotJSON},
    };
    for (const auto& c : cases) {
        std::string error;
        JSONRefusal refusal = JSONRefusal::NotJSON;
        Value value = parseJSON(c.text, &error, &refusal);
        EXPECT_EQ(refusal, c.refusal) << c.name << ": " << error;
        EXPECT_EQ(value.is_discarded(), c.refusal != JSONRefusal::None) << c.name;
    }
    // The bound is never below what reading takes; the back end's largest demo reply is far inside it.
    std::string reply = many(R"({"Name":"Data EU","Used":"1.5","Max":"20","Unit":"GB"})", 20 << 10);
    EXPECT_LT(jsonValueBytesBound(reply), kMaxJSONValueBytes / 50);
    EXPECT_GT(jsonValueBytesBound(reply), reply.size());
}

// Whatever the text, parseJSON reads it as the library's own reader does: the same members in the same order,
// the same kinds of number, the same refusals, and the objects counted as jsonObjectCount counts them.
TEST_F(JSONTest, TextsAreReadAsTheLibraryReadsThem) {
    const std::string cases[] = {
        // numbers: signed, unsigned, at and past their ends, fractions, exponents, and what is no number
        "0",
        "-0",
        "7",
        "-7",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "9223372036854775808",
        "1.5",
        "-0.0",
        "1e3",
        "1E+3",
        "2e-2",
        "1e400",
        "01",
        "-",
        "1.",
        ".5",
        "+1",
        "1x",
        "[1,-2,3.25,4e1]",
        // texts: escapes, UTF-8 well-formed and not, control characters, DEL
        R"("a\"b\\c\/d\n\u00e6\ud83d\ude00")",
        R"("\ud83d")",
        R"("\x")",
        "\"\xc3\xa6\xe2\x82\xac\xf0\x9f\x98\x80\"",
        "\"\xc3\"",
        "\"\xc0\xaf\"",
        "\"\xe0\x9f\xbf\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf5\x80\x80\x80\"",
        "\"\xe2\x82\"",
        "\"a\tb\"",
        std::string("\"a\0b\"", 5),
        "\"\x7f\"",
        "\"",
        // literals and what follows them
        "true",
        "false",
        "null",
        "truex",
        "nul",
        "[true,false,null]",
        "[true ,false\t,\r\nnull ]",
        // structure: empty containers, blanks everywhere, trailing commas, trailing text, a byte order mark
        "{}",
        "[]",
        "{ }",
        "[ ]",
        " \t\r\n{ \"a\" : [ 1 , { } ] } \n",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{1:2}",
        "[1] 2",
        "[1]]",
        "",
        "   ",
        "\xef\xbb\xbf{\"a\":1}",
        "\xef\xbb{}",
        "{\"a\":1}/",
        "[1,/*c*/2]",
        // a key met twice keeps its first place and takes its last value, objects inside the lost one uncounted
        R"({"b":1,"a":2,"b":3})",
        R"({"a":{"x":{"y":1}},"b":[{}],"a":[{"z":{}}]})",
        R"({"a":{},"a":1})",
        R"({"a":1,"a":{"b":{}}})",
        // a reply as the back end writes it, and one with a text it escapes
        R"({"Balance":[{"@type":"PRE","Amount":"87.50","QuotaUsage":{"Quota":{"Used":"112.50","ServiceId":["X"]}}}]})",
        R"({"Name":"Kai \"K\" Lindqvist","Phone":"4520000001","Tags":[]})",
    };
    for (const auto& text : cases) {
        std::size_t objects = 12345;
        Value read = parseJSON(text, nullptr, nullptr, &objects);
        Value reference = Value::parse(text, nullptr, false);
        EXPECT_EQ(read.is_discarded(), reference.is_discarded()) << text;
        EXPECT_TRUE(sameJSONValue(read, reference)) << text << " -> " << read.dump() << " / " << reference.dump();
        EXPECT_EQ(objects, jsonObjectCount(reference)) << text;
    }
    // Many members (the dictionary is indexed) with keys met again, nested as deep as allowed, and a long text.
    std::string wide = "{";
    for (int i = 0; i < 300; ++i)
        wide += std::string(i ? "," : "") + "\"k" + std::to_string(i % 250) + "\":{\"v\":" + std::to_string(i) + "}";
    wide += "}";
    const std::string texts[] = {wide, nested(kMaxJSONDepth, "{\"k\":", "}"),
                                 "[\"" + std::string(5000, 'x') + "\"," + nested(kMaxJSONDepth - 1, "[", "]") + "]"};
    for (const auto& text : texts) {
        std::size_t objects = 0;
        Value read = parseJSON(text, nullptr, nullptr, &objects);
        ASSERT_FALSE(read.is_discarded());
        EXPECT_TRUE(sameJSONValue(read, Value::parse(text))) << text.substr(0, 60);
        EXPECT_EQ(objects, jsonObjectCount(read));
    }
    EXPECT_EQ(parseJSON(wide)["k3"]["v"], 253);
}

}  // namespace
