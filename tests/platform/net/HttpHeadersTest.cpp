#include "platform/net/HttpHeaders.h"

#include <gtest/gtest.h>

#include <string>

using platform::HttpHeaders;

// Every byte, alone and inside a field: a name is a token (letters, digits and "!#$%&'*+-.^_`|~"), a value is
// anything but CR, LF and NUL.
TEST(HttpHeadersTest, EveryByteIsJudgedByTheTokenAndLineRules) {
    const std::string tokenSymbols = "!#$%&'*+-.^_`|~";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool token = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (byte != 0 && tokenSymbols.find(c) != std::string::npos);
        const bool breaksLine = c == '\r' || c == '\n' || c == '\0';
        const std::string alone(1, c), inside = std::string("X-A") + c + "b";
        EXPECT_EQ(HttpHeaders::isValidName(alone), token) << byte;
        EXPECT_EQ(HttpHeaders::isValidName(inside), token) << byte;
        EXPECT_EQ(HttpHeaders::isValidValue(alone), !breaksLine) << byte;
        EXPECT_EQ(HttpHeaders::isValidValue("value " + alone + " more"), !breaksLine) << byte;
    }
    EXPECT_FALSE(HttpHeaders::isValidName(""));
    EXPECT_TRUE(HttpHeaders::isValidValue(""));
}
