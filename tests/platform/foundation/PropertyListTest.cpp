/*
 * Checks that property lists come through writing and reading unchanged in XML and binary form,
 * and that bad input is reported instead of ending the process. Files go through writeFile and
 * then readDictionary or readFile, whose result holds a value or an error. Texts in memory go
 * through serialize and parse, whose result is simply empty on failure. The cases cover value
 * kinds, key order, nulls, NUL characters and nesting depth.
 */
#include "platform/foundation/PropertyList.h"

#include <fstream>

#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class PropertyListTest : public testsupport::PlatformTest {
protected:
    // One value of each kind the formats must tell apart, among them 9000000000, which doesn't fit
    // in 32 bits, and empty texts, lists and objects. The unicode text is split in two literals
    // because a hex escape takes in every hex digit after it, and the "be" that follows would be
    // read as part of the escape.
    static Value sample() {
        return Value{
            {"name", "Varko DK"},
            {"count", 42},
            {"negative", -7},
            {"large", 9000000000LL},
            {"ratio", 7.45},
            {"enabled", true},
            {"disabled", false},
            {"empty", ""},
            {"unicode",
             "K\xC3\xB8"
             "benhavn & <tags>"},
            {"data", Value::binary({0x00, 0xFF, 0x10, 0x80})},
            {"list", Value::array({1, "two", Value::array({3.5}), Value{{"deep", Value::object()}}})},
            {"nested", {{"inner", {{"zeta", 1}, {"alpha", 2}}}, {"emptyList", Value::array()}}},
        };
    }
};

TEST_F(PropertyListTest, RoundTripsNestedValuesInBothFormats) {
    for (auto format : {PropertyList::Format::XML, PropertyList::Format::Binary}) {
        auto path = home() / (format == PropertyList::Format::XML ? "a.plist" : "b.plist");
        ASSERT_TRUE(PropertyList::writeFile(path, sample(), format));
        auto result = PropertyList::readDictionary(path);
        ASSERT_TRUE(result) << PropertyList::describe(result.error);
        EXPECT_EQ(*result.value, sample());
        // Key order is kept, and data stays binary.
        EXPECT_EQ((*result.value)["nested"]["inner"].begin().key(), "zeta");
        // These checks pin the kind as well as the content: data must not come back as text, nor a
        // boolean as a number.
        EXPECT_TRUE((*result.value)["data"].is_binary());
        EXPECT_TRUE((*result.value)["ratio"].is_number_float());
        EXPECT_TRUE((*result.value)["enabled"].is_boolean());
    }
}

TEST_F(PropertyListTest, XmlFormIsTheStandardDocument) {
    auto xml = PropertyList::serialize(Value{{"n", -7}, {"d", Value::binary({'h', 'i'})}, {"b", true}});
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<integer>-7</integer>"), std::string::npos) << *xml;
    EXPECT_NE(xml->find("<data>"), std::string::npos) << *xml;
    // Data is written in base64: the two bytes of "hi" fill three characters, aGk, and one equals
    // sign pads them to four.
    EXPECT_NE(xml->find("aGk="), std::string::npos) << *xml;
    EXPECT_NE(xml->find("<true/>"), std::string::npos) << *xml;
}

TEST_F(PropertyListTest, ReadsDatesAsIsoTextAndNullsAreLeftOut) {
    auto value = PropertyList::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>when</key><date>2015-03-01T10:15:00Z</date></dict></plist>)");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["when"], "2015-03-01T10:15:00Z");

    // A null member disappears together with its key, and a null in a list closes up, so three
    // items become two. A null at the top leaves nothing to write, and serialize gives no result.
    auto written = PropertyList::serialize(Value{{"a", nullptr}, {"b", Value::array({1, nullptr, 2})}});
    ASSERT_TRUE(written);
    EXPECT_EQ(*PropertyList::parse(*written), (Value{{"b", Value::array({1, 2})}}));
    EXPECT_FALSE(PropertyList::serialize(nullptr));
}

