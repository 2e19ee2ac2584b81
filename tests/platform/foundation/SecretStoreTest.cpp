#include <sys/stat.h>

#include "platform/foundation/FileWriter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Value.h"
#include "tests/support/PlatformTest.h"

using namespace platform;
namespace fs = std::filesystem;

class SecretStoreTest : public testsupport::PlatformTest {};

TEST_F(SecretStoreTest, RoundTripsAcrossInstancesInAPrivateFile) {
    const std::string secret = "s3cret-Ticket-9f8e7d";
    {
        SecretStore store;
        ASSERT_TRUE(store.set("selfservice.password", "4512345678", secret));
        ASSERT_TRUE(store.set("selfservice.password", "4587654321", "other-pass"));
    }
    SecretStore fresh;
    EXPECT_EQ(fresh.get("selfservice.password", "4512345678"), secret);
    EXPECT_EQ(fresh.get("selfservice.password", "nobody"), std::nullopt);
    EXPECT_EQ(fresh.get("other.service", "4512345678"), std::nullopt);

    ASSERT_TRUE(SecretStore::synchronize());
    auto file = Paths::privateFolder() / SecretStore::kFileName;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The secret's bytes are in that file and nowhere else in the data home.
    for (auto& entry : fs::recursive_directory_iterator(home())) {
        if (!entry.is_regular_file() || entry.path() == file) continue;
        auto bytes = readFile(entry.path()).value_or("");
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }

    EXPECT_TRUE(fresh.remove("selfservice.password", "4512345678"));
    EXPECT_EQ(SecretStore().get("selfservice.password", "4512345678"), std::nullopt);
    EXPECT_EQ(SecretStore().get("selfservice.password", "4587654321"), "other-pass");
}

TEST_F(SecretStoreTest, ALookUpFollowsTheHomeWhenItMoves) {
    SecretStore store;
    ASSERT_TRUE(store.set("selfservice.password", "4512345678", "first-home-pass"));
    const auto other = home() / "other-home";
    Paths::setHome(other);
    EXPECT_EQ(store.get("selfservice.password", "4512345678"), std::nullopt);
    EXPECT_EQ(Paths::privateFolderLocationText(), Paths::privateFolderLocation().native());
    ASSERT_TRUE(store.set("selfservice.password", "4512345678", "second-home-pass"));
    Paths::setHome(home());
    EXPECT_EQ(store.get("selfservice.password", "4512345678"), "first-home-pass");
    Paths::setHome(other);
    EXPECT_EQ(store.get("selfservice.password", "4512345678"), "second-home-pass");
    Paths::setHome(home());
}

TEST_F(SecretStoreTest, TheFileIsWrittenWhenASecretChangesAndHoldsTheLastOfABurst) {
    auto& writer = FileWriter::shared();
    ASSERT_TRUE(SecretStore::synchronize());
    for (int i = 0; i < 10; ++i) SecretStore::shared().set("selfservice.ticket", "user", "ticket-" + std::to_string(i));
    ASSERT_TRUE(SecretStore::synchronize());
    const auto written = writer.writeCount();
    SecretStore::shared().set("selfservice.ticket", "user", "ticket-9");  // the secret it holds: no write
    SecretStore::shared().remove("selfservice.ticket", "nobody");         // nothing to remove: no write
    ASSERT_TRUE(SecretStore::synchronize());
    EXPECT_EQ(writer.writeCount(), written);
    auto stored = Value::parse(readFile(Paths::privateFolder() / SecretStore::kFileName).value_or(""), nullptr, false);
    EXPECT_EQ(values::string(stored["selfservice.ticket"], "user"), "ticket-9");
    EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), "ticket-9");  // read back from the file
}

TEST_F(SecretStoreTest, LogMasksKeptSecrets) {
    SecretStore().set("selfservice.ticket", "user", "TICKET-abcdef");
    Log::info("sending cookie STS=TICKET-abcdef now");
    ASSERT_FALSE(logLines().empty());
    EXPECT_EQ(logLines().back().find("TICKET-abcdef"), std::string::npos);
}

TEST(PathsTest, HomeArgumentWinsOverTheEnvironment) {
    const char* argv[] = {"selfservice", "--brand", "Varko", "--home", "/tmp/somewhere"};
    EXPECT_EQ(Paths::homeArgument(5, argv), "/tmp/somewhere");
    const char* argv2[] = {"selfservice", "--home=/tmp/x"};
    EXPECT_EQ(Paths::homeArgument(2, argv2), "/tmp/x");
    const char* argv3[] = {"selfservice"};
    EXPECT_EQ(Paths::homeArgument(1, argv3), std::nullopt);
}

