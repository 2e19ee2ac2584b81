#include "platform/foundation/DataHomeLock.h"

#include <sys/stat.h>

#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

using platform::DataHomeLock;

namespace {

class DataHomeLockTest : public testsupport::PlatformTest {};

TEST_F(DataHomeLockTest, OneHolderAtATimeAndTheSecondIsToldWhy) {
    const auto dataHome = home() / "app";
    std::string error;
    auto first = DataHomeLock::acquire(dataHome, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->file(), dataHome / DataHomeLock::kFileName);
    struct stat info {};
    ASSERT_EQ(::stat(first->file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(platform::readFile(first->file()), std::to_string(::getpid()) + "\n");

    // flock locks belong to an open file: a second opening is refused even inside one process.
    auto second = DataHomeLock::acquire(dataHome, &error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("in use by another instance"), std::string::npos) << error;
    EXPECT_EQ(platform::readFile(first->file()), std::to_string(::getpid()) + "\n") << "the holder's id stays";

    // Another home is another lock; a released lock can be taken again.
    EXPECT_TRUE(DataHomeLock::acquire(home() / "other"));
    first.reset();
    EXPECT_TRUE(DataHomeLock::acquire(dataHome, &error)) << error;
}

}  // namespace
