/*
 * Checks percent-escaping and the reading of http addresses, with libcurl as the yardstick. Fixed
 * tables pin down single rules; byte by byte and with random addresses, results are then compared
 * with what libcurl makes of the same input. The central rule is that plainHTTPURL may accept an
 * address only if normalizedHTTPURL and originOf then give exactly libcurl's answer. Being refused
 * by plainHTTPURL is no error, as many valid addresses are.
 */
#include "platform/net/URLEscaping.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <random>

namespace esc = platform::urlescaping;

namespace {

// Both escaping functions share one table, and each row is also read backwards. "%41" shows why
// the percent sign itself is escaped: it becomes "%2541", which unescapes to "%41" again and not
// to "A".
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
    // One digit short, and two characters that are not hex digits: a malformed escape gives no
    // result instead of being passed through as text.
    EXPECT_FALSE(esc::unescape("%4"));
    EXPECT_FALSE(esc::unescape("%zz"));
    // Every byte, alone and after plain text (texts with nothing to escape skip libcurl), as libcurl escapes it.
    for (int byte = 1; byte < 256; ++byte) {
        // The "4529" in front puts the deciding byte at the end of a text that otherwise needs no
        // escaping, so a check that stops too early would miss it.
        for (std::string text :
             {std::string(1, static_cast<char>(byte)), "4529" + std::string(1, static_cast<char>(byte))}) {
            char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
            ASSERT_NE(escaped, nullptr);
            EXPECT_EQ(esc::escapeQueryValue(text), std::string(escaped)) << byte;
            // The string was allocated by libcurl and has to be released by it, after the
            // comparison has made its copy.
            curl_free(escaped);
        }
    }
}

TEST(URLEscapingTest, OnlyAbsoluteHttpAddressesForm) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    // An accepted address gets a lower-case scheme, at least "/" as path, and escapes for bytes
    // beyond ASCII, while the host keeps its case. A blank or tab refuses the whole address
    // instead of being escaped, in the query as in the path. 99999 fails because ports end at
    // 65535.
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

namespace {

// What libcurl alone makes of an address: its normal form and origin, as the slow path reads them.
struct CurlReading {
    // Both stay empty if libcurl refuses the address.
    std::optional<std::string> normal, origin;
};

CurlReading readWithCurl(const std::string& url) {
    CurlReading reading;
    CURLU* handle = curl_url();
    char* part = nullptr;
    // The address is read back with no flags set, so this is libcurl's default normal form.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_URL, &part, 0) == CURLUE_OK) {
        reading.normal = part;
        curl_free(part);
        // Null to begin with, so that a part libcurl cannot supply is seen as missing below.
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(handle, CURLUPART_HOST, &host, 0);
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
        if (scheme && host && port) reading.origin = std::string(scheme) + "://" + host + ":" + port;
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(handle);
    return reading;
}

}  // namespace

TEST(URLEscapingTest, PlainAddressesAreReadWithoutLibcurlAndAlikeWithIt) {
    struct Case {
        std::string url;
        bool plain;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8642/api/v2/subscriptions/4529000000/usage?from=2026-12-01&lang=da", true},
        {"https://selfservice.example.com/a/b.json?x=%C3%A4&y=a/b?c", true},
        {"http://h/", true},
        {"http://h:80/a", true},
        {"http://h/a/.b/..c", true},
        {"http://h", false},            // libcurl adds the "/"
        {"http://h/a?", false},         // libcurl drops the "?"
        {"http://H/a", false},          // kept as given, but not plainly
        {"HTTP://h/a", false},          // libcurl lower-cases the scheme
        {"http://127.1/", false},       // libcurl writes the number out
        {"http://0x7f.0.0.1/", false},  // likewise
        {"http://01.2.3.4/", false},    // likewise
        {"http://h:0080/", false},      // likewise
        {"http://h:/", false},          // libcurl drops the colon
        {"http://h/a/../b", false},     // dot segments are resolved
        {"http://h/a/./b", false},      // likewise
        {"http://h/a/.", false},        // likewise
        {"http://h/%2e%2e/b", false},   // escaped dots may be
        {"http://h/a#f", false},        // no fragment
        {"http://u:p@h/a", false},      // no user
        {"http://[::1]:80/", false},    // no bracketed host
        {"http://h/a b", false},        // refused by libcurl
        {"http://h/stra\xc3\x9f"
         "e",
         false},  // escaped first
        {"http://h/a%zz", false},
        {"http://h:65536/", false},
        {"ftp://h/a", false},
    };
    for (auto& c : cases) {
        auto plain = esc::plainHTTPURL(c.url);
        EXPECT_EQ(plain.has_value(), c.plain) << c.url;
        // Only accepted addresses have to agree with libcurl.
        if (!plain) continue;
        auto curl = readWithCurl(c.url);
        EXPECT_EQ(esc::normalizedHTTPURL(c.url), curl.normal) << c.url;
        EXPECT_EQ(esc::originOf(c.url), curl.origin) << c.url;
    }
    // Written out by hand, so that the form of an origin is also fixed independently of the helper
    // above: the port is present even when it is the default one.
    EXPECT_EQ(esc::originOf("https://selfservice.example.com/a"), "https://selfservice.example.com:443");
    EXPECT_EQ(esc::originOf("http://127.0.0.1:8642/a"), "http://127.0.0.1:8642");
}

