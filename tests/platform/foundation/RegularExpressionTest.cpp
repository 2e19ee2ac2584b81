#include "platform/foundation/RegularExpression.h"

#include "tests/support/PlatformTest.h"

using namespace platform;

class RegularExpressionTest : public testsupport::PlatformTest {};

TEST_F(RegularExpressionTest, MatchesMeansTheWholeText) {
    const char* phone = R"([-0-9 \(\)+]*)";
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {phone, "+45 (12) 34-56", true},
        {phone, "12a", false},
        {phone, "", true},
        {phone, "a12", false},
        {"[0-9]{4}", "1234", true},
        {"[0-9]{4}", "12345", false},  // a part matching is not enough
        {"[0-9]{4}", "x1234", false},
        {".+@.+\\..+", "user@example.com", true},
        {"\\p{L}+",
         "K\xC3\xB8"
         "benhavn",
         true},  // UTF-8 texts are read as characters
        {"...", "\xC3\xA6\xC3\xB8\xC3\xA5", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegularExpression::textMatches(c.text, c.pattern), c.matches) << c.pattern << " / " << c.text;
    }
    auto expression = RegularExpression::compile("[0-9]{4}");
    ASSERT_TRUE(expression);
    EXPECT_TRUE(expression->containsMatch("x1234y"));
    EXPECT_FALSE(expression->matches("x1234y"));
}

TEST_F(RegularExpressionTest, InvalidPatternMatchesNothingAndIsLogged) {
    std::string error;
    EXPECT_FALSE(RegularExpression::compile("[0-9", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RegularExpression::textMatches("1", "(1"));
    ASSERT_FALSE(logLines().empty());
    EXPECT_NE(logLines().back().find("invalid pattern"), std::string::npos);
}
