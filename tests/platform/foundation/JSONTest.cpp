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

}  // namespace
