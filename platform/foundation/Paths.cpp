#include "platform/foundation/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {

namespace fs = std::filesystem;

namespace {
std::mutex pathsMutex;
std::optional<fs::path>& homeSlot() {
    static std::optional<fs::path> home;
    return home;
}
// The private folder's location as a text, made from the home in homeSlot() when first asked; empty until then.
std::string& privateFolderTextSlot() {
    static std::string text;
    return text;
}
}  // namespace

namespace {
std::atomic<std::uint64_t> homesSet{0};
}  // namespace

void Paths::setHome(const fs::path& home) {
    std::lock_guard lock(pathsMutex);
    homeSlot() = fs::absolute(home);
    privateFolderTextSlot().clear();
    homesSet.fetch_add(1);
}

std::uint64_t Paths::homeChanges() { return homesSet.load(); }

std::optional<std::string> Paths::homeArgument(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) return std::string(argv[i + 1]);
        if (arg.rfind("--home=", 0) == 0) return arg.substr(7);
    }
    return std::nullopt;
}

fs::path Paths::defaultHome() {
    if (const char* env = std::getenv(kHomeEnvironmentVariable); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "selfservice";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "selfservice";
}

void Paths::configure(int argc, const char* const* argv) {
    if (auto arg = homeArgument(argc, argv)) setHome(*arg);
    else
        setHome(defaultHome());
}

bool Paths::ensurePrivateFolder(const fs::path& folder) {
    // Asked on every path look-up: a folder that is already ours and private costs one stat.
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 07777) == 0700 &&
        info.st_uid == ::geteuid())
        return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) return false;
    return ::chmod(folder.c_str(), 0700) == 0;
}

namespace {
// The home set, else the default one from now on. pathsMutex held.
const fs::path& homeLocked() {
    if (!homeSlot()) homeSlot() = fs::absolute(Paths::defaultHome());
    return *homeSlot();
}

fs::path homeLocation() {
    std::lock_guard lock(pathsMutex);
    return homeLocked();
}

constexpr const char* kPrivateFolderName = "Private";
}  // namespace

fs::path Paths::home() {
    fs::path home = homeLocation();
    ensurePrivateFolder(home);
    return home;
}

namespace {
fs::path subfolder(const char* name) {
    auto folder = Paths::home() / name;
    Paths::ensurePrivateFolder(folder);
    return folder;
}
}  // namespace

fs::path Paths::privateFolderLocation() { return homeLocation() / kPrivateFolderName; }

std::string Paths::privateFolderLocationText() {
    std::lock_guard lock(pathsMutex);
    auto& text = privateFolderTextSlot();
    if (text.empty()) text = (homeLocked() / kPrivateFolderName).native();
    return text;
}

fs::path Paths::documents() { return subfolder("Documents"); }
fs::path Paths::preferences() { return subfolder("Preferences"); }
fs::path Paths::caches() { return subfolder("Caches"); }
fs::path Paths::privateFolder() { return subfolder(kPrivateFolderName); }

Paths::Room Paths::roomFor(const fs::path& folder, std::uintmax_t bytes) {
    if (!ensurePrivateFolder(folder)) return Room::NotWritable;
    // What the disk says it has free, first. Far more than asked for: a file made and removed again shows that the
    // folder can be written, and no room is reserved (reserving it and giving it back costs milliseconds). Close to
    // the need, or where the disk tells nothing, the room is reserved.
    struct statvfs disk {};
    const bool told = ::statvfs(folder.c_str(), &disk) == 0;
    if (told && (disk.f_flag & ST_RDONLY)) return Room::NotWritable;
    const bool plenty = told && static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize >= bytes + kPlentyMargin &&
                        (disk.f_files == 0 || disk.f_favail >= kPlentyFiles);
    std::string pattern = (folder / ".room.tmpXXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? Room::NoSpace : Room::NotWritable;
    int rc = plenty ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    ::close(fd);
    ::unlink(pattern.c_str());
    if (rc == 0) return Room::Enough;
    if (rc == ENOSPC || rc == EDQUOT || rc == EFBIG) return Room::NoSpace;
    // A file system that reserves no room in advance: what it says it has free.
    if (!told) return Room::Enough;
    return static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize >= bytes ? Room::Enough : Room::NoSpace;
}

namespace {
// "<name>.tmp" and the six letters or digits mkstemp puts in place of XXXXXX.
bool isLeftoverTemporaryName(const std::string& name) {
    if (name.size() < 10) return false;
    const size_t mark = name.size() - 10;
    if (name.compare(mark, 4, ".tmp") != 0) return false;
    for (size_t i = mark + 4; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}
}  // namespace

std::size_t Paths::removeLeftoverTemporaryFiles(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    // Links are not followed: only the data home's own files go.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        if (!isLeftoverTemporaryName(it->path().filename().string())) continue;
        std::error_code gone;
        if (fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

bool writeFileAtomically(const fs::path& path, const std::string& bytes, unsigned mode, WriteDurability durability) {
    auto temp = path;
    temp += ".tmpXXXXXX";
    std::string pattern = temp.string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) ok = false;
        else
            written += static_cast<size_t>(n);
    }
    ok = ok && (durability == WriteDurability::Replaceable || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace platform