TEST_F(SecretStoreTest, AWriteThatFailsIsAnsweredAndNotKept) {
    ASSERT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "kept"));
    // The file's place taken by a folder: the replacement cannot be renamed into it.
    const auto file = Paths::privateFolder() / SecretStore::kFileName;
    ASSERT_TRUE(SecretStore::synchronize());
    fs::remove(file);
    fs::create_directories(file / "in-the-way");
    EXPECT_FALSE(SecretStore::shared().set("selfservice.ticket", "user", "lost"));
    EXPECT_NE(SecretStore::shared().get("selfservice.ticket", "user"), "lost") << "what is not on disk is not kept";
    EXPECT_TRUE(fs::is_directory(file / "in-the-way")) << "no file to set aside";

    fs::remove_all(file);
    EXPECT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "again"));
    ASSERT_TRUE(SecretStore::synchronize());
    EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), "again");
}

TEST_F(SecretStoreTest, AWriteGroupWaitsOnceWhenItClosesAndKeepsOnlyWhatReachedTheDisk) {
    const auto file = Paths::privateFolder() / SecretStore::kFileName;
    ASSERT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "before"));
    {
        SecretStore::WriteGroup group;
        EXPECT_TRUE(SecretStore::shared().set("selfservice.password", "user", "pass"));
        {
            SecretStore::WriteGroup inner;  // an inner group's end leaves the wait to the outer one
            EXPECT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "during"));
        }
        EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), "during");
    }
    // Closed: both changes are in the file as it stands, without a further wait.
    auto stored = Value::parse(readFile(file).value_or(""), nullptr, false);
    EXPECT_EQ(values::string(stored["selfservice.ticket"], "user"), "during");
    EXPECT_EQ(values::string(stored["selfservice.password"], "user"), "pass");

    // A group whose write fails: what it set is not kept once it closes, and setting it again writes again.
    fs::remove(file);
    fs::create_directories(file / "in-the-way");
    {
        SecretStore::WriteGroup group;
        EXPECT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "lost"));
    }
    EXPECT_NE(SecretStore::shared().get("selfservice.ticket", "user"), "lost");
    fs::remove_all(file);
    EXPECT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "lost"));
    ASSERT_TRUE(SecretStore::synchronize());
    EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), "lost");
}

TEST_F(SecretStoreTest, ADamagedFileIsLoggedAndSetAsideNotReadAsEmptyInSilence) {
    const auto file = Paths::privateFolder() / SecretStore::kFileName;
    ASSERT_TRUE(writeFileAtomically(file, "{\"selfservice.ticket\": {\"user\": \"tick"));
    ASSERT_TRUE(SecretStore::synchronize());
    EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), std::nullopt);
    bool logged = false;
    for (auto& line : logLines()) logged = logged || line.find("secrets file is damaged") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(readFile(fs::path(file.string() + ".damaged")), "{\"selfservice.ticket\": {\"user\": \"tick");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(SecretStore::shared().set("selfservice.ticket", "user", "new"));
    ASSERT_TRUE(SecretStore::synchronize());
    EXPECT_EQ(SecretStore::shared().get("selfservice.ticket", "user"), "new");
}

class PathsFilesTest : public testsupport::PlatformTest {};

TEST_F(PathsFilesTest, LeftoversOfUnfinishedAtomicWritesAreRemovedAndNothingElse) {
    const auto preferences = Paths::preferences(), secrets = Paths::privateFolder();
    const std::vector<fs::path> leftovers = {preferences / "defaults.plist.tmpAb12Cd",
                                             secrets / "secrets.json.tmp9zZ9zz", home() / "Caches/x/y.png.tmpQQQQQQ"};
    const std::vector<fs::path> kept = {preferences / "defaults.plist", preferences / "notes.tmp",
                                        preferences / "a.tmpABCDE",     preferences / "a.tmpABCDEFG",
                                        preferences / "a.tmp-ABCDE",    home() / "Documents/AppDB.sqlite"};
    for (auto& path : leftovers) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(writeFileAtomically(path, "half"));
    }
    for (auto& path : kept) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(writeFileAtomically(path, "whole"));
    }
    fs::create_directories(home() / "folder.tmpABCDEF");
    EXPECT_EQ(Paths::removeLeftoverTemporaryFiles(home()), leftovers.size());
    for (auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
    for (auto& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(home() / "folder.tmpABCDEF"));
}

TEST_F(PathsFilesTest, RoomIsToldApartFromAFolderThatCannotBeWritten) {
    EXPECT_EQ(Paths::roomFor(home() / "Documents", 1 << 20), Paths::Room::Enough);
    std::vector<fs::path> left;
    for (auto& entry : fs::directory_iterator(home() / "Documents")) left.push_back(entry.path());
    EXPECT_TRUE(left.empty()) << "the reserved room is given back";
    EXPECT_EQ(Paths::roomFor(home() / "Documents", std::uintmax_t(1) << 60), Paths::Room::NoSpace);
    ASSERT_TRUE(writeFileAtomically(home() / "plain-file", "x"));
    EXPECT_EQ(Paths::roomFor(home() / "plain-file" / "Documents", 1024), Paths::Room::NotWritable);
}
