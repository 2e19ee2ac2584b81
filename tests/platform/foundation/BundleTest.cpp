/*
 * Covers how .strings text becomes a key-to-value table, and how a bundle picks tables, files and
 * images from a resource folder. The parser tests feed raw bytes to StringsTable::parse with no
 * files involved. The bundle tests share a fixture that writes a small resource tree under the
 * test's home folder and then makes it the main bundle, so each lookup can be compared with a
 * known path or text. Language choice hangs on process-wide state, the current Locale and the
 * standard UserDefaults, which tests change before a lookup. The last test looks at the
 * application's own resources folder instead.
 */
#include "platform/foundation/Bundle.h"

#include <fstream>
#include <functional>

#include "platform/foundation/Locale.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, because an ofstream does not. An existing file is
// truncated, which lets a test replace a fixture file. The temporary stream is closed at the end
// of its statement, so the bytes are on file before the caller goes on to a lookup.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Encodes the text as bytes after a byte order mark. U+00E6 becomes 00 E6 in big-endian order and
// E6 00 in little-endian; a surrogate pair is simply two units written one after the other.
std::string utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        // The braces build a two-character string from a list, so the zero byte that goes with
        // each ASCII letter is kept rather than ending the string.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

}  // namespace

// One table holds every accepted form, so an entry read wrongly may also upset those after it. The
// octal escapes \303\270 are the code points U+00C3 and U+00B8, hence four UTF-8 bytes in the
// result and not the single letter that the raw bytes C3 B8 would give. In LONE the letters "bc"
// after \UD83D are hex digits too, which shows that the escape takes four digits and no more.
TEST(StringsTableTest, ParsesEntriesCommentsAndEscapes) {
    auto entries = StringsTable::parse(
        "/* A block\n comment \"X\" = \"no\"; */\n"
        "// a line comment\n"
        "\"LOGIN_EXPIRED\" = \"Your session expired.\";\n"
        "\"QUOTE\"=\"say \\\"hi\\\"\\n\\tnow \\\\ done\";  \n"
        "\"UNICODE\" = \"\\U00e6\\u00F8 \\UD83D\\UDE00 k\\303\\270\";\n"
        "BARE_KEY = bare.value;\n"
        "\"SELF\";\n"
        "\"EMPTY\" = \"\";\n"
        "\"UTF8\" = \"Kr\xC3\xB8ner\";\n"
        "\"LONE\" = \"a\\UD83Dbc\\UD83D\";\n");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->at("LOGIN_EXPIRED"), "Your session expired.");
    EXPECT_EQ(entries->at("QUOTE"), "say \"hi\"\n\tnow \\ done");
    // \U escapes are UTF-16 units: a surrogate pair is one character; octal escapes give code points.
    EXPECT_EQ(entries->at("UNICODE"), "\xC3\xA6\xC3\xB8 \xF0\x9F\x98\x80 k\xC3\x83\xC2\xB8");
    EXPECT_EQ(entries->at("BARE_KEY"), "bare.value");
    EXPECT_EQ(entries->at("SELF"), "SELF");
    EXPECT_EQ(entries->at("EMPTY"), "");
    EXPECT_EQ(entries->at("UTF8"), "Kr\xC3\xB8ner");
    // A high surrogate with no low one after it stands for the replacement character, before text or the end.
    EXPECT_EQ(entries->at("LONE"),
              "a\xEF\xBF\xBD"
              "bc\xEF\xBF\xBD");
    // The quoted pair inside the block comment must not become an entry.
    EXPECT_FALSE(entries->count("X"));
}

// The emoji lies above U+FFFF, so the source holds it as two UTF-16 units; both byte orders must
// join them into one four-byte UTF-8 character.
TEST(StringsTableTest, ReadsUtf16InBothByteOrdersAndUtf8WithMark) {
    std::u16string source = u"\"GREETING\" = \"Hej \u00E6\u00F8\u00E5 \U0001F600\";";
    for (bool bigEndian : {false, true}) {
        auto entries = StringsTable::parse(utf16(source, bigEndian));
        ASSERT_TRUE(entries) << bigEndian;
        EXPECT_EQ(entries->at("GREETING"), "Hej \xC3\xA6\xC3\xB8\xC3\xA5 \xF0\x9F\x98\x80");
    }
    // Dropping the two mark bytes leaves text that starts with 22 00. The parser has to recognise
    // little-endian UTF-16 from the content alone; big-endian without a mark is not covered here.
    auto noMark = utf16(source, false).substr(2);
    ASSERT_TRUE(StringsTable::parse(noMark));
    EXPECT_EQ(StringsTable::parse(noMark)->at("GREETING"), "Hej \xC3\xA6\xC3\xB8\xC3\xA5 \xF0\x9F\x98\x80");
    // The three mark bytes must be skipped, or they would become part of the first key and "A"
    // would not be found.
    auto marked = StringsTable::parse("\xEF\xBB\xBF\"A\" = \"b\";");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->at("A"), "b");
}

