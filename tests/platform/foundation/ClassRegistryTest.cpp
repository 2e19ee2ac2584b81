#include "platform/foundation/ClassRegistry.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

namespace {
class NewsViewController : public Object {
public:
    static std::shared_ptr<NewsViewController> create() { return std::shared_ptr<NewsViewController>(new NewsViewController); }
};
class SupportViewController : public NewsViewController {
public:
    static std::shared_ptr<SupportViewController> create() {
        return std::shared_ptr<SupportViewController>(new SupportViewController);
    }
};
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
    EXPECT_TRUE(isKindOf<NewsViewController>(support));

    EXPECT_EQ(ClassRegistry::shared().create("NoSuchViewController"), nullptr);
    EXPECT_EQ(ClassRegistry::shared().create(""), nullptr);
}
