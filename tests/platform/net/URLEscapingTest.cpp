#include "platform/net/URLEscaping.h"

#include <gtest/gtest.h>

namespace esc = platform::urlescaping;

namespace {

TEST(URLEscapingTest, PathSegmentsAndQueryValuesEscapeEverythingButUnreservedBytes) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"plain-Text_1.~", "plain-Text_1.~"},
        {"a b", "a%20b"},
        {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"x&y=z+1", "x%26y%3Dz%2B1"},
        {"ä", "%C3%A4"},
        {"%41", "%2541"},
        {"", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(esc::escapePathSegment(c.in), c.out) << c.in;
        EXPECT_EQ(esc::escapeQueryValue(c.in), c.out) << c.in;
        EXPECT_EQ(esc::unescape(c.out), c.in) << c.out;
    }
    EXPECT_FALSE(esc::unescape("%4"));
    EXPECT_FALSE(esc::unescape("%zz"));
}

TEST(URLEscapingTest, OnlyAbsoluteHttpAddressesForm) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const std::vector<Case> cases = {
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"HTTPS://Example.org", "https://Example.org/"},
        {"http://h/straße?q=ä", "http://h/stra%C3%9Fe?q=%C3%A4"},
        {"http://h/a b", std::nullopt},
        {"http://h/a?msisdn=1 2", std::nullopt},
        {"http://h/a\tb", std::nullopt},
        {"ftp://h/a", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"/relative/path", std::nullopt},
        {"http://", std::nullopt},
        {"http://h:99999/", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(esc::normalizedHTTPURL(c.in), c.out) << c.in;
}

}  // namespace