// The cases are, in order: no closing semicolon, no value, an unclosed string, an unclosed
// comment, no key, no equals sign and a \U escape with two digits. The error text is declared
// inside the loop, so a message left by one case cannot satisfy the next.
TEST(StringsTableTest, RejectsMalformedTables) {
    for (const char* text : {"\"A\" = \"b\"", "\"A\" = ;", "\"A\" = \"unterminated;", "/* open \"A\" = \"b\";",
                             "= \"b\";", "\"A\" \"b\";", "\"A\" = \"\\U12\";"}) {
        std::string error;
        EXPECT_FALSE(StringsTable::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // A table without entries is valid: empty text and text with only a comment both parse.
    EXPECT_TRUE(StringsTable::parse(""));
    EXPECT_TRUE(StringsTable::parse("  /* nothing */ \n"));
}

// Names in the tree are chosen so that a lookup in the wrong place shows: ONLY_MAIN exists only in
// the main table, quarvo_ok and Menu.png only in the sub-bundle. Logo has three variants while
// Flat has one, for the image fallbacks.
class BundleTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        root_ = home() / "resources";
        writeFile(root_ / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleDisplayName</key><string>Plain Name</string>
<key>CFBundleIdentifier</key><string>net.example.app</string>
<key>CFBundleShortVersionString</key><string>1.2.3</string>
<key>CFBundleVersion</key><string>123</string>
<key>CFBundleDevelopmentRegion</key><string>en</string>
</dict></plist>)");
        writeFile(root_ / "en.lproj" / "Localizable.strings",
                  "\"SERVICES_TITLE\" = \"Services\";\n\"ONLY_MAIN\" = \"main\";");
        writeFile(root_ / "en.lproj" / "Errors.strings", "\"E1\" = \"First error\";");
        writeFile(root_ / "en.lproj" / "InfoPlist.strings", "\"CFBundleDisplayName\" = \"Local Name\";");
        // The text stops after the equals sign, so parsing fails. The file lies in the root and
        // not in a language folder.
        writeFile(root_ / "Broken.strings", "\"A\" = ");
        writeFile(root_ / "config.xml", "<x/>");
        writeFile(root_ / "en.lproj" / "help.html", "<p/>");
        writeFile(root_ / "Logo.png", "1x");
        writeFile(root_ / "Logo@2x.png", "2x");
        writeFile(root_ / "Logo-568h@2x.png", "tall");
        writeFile(root_ / "Flat.png", "flat");
        writeFile(root_ / "icon.jpg", "jpg");
        writeFile(root_ / "QuarvoBundle.bundle" / "en.lproj" / "Localizable.strings", "\"quarvo_ok\" = \"OK\";");
        writeFile(root_ / "QuarvoBundle.bundle" / "Menu.png", "menu");
        Bundle::setMainBundlePath(root_);
    }
    fs::path root_;
};

// An entry in the table wins even when a default value is passed. Without an entry the default is
// returned, and if that is empty, the key itself: MISSING_KEY gives "x" with "x" and "MISSING_KEY"
// with "". A table that does not exist acts like one without the key.
TEST_F(BundleTest, LocalizedStringFollowsThePlatformFallbackRule) {
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    } cases[] = {
        {"SERVICES_TITLE", "", "Localizable", "Services"},
        {"SERVICES_TITLE", "x", "Localizable", "Services"},
        {"MISSING_KEY", "x", "Localizable", "x"},
        {"MISSING_KEY", "", "Localizable", "MISSING_KEY"},
        {"E1", "", "Errors", "First error"},
        {"SERVICES_TITLE", "", "Errors", "SERVICES_TITLE"},
        {"E1", "", "NoSuchTable", "E1"},
        {"SERVICES_TITLE", "", "", "Services"},  // empty table name: the default table
    };
    auto bundle = Bundle::mainBundle();
    for (const auto& c : cases) {
        EXPECT_EQ(bundle->localizedString(c.key, c.value, c.table), c.expected) << c.key << " / " << c.table;
    }
    EXPECT_EQ(localizedString("SERVICES_TITLE"), "Services");
}

