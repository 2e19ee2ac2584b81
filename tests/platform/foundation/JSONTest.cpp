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

}  // namespace
