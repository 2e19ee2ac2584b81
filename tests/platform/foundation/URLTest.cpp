#include "platform/foundation/URL.h"

#include "tests/support/PlatformTest.h"

using namespace platform;

class URLTest : public testsupport::PlatformTest {};

TEST_F(URLTest, ParsesTheParts) {
    auto url = URL::parse(
        "HTTPS://user:pa%40ss@api.example.com:8443/v1/sub%20scriptions/45%2F12?msisdn=%2B4512&x=a+b&flag#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->password(), "pa@ss");
    EXPECT_EQ(url->host(), "api.example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/v1/sub scriptions/45/12");
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"v1", "sub scriptions", "45/12"}));
    EXPECT_EQ(url->lastPathComponent(), "45/12");
    EXPECT_EQ(url->query(), "msisdn=%2B4512&x=a+b&flag");
    EXPECT_EQ(url->queryItems(),
              (std::vector<std::pair<std::string, std::string>>{{"msisdn", "+4512"}, {"x", "a+b"}, {"flag", ""}}));
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_TRUE(url->isAbsolute());

    auto ipv6 = URL::parse("http://[::1]:8080");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host(), "::1");
    EXPECT_EQ(ipv6->port(), 8080);
    EXPECT_EQ(ipv6->path(), "");

    auto relative = URL::parse("images/logo.png?v=2");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->isAbsolute());
    EXPECT_EQ(relative->lastPathComponent(), "logo.png");

    auto phone = URL::parse("tel:+4512345678");
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->scheme(), "tel");
    EXPECT_EQ(phone->path(), "+4512345678");
    EXPECT_EQ(phone->host(), "");
}

TEST_F(URLTest, TextsThatDoNotFormAnAddressAreRejected) {
    for (const char* text :
         {"", "http://exa mple.com", "http://example.com/a b", "http://example.com/%zz", "http://example.com/%4",
          "1http://example.com", "http://example.com:port/", "http://example.com:99999/", "http://example.com:/",
          "http://[::1/", "http://example.com/\"x\"", "http://example.com/<x>",
          "http://example.com/K\xC3\xB8"
          "benhavn",
          "http://a:b:c@host:1:2/"}) {
        EXPECT_FALSE(URL::parse(text)) << text;
    }
}

TEST_F(URLTest, EscapesPathSegmentsAndQueryValues) {
    EXPECT_EQ(URL::escape("a b/c?d&e=f+g#h%i~j.k_l-m"), "a%20b%2Fc%3Fd%26e%3Df%2Bg%23h%25i~j.k_l-m");
    EXPECT_EQ(URL::escape("K\xC3\xB8"
                          "benhavn"),
              "K%C3%B8benhavn");
    EXPECT_EQ(URL::unescape("K%C3%B8benhavn+1"),
              "K\xC3\xB8"
              "benhavn+1");
    EXPECT_FALSE(URL::unescape("%G1"));
    EXPECT_FALSE(URL::unescape("abc%"));

    // A hostile segment or value stays inside its own part.
    auto url =
        URL::make("https", "api.example.com", {"subscriptions", "../admin?x=1#y"}, {{"msisdn", "+45 12&role=admin"}});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(),
              "https://api.example.com/subscriptions/..%2Fadmin%3Fx%3D1%23y?msisdn=%2B45%2012%26role%3Dadmin");
    EXPECT_EQ(url->pathComponents(), (std::vector<std::string>{"subscriptions", "../admin?x=1#y"}));
    EXPECT_EQ(url->queryItems(), (std::vector<std::pair<std::string, std::string>>{{"msisdn", "+45 12&role=admin"}}));
    auto reparsed = URL::parse(url->absoluteString());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, *url);

    auto base = URL::parse("http://127.0.0.1:8080/api/?a=1");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->appendingPathComponent("x y").appendingQueryItem("b", "2").absoluteString(),
              "http://127.0.0.1:8080/api/x%20y?a=1&b=2");
    EXPECT_FALSE(URL::make("https", "bad host"));
}
