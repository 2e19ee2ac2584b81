#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/FileWriter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedInstance.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class UserDefaultsTest : public testsupport::PlatformTest {};

TEST_F(UserDefaultsTest, RegisteredValuesShowUntilAnApplicationValueIsSetAndAfterItIsRemoved) {
    auto defaults = UserDefaults::standard();
    defaults->registerDefaults({{"DATE_FORMAT", "dd.MM.yyyy"}, {"CURRENCY", "kr."}});
    EXPECT_EQ(defaults->stringForKey("DATE_FORMAT"), "dd.MM.yyyy");

    defaults->setString("DATE_FORMAT", "MM/dd/yyyy");
    EXPECT_EQ(defaults->stringForKey("DATE_FORMAT"), "MM/dd/yyyy");
    defaults->registerDefaults({{"DATE_FORMAT", "yyyy"}});  // registration never hides an application value
    EXPECT_EQ(defaults->stringForKey("DATE_FORMAT"), "MM/dd/yyyy");

    defaults->removeObjectForKey("DATE_FORMAT");
    EXPECT_EQ(defaults->stringForKey("DATE_FORMAT"), "yyyy");
    defaults->setObject("CURRENCY", nullptr);  // null removes (the registered value shows again)
    EXPECT_EQ(defaults->stringForKey("CURRENCY"), "kr.");
    EXPECT_FALSE(defaults->objectForKey("NEVER_SET"));
    EXPECT_FALSE(defaults->persistentDomain().contains("CURRENCY"));
}

TEST_F(UserDefaultsTest, SynchronisedValuesAreReadBackByAFreshInstance) {
    {
        auto defaults = UserDefaults::standard();
        defaults->registerDefaults({{"registered", "only in memory"}});
        defaults->setString("msisdn", "4512345678");
        defaults->setInteger("count", -3);
        defaults->setBool("firstStart", false);
        defaults->setDouble("rate", 7.45);
        defaults->setObject("AppleLanguages", Value::array({"en"}));
        defaults->setObject("settings", {{"a", {{"b", 1}}}});
        defaults->setData("blob", {1, 2, 255});
        EXPECT_TRUE(defaults->synchronize());
    }
    SharedInstances::resetAll();

    auto fresh = UserDefaults::standard();
    EXPECT_EQ(fresh->stringForKey("msisdn"), "4512345678");
    EXPECT_EQ(fresh->integerForKey("count"), -3);
    EXPECT_EQ(fresh->objectForKey("firstStart"), Value(false));
    EXPECT_DOUBLE_EQ(fresh->doubleForKey("rate"), 7.45);
    EXPECT_EQ(fresh->stringArrayForKey("AppleLanguages"), std::vector<std::string>{"en"});
    EXPECT_EQ(fresh->dictionaryForKey("settings"), (Value{{"a", {{"b", 1}}}}));
    EXPECT_EQ(fresh->dataForKey("blob"), (std::vector<std::uint8_t>{1, 2, 255}));
    EXPECT_FALSE(fresh->objectForKey("registered"));

    // The file is private and lives in the preferences folder.
    struct stat info {};
    ASSERT_EQ(::stat(fresh->file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fresh->file().parent_path(), Paths::preferences());
}

TEST_F(UserDefaultsTest, TypedReadsFollowThePlatformConversions) {
    auto defaults = UserDefaults::standard();
    defaults->registerDefaults({{"int", 42},
                                {"float", 3.5},
                                {"textNumber", " 12abc"},
                                {"textReal", "2.75"},
                                {"yes", "YES"},
                                {"one", "1"},
                                {"true", "true"},
                                {"no", "NO"},
                                {"boolTrue", true},
                                {"zero", 0},
                                {"list", Value::array({"a", 1})},
                                {"dict", {{"k", "v"}}},
                                {"text", "hello"}});
    struct Case {
        const char* key;
        std::optional<std::string> text;
        long long integer;
        double real;
        bool boolean;
    } cases[] = {
        {"int", "42", 42, 42, true},
        {"float", "3.5", 3, 3.5, true},
        {"textNumber", " 12abc", 12, 12, true},
        {"textReal", "2.75", 2, 2.75, true},
        {"yes", "YES", 0, 0, true},
        {"one", "1", 1, 1, true},
        {"true", "true", 0, 0, true},
        {"no", "NO", 0, 0, false},
        {"boolTrue", "1", 1, 1, true},
        {"zero", "0", 0, 0, false},
        {"text", "hello", 0, 0, false},
        {"list", std::nullopt, 0, 0, false},
        {"dict", std::nullopt, 0, 0, false},
        {"missing", std::nullopt, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults->stringForKey(c.key), c.text) << c.key;
        EXPECT_EQ(defaults->integerForKey(c.key), c.integer) << c.key;
        EXPECT_DOUBLE_EQ(defaults->doubleForKey(c.key), c.real) << c.key;
        EXPECT_EQ(defaults->boolForKey(c.key), c.boolean) << c.key;
    }
    EXPECT_FALSE(defaults->dictionaryForKey("list"));
    EXPECT_FALSE(defaults->arrayForKey("dict"));
    EXPECT_FALSE(defaults->stringArrayForKey("list"));  // not all texts
    EXPECT_FALSE(defaults->dataForKey("text"));
}

TEST_F(UserDefaultsTest, MalformedFileStartsEmptyAndIsReplacedOnTheNextWrite) {
    auto file = Paths::preferences() / UserDefaults::kFileName;
    ASSERT_TRUE(writeFileAtomically(file, "<plist><array><string>x</string></array></plist>"));
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->persistentDomain(), Value::object());
    ASSERT_FALSE(logLines().empty());
    EXPECT_NE(logLines().back().find("not a dictionary"), std::string::npos);

    defaults->setString("k", "v");
    ASSERT_TRUE(defaults->synchronize());
    auto stored = PropertyList::readDictionary(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored.value, (Value{{"k", "v"}}));
}