// Addresses put together at random from the pieces that decide between the two ways: whatever is read without
// libcurl reads as libcurl reads it.
TEST(URLEscapingTest, RandomAddressesReadWithoutLibcurlMatchLibcurl) {
    // Each part mostly from what reads plainly, now and then from what does not.
    struct Choice {
        // Plain holds the usual picks, odd the rare ones. A plain piece does not promise a plain
        // address, since neighbours can combine.
        std::vector<std::string> plain, odd;
    };
    const Choice schemes = {{"http://", "https://"}, {"HTTP://", "http:/", "ftp://", "http:///"}};
    const Choice hosts = {{"h", "a.b", "a-b.c9", "127.0.0.1", "x1"},
                          {"a..b", "a.", "-a", "A", "127.1", "1.2.3", "01.2.3.4", "256.1.1.1", "0x7f.0.0.1", "x_y",
                           "[::1]", "u@h", "", "1.2.3.4.5"}};
    // Includes both sides of the upper bound: 65535 is the largest port number, 65536 one too
    // many.
    const Choice ports = {{"", ":80", ":443", ":8642", ":65535"}, {":", ":0", ":08", ":65536", ":x", ":123456"}};
    // Pieces are joined without separators, so harmless ones can form special cases: "/", ".." and
    // "/" in a row make a dot segment.
    const Choice pieces = {{"/", "a", "B", ".", "%41", "&", "=", ";", ":", "@",
                            "~", "_", "-", "+", "!",   "*", "'", "(", "?", ".."},
                           {"%2e", "%2E", "%4", "%zz", "#", " ", "\\", "{", "|", "^", "\"", "<", "\t", "\xc3\xa4", "//",
                            "/./", "/../"}};
    // The fixed seed lets a build go through the same addresses on each run, so a failure can be
    // repeated.
    std::mt19937 random(52);
    auto pick = [&](const Choice& choice) {
        // About one pick in ten is odd. Scheme, host and port are three picks, so roughly 73 in
        // 100 addresses (0.9 cubed) start with plain parts only.
        const auto& from = random() % 10 == 0 ? choice.odd : choice.plain;
        return from[random() % from.size()];
    };
    int plainCount = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string url = pick(schemes) + pick(hosts) + pick(ports);
        if (random() % 8 != 0) url += "/";
        for (int n = static_cast<int>(random() % 10); n > 0; --n) url += pick(pieces);
        if (!esc::plainHTTPURL(url)) continue;
        ++plainCount;
        auto curl = readWithCurl(url);
        ASSERT_EQ(esc::normalizedHTTPURL(url), curl.normal) << url;
        ASSERT_EQ(esc::originOf(url), curl.origin) << url;
    }
    // Without this bound a plainHTTPURL that refused everything would pass, as the loop would skip
    // each round.
    EXPECT_GT(plainCount, 2000) << "too few of the addresses read plainly to compare";
}