TEST_F(PropertyListTest, ReportsMissingUnreadableAndNonDictionaryFiles) {
    auto list = home() / "list.plist";
    // A sound property list whose top level is an array: readDictionary must refuse it with its
    // own error, while readFile further down accepts it.
    ASSERT_TRUE(PropertyList::writeFile(list, Value::array({"a", "b"}), PropertyList::Format::Binary));
    auto garbage = home() / "garbage.plist";
    ASSERT_TRUE(writeFileAtomically(garbage, "this is not a property list"));
    auto truncated = home() / "truncated.plist";
    ASSERT_TRUE(writeFileAtomically(truncated, "<?xml version=\"1.0\"?><plist><dict><key>a</key>"));

    // Missing is kept for a path where nothing exists. A directory, such as home() itself, does
    // exist and therefore counts as unreadable, like text in no known format or XML that breaks
    // off.
    struct Case {
        std::filesystem::path path;
        PropertyList::Error expected;
        const char* description;
    } cases[] = {
        {home() / "nothing.plist", PropertyList::Error::Missing, "missing"},
        {garbage, PropertyList::Error::Unreadable, "unreadable"},
        {truncated, PropertyList::Error::Unreadable, "unreadable"},
        {home(), PropertyList::Error::Unreadable, "unreadable"},
        {list, PropertyList::Error::NotADictionary, "not a dictionary"},
    };
    for (const auto& c : cases) {
        auto result = PropertyList::readDictionary(c.path);
        EXPECT_FALSE(result) << c.path;
        EXPECT_EQ(result.error, c.expected) << c.path;
        EXPECT_EQ(PropertyList::describe(result.error), c.description);
    }
    auto any = PropertyList::readFile(list);
    ASSERT_TRUE(any);
    EXPECT_EQ(*any.value, Value::array({"a", "b"}));
}

// Property lists that used to end the process: a string holding a NUL character (binary: read, except in a UTF-16
// string, which the library may only read as a key; XML: no property list, since XML cannot carry one) and arrays
// nested far deeper than any file of ours.
TEST_F(PropertyListTest, NulCharactersAndDeepNestingNeverEndTheProcess) {
    const unsigned char binary[] = {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02, 0x51, 0x6b, 0x53,
                                    0x78, 0x00, 0x79, 0x08, 0x0b, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11};  // {"k": "x\0y"}
    // The length is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end.
    auto read = PropertyList::parse(std::string_view(reinterpret_cast<const char*>(binary), sizeof binary));
    ASSERT_TRUE(read);
    EXPECT_EQ(values::string(*read, "k").value_or("").substr(0, 1),
              "x");  // whether the part after NUL stays is the library's choice

    const unsigned char utf16Key[] = {0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd1, 0x01, 0x02,
                                      0x62, 0x00, 0xe9, 0x00, 0x00, 0x10, 0x01, 0x08, 0x0b, 0x10, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12};  // {"é\0": 1}
    // The text must be refused as a whole, not read with a shortened or missing key.
    EXPECT_FALSE(PropertyList::parse(std::string_view(reinterpret_cast<const char*>(utf16Key), sizeof utf16Key)));

    // The NUL is added as a counted string, since one written inside the literal would cut the
    // text off there.
    std::string xml = "<plist><dict><key>k</key><string>x" + std::string(1, '\0') + "y</string></dict></plist>";
    EXPECT_FALSE(PropertyList::parse(xml));

    auto nested = [](int depth) {
        std::string text = "<plist>";
        for (int i = 0; i < depth; ++i) text += "<array>";
        for (int i = 0; i < depth; ++i) text += "</array>";
        return text + "</plist>";
    };
    // The limit is inclusive: kMaxDepth arrays inside one another are read and one more is
    // refused. The 100000 levels show that the refusal also holds far beyond the limit, without
    // exhausting the stack.
    EXPECT_TRUE(PropertyList::parse(nested(PropertyList::kMaxDepth)));
    EXPECT_FALSE(PropertyList::parse(nested(PropertyList::kMaxDepth + 1)));
    EXPECT_FALSE(PropertyList::parse(nested(100000)));
}