TEST_F(UserDefaultsTest, TheChangesOfOneTurnAreWrittenOnceAndAnUnchangedValueNotAtAll) {
    auto defaults = UserDefaults::standard();
    auto& writer = FileWriter::shared();
    ASSERT_TRUE(writer.flush());
    const auto before = writer.writeCount();
    for (int i = 0; i < 20; ++i) defaults->setInteger("key" + std::to_string(i), i);
    defaults->removeObjectForKey("key0");
    runUntilIdle();
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.writeCount() - before, 1);
    auto stored = PropertyList::readDictionary(defaults->file());
    ASSERT_TRUE(stored.value);
    EXPECT_EQ(stored.value->size(), 19u);
    EXPECT_EQ((*stored.value)["key19"], 19);

    defaults->setInteger("key19", 19);  // the value it has: nothing to write
    runUntilIdle();
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(writer.writeCount() - before, 1);
}

TEST_F(UserDefaultsTest, ChangesPostTheChangeNotification) {
    auto observer = std::make_shared<int>(0);
    int posts = 0;
    NotificationCenter::defaultCenter().addObserver(observer, UserDefaults::kDidChangeNotification,
                                                    [&](const Notification&) { ++posts; });
    auto defaults = UserDefaults::standard();
    defaults->setBool("a", true);
    defaults->removeObjectForKey("a");
    defaults->removeObjectForKey("a");  // nothing to remove: no change
    EXPECT_EQ(posts, 2);
}

// A reader that keeps what it read beside the stamp must see every change that alters an answer, and may keep
// its copy through anything that does not.
TEST_F(UserDefaultsTest, TheStampMovesOnWithEveryChangeAndIsNeverSharedByTwoInstances) {
    auto defaults = UserDefaults::standard();
    struct Case {
        const char* name;
        std::function<void()> act;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"a new key", [&] { defaults->setString("URL", "http://a/"); }, true},
        {"the same value again", [&] { defaults->setString("URL", "http://a/"); }, false},
        {"another value", [&] { defaults->setString("URL", "http://b/"); }, true},
        {"a read", [&] { (void)defaults->stringForKey("URL"); }, false},
        {"a registered value",
         [&] {
             defaults->registerDefaults({{"HEADERS", {{"X-A", "1"}}}});
         },
         true},
        {"removed", [&] { defaults->removeObjectForKey("URL"); }, true},
        {"removed again", [&] { defaults->removeObjectForKey("URL"); }, false},
        {"set to null when absent", [&] { defaults->setObject("URL", nullptr); }, false},
        {"written to the file", [&] { defaults->synchronize(); }, false},
    };
    for (const auto& c : cases) {
        const auto before = defaults->changeStamp();
        c.act();
        EXPECT_EQ(defaults->changeStamp() != before, c.moves) << c.name;
    }
    // A change from another thread is seen by this one.
    const auto before = defaults->changeStamp();
    std::thread([&] { defaults->setInteger("fromAnotherThread", 1); }).join();
    EXPECT_NE(defaults->changeStamp(), before);

    auto other = UserDefaults::create(Paths::preferences() / "Other.plist");
    EXPECT_NE(other->changeStamp(), defaults->changeStamp());
}
