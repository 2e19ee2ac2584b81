/*
 * Checks that objects can be created from a class name held as text, and what happens when the
 * name is unknown, replaced or removed. Two small classes, one derived from the other, are
 * registered at start-up and the tests reach them through the one shared registry. Since that
 * registry outlives a single test, changes to it have to be undone.
 */
#include "platform/foundation/ClassRegistry.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {
class NewsViewController : public Object {
public:
    static std::shared_ptr<NewsViewController> create() {
        return std::shared_ptr<NewsViewController>(new NewsViewController);
    }
};
class SupportViewController : public NewsViewController {
public:
    // Hides the inherited create(), which would otherwise be found under this class's name and
    // make a NewsViewController.
    static std::shared_ptr<SupportViewController> create() {
        return std::shared_ptr<SupportViewController>(new SupportViewController);
    }
};
// These objects are constructed during static initialisation, so both names are registered before
// a test body runs.
ClassRegistration<NewsViewController> registerNews("NewsViewController");
ClassRegistration<SupportViewController> registerSupport("SupportViewController");
}  // namespace

class ClassRegistryTest : public testsupport::PlatformTest {};

TEST_F(ClassRegistryTest, CreatesRegisteredClassesByNameAndNothingForUnknownNames) {
    auto news = ClassRegistry::shared().create("NewsViewController");
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->className(), "NewsViewController");
    EXPECT_TRUE(isKindOf<NewsViewController>(news));
    EXPECT_FALSE(isKindOf<SupportViewController>(news));

    auto support = ClassRegistry::shared().create("SupportViewController");
    EXPECT_EQ(support->className(), "SupportViewController");
    // The kind test accepts a derived object for its base; the check on news above shows that the
    // reverse does not hold.
    EXPECT_TRUE(isKindOf<NewsViewController>(support));

    EXPECT_EQ(ClassRegistry::shared().create("NoSuchViewController"), nullptr);
    EXPECT_EQ(ClassRegistry::shared().create(""), nullptr);
}

// Only create() reports an unknown name, in one line that quotes it; isRegistered() and factory()
// can be used to probe without filling the log.
TEST_F(ClassRegistryTest, AMissedLookupIsLoggedWhileTheQueriesStaySilent) {
    auto& registry = ClassRegistry::shared();
    EXPECT_FALSE(registry.isRegistered("NoSuchViewController"));
    EXPECT_FALSE(registry.factory("NoSuchViewController"));
    EXPECT_TRUE(registry.factory("NewsViewController"));
    EXPECT_TRUE(logLines().empty()) << "queries log nothing";

    EXPECT_EQ(registry.create("NoSuchViewController"), nullptr);
    // Ends the test on a wrong count, because indexing an empty list below would be undefined.
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("\"NoSuchViewController\""), std::string::npos) << logLines()[0];
    ASSERT_TRUE(registry.create("NewsViewController"));
    EXPECT_EQ(logLines().size(), 1u) << "a hit logs nothing";
}

TEST_F(ClassRegistryTest, AReplacedFactoryCanBePutBackAndANameForgotten) {
    auto& registry = ClassRegistry::shared();
    // Taken before the name is registered again, as the later registration replaces this factory.
    auto original = registry.factory("NewsViewController");
    registry.registerClass<SupportViewController>("NewsViewController");
    // className() tells the class of the object made, not the name it was asked for by.
    EXPECT_EQ(registry.create("NewsViewController")->className(), "SupportViewController")
        << "the last registration wins";
    // Without this step the shared registry would go on making SupportViewController objects under
    // the other class's name.
    registry.registerClass("NewsViewController", original);
    EXPECT_EQ(registry.create("NewsViewController")->className(), "NewsViewController");

    registry.registerClass<NewsViewController>("TemporaryName");
    registry.unregisterClass("TemporaryName");
    EXPECT_FALSE(registry.isRegistered("TemporaryName"));
}