// Lookups do not cross between bundles in either direction: a key or image known only to the other
// one is a miss. The folder's name works with or without its .bundle ending, and a path to a plain
// file gives no bundle.
TEST_F(BundleTest, SubBundleAnswersItsOwnTable) {
    auto sub = Bundle::mainBundle()->subBundle("QuarvoBundle");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub, Bundle::mainBundle()->subBundle("QuarvoBundle.bundle"));
    EXPECT_EQ(sub->bundlePath(), root_ / "QuarvoBundle.bundle");
    EXPECT_EQ(sub->localizedString("quarvo_ok", ""), "OK");
    EXPECT_EQ(sub->localizedString("ONLY_MAIN", ""), "ONLY_MAIN");
    EXPECT_EQ(Bundle::mainBundle()->localizedString("quarvo_ok", ""), "quarvo_ok");
    EXPECT_TRUE(sub->pathForImageNamed("Menu"));
    EXPECT_FALSE(Bundle::mainBundle()->pathForImageNamed("Menu"));
    EXPECT_FALSE(Bundle::mainBundle()->subBundle("Missing"));
    EXPECT_FALSE(Bundle::bundleWithPath(root_ / "config.xml"));
}

TEST_F(BundleTest, MalformedTableIsLoggedAndAnswersTheFallback) {
    EXPECT_EQ(Bundle::mainBundle()->localizedString("A", "", "Broken"), "A");
    // The check must come first and end the test, since back() on an empty list is undefined.
    ASSERT_FALSE(logLines().empty());
    EXPECT_NE(logLines().back().find("Broken.strings"), std::string::npos);
}

// The extension may come with a dot, without one, or inside the name with an empty extension
// argument. An empty name is a miss even with a valid extension.
TEST_F(BundleTest, FindsResourcesInTheFolderAndItsLocalisation) {
    auto bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle->pathForResource("config", "xml"), root_ / "config.xml");
    EXPECT_EQ(bundle->pathForResource("config", ".xml"), root_ / "config.xml");
    EXPECT_EQ(bundle->pathForResource("config.xml", ""), root_ / "config.xml");
    EXPECT_EQ(bundle->pathForResource("help", "html"), root_ / "en.lproj" / "help.html");
    EXPECT_FALSE(bundle->pathForResource("config", "json"));
    EXPECT_FALSE(bundle->pathForResource("", "xml"));
    EXPECT_FALSE(bundle->pathForResource("en", "lproj"));  // folders are not resources
}

TEST_F(BundleTest, ImageLookupFollowsScaleAndScreenNaming) {
    struct Case {
        const char* name;
        double scale;
        double height;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"Logo", 1, 480, "Logo.png"},     {"Logo", 2, 480, "Logo@2x.png"},     {"Logo", 2, 568, "Logo-568h@2x.png"},
        {"Logo", 1, 568, "Logo.png"},     {"Logo.png", 2, 480, "Logo@2x.png"}, {"Flat", 2, 568, "Flat.png"},
        {"icon.jpg", 2, 568, "icon.jpg"}, {"Nothing", 2, 568, nullptr},        {"", 1, 480, nullptr},
    };
    for (const auto& c : cases) {
        auto path = Bundle::mainBundle()->pathForImageNamed(c.name, c.scale, c.height);
        if (!c.expected) {
            EXPECT_FALSE(path) << c.name;
        } else {
            ASSERT_TRUE(path) << c.name;
            EXPECT_EQ(path->filename(), c.expected) << c.name << " @" << c.scale << " h" << c.height;
        }
    }
}

// The plain dictionary keeps the Info.plist value, while the localised one takes the name from
// InfoPlist.strings; displayName() follows the localised one.
TEST_F(BundleTest, InformationDictionaryAndItsLocalisedForm) {
    auto bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle->identifier(), "net.example.app");
    EXPECT_EQ(bundle->shortVersion(), "1.2.3");
    EXPECT_EQ(bundle->version(), "123");
    EXPECT_EQ(bundle->developmentRegion(), "en");
    EXPECT_EQ(values::string(bundle->infoDictionary(), Bundle::kDisplayNameKey), "Plain Name");
    EXPECT_EQ(values::string(bundle->localizedInfoDictionary(), Bundle::kDisplayNameKey), "Local Name");
    EXPECT_EQ(bundle->displayName(), "Local Name");
}

TEST_F(BundleTest, EmptyLocalisedDisplayNameFallsBackToThePlainOne) {
    // Overwritten before this bundle's first lookup, because a table already read would hide the
    // change.
    writeFile(root_ / "en.lproj" / "InfoPlist.strings", "\"CFBundleDisplayName\" = \"\";");
    EXPECT_EQ(Bundle::mainBundle()->displayName(), "Plain Name");
}

// There is no da_DK.lproj, so da_DK is served by the language folder da.lproj. German has no
// folder at all, and the lookup ends at the development region, en.
TEST_F(BundleTest, DeviceLanguageFolderWinsOverTheDevelopmentRegion) {
    writeFile(root_ / "da.lproj" / "Localizable.strings", "\"SERVICES_TITLE\" = \"Tjenester\";");
    Locale::setCurrent(Locale("da_DK"));
    Bundle::setMainBundlePath(root_);  // a fresh bundle: tables are read once per bundle
    EXPECT_EQ(Bundle::mainBundle()->localizedString("SERVICES_TITLE", ""), "Tjenester");
    Locale::setCurrent(Locale("de_DE"));
    Bundle::setMainBundlePath(root_);
    EXPECT_EQ(Bundle::mainBundle()->localizedString("SERVICES_TITLE", ""), "Services");
}

