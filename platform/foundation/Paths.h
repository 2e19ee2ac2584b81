#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The data home: documents, preferences, caches and the private folder (secrets).
// Chosen by `--home DIR`, else the environment variable SELFSERVICE_HOME, else
// $XDG_DATA_HOME/selfservice (~/.local/share/selfservice). Every folder is created with mode 0700.
class Paths {
public:
    static constexpr const char* kHomeEnvironmentVariable = "SELFSERVICE_HOME";

    static void setHome(const std::filesystem::path& home);
    // Moves on with every setHome(): what was read from the data home before may not be its now. Any thread.
    static std::uint64_t homeChanges();
    // Reads `--home DIR` or `--home=DIR` from the arguments, else the environment.
    static void configure(int argc, const char* const* argv);

    static std::filesystem::path home();
    static std::filesystem::path documents();
    static std::filesystem::path preferences();
    static std::filesystem::path caches();
    static std::filesystem::path privateFolder();
    // Where privateFolder() is, without creating or checking it (no disk access): for a look-up in what was
    // read from there before.
    static std::filesystem::path privateFolderLocation();
    // privateFolderLocation() as a text, kept with the home: a look-up per request puts no path together.
    static std::string privateFolderLocationText();

    static std::optional<std::string> homeArgument(int argc, const char* const* argv);
    static std::filesystem::path defaultHome();

    // Creates `folder` and its parents; the folder itself gets mode 0700.
    static bool ensurePrivateFolder(const std::filesystem::path& folder);

    // Whether files of `bytes` in all can be written into `folder` (made when missing): a file is made there and
    // removed again, so a folder that cannot be written answers no. Where the disk has less than kPlentyMargin
    // beyond `bytes` free (or fewer than kPlentyFiles files left, or tells nothing), the room is reserved in that
    // file, so a disk without the room answers no. `NoSpace` only when the disk answered so.
    enum class Room { Enough, NoSpace, NotWritable };
    static constexpr std::uintmax_t kPlentyMargin = 64u << 20;
    static constexpr std::uintmax_t kPlentyFiles = 64;
    static Room roomFor(const std::filesystem::path& folder, std::uintmax_t bytes);

    // Removes what atomic writes (writeFileAtomically) left when the process was ended in the middle of one: files
    // named "<name>.tmpXXXXXX" anywhere under `folder` (a secrets file among them may hold secrets). To be run
    // while no write of this data home is under way (at start, holding the home's lock). Answers how many went.
    static std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& folder);
};

// How long a write waits: user data (settings, secrets, pictures asked for) reaches the disk before the file takes
// its name; a copy that can be made or fetched again (caches, downloads checked when read) only needs the rename,
// so that a reader never sees it half-written, and a power cut at worst loses it.
enum class WriteDurability { Synced, Replaceable };

// Writes `bytes` to `path` atomically (a temporary file in the same folder, then rename) with `mode`.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0600,
                         WriteDurability durability = WriteDurability::Synced);
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace platform