TEST_F(BundleTest, PreferredLanguagesOfTheApplicationComeFirst) {
    writeFile(root_ / "da.lproj" / "Localizable.strings", "\"SERVICES_TITLE\" = \"Tjenester\";");
    Locale::setCurrent(Locale("da_DK"));
    // The device still says Danish and da.lproj has the key, so an English answer can only come
    // from the preference.
    UserDefaults::standard()->setObject(Bundle::kPreferredLanguagesKey, Value::array({"en"}));
    EXPECT_EQ(Bundle::mainBundle()->localizedString("SERVICES_TITLE", ""), "Services");
}

// The localisation folders are kept by the bundle: a change of the languages after the first lookup, in the
// application's preferences or the device's locale, is still followed by the same bundle object.
TEST_F(BundleTest, LookupsOfOneBundleFollowLanguageChanges) {
    writeFile(root_ / "da.lproj" / "help.html", "<p>da</p>");
    writeFile(root_ / "Base.lproj" / "base.txt", "base");
    auto bundle = Bundle::mainBundle();
    const auto english = root_ / "en.lproj" / "help.html", danish = root_ / "da.lproj" / "help.html";
    // The steps build on each other and their order matters: removing the preference leads back to
    // Danish only because the locale set two steps earlier is still da_DK.
    struct Step {
        const char* what;
        std::function<void()> change;
        fs::path expected;
    } steps[] = {
        {"the development region", [] {}, english},
        {"the device speaks Danish", [] { Locale::setCurrent(Locale("da_DK")); }, danish},
        {"the application prefers English",
         [] { UserDefaults::standard()->setObject(Bundle::kPreferredLanguagesKey, Value::array({"en"})); }, english},
        {"the preference goes", [] { UserDefaults::standard()->removeObjectForKey(Bundle::kPreferredLanguagesKey); },
         danish},
        {"the device speaks German", [] { Locale::setCurrent(Locale("de_DE")); }, english},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(bundle->pathForResource("help", "html"), step.expected);
        // This file exists only in Base.lproj, so it must be found under each language; the two
        // misses after it must stay misses as well.
        EXPECT_EQ(bundle->pathForResource("base", "txt"), root_ / "Base.lproj" / "base.txt");
        EXPECT_FALSE(bundle->pathForResource("nothing", "html"));
        EXPECT_FALSE(bundle->pathForResource("help", "txt"));
    }
    // The order is full locale, language, development region, Base. The German names are listed
    // although the test wrote no such folders, so an entry here does not prove that a folder
    // exists.
    EXPECT_EQ(bundle->localizationFolders(),
              (std::vector<std::string>{"de_DE.lproj", "de.lproj", "en.lproj", "Base.lproj"}));
    // Files are looked up on every call: one written into a localisation folder later is found, one removed is not.
    writeFile(root_ / "en.lproj" / "late.txt", "late");
    EXPECT_EQ(bundle->pathForResource("late", "txt"), root_ / "en.lproj" / "late.txt");
    fs::remove(root_ / "en.lproj" / "late.txt");
    EXPECT_FALSE(bundle->pathForResource("late", "txt"));
    // A resource laid in wins over the bundle's own file.
    writeFile(home() / "brand" / "help.html", "<p>brand</p>");
    // Set with "html" and asked for with ".html": both spellings must lead to the same entry, and
    // the file may lie outside the bundle.
    bundle->setResourcePath("help", "html", home() / "brand" / "help.html");
    EXPECT_EQ(bundle->pathForResource("help", ".html"), home() / "brand" / "help.html");
}

// Has no set-up of its own that redirects the main bundle to a written tree.
class MainBundleTest : public testsupport::PlatformTest {};

TEST_F(MainBundleTest, ShippedResourcesDescribeTheApplication) {
    auto bundle = Bundle::mainBundle();
    // Compares the folders themselves and not their spelling, so a relative or linked path also
    // passes.
    EXPECT_TRUE(fs::equivalent(bundle->bundlePath(), sourceDir() / "resources"));
    EXPECT_EQ(bundle->developmentRegion(), "en");
    // Only presence is checked for these values, so they can change without touching the test.
    EXPECT_FALSE(bundle->identifier().empty());
    EXPECT_FALSE(bundle->shortVersion().empty());
    EXPECT_FALSE(bundle->version().empty());
    EXPECT_FALSE(bundle->displayName().empty());
    EXPECT_TRUE(fs::is_directory(bundle->bundlePath() / "en.lproj"));
}
