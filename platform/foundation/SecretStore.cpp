#include "platform/foundation/SecretStore.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/FileWriter.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::filesystem::path secretsFile() { return Paths::privateFolder() / SecretStore::kFileName; }
// The same file's name for a look-up in what was read (the folder is made and checked only by what writes there, or
// reads the file first), put together as a text: a look-up per request costs no path parsing.
std::string knownSecretsFile() {
    std::string file = Paths::privateFolderLocationText();
    if (!file.empty() && file.back() != '/') file += '/';
    return file += SecretStore::kFileName;
}

// The secrets of each file (by its name) as last read or written, so that a look-up does not read the file again.
// Guarded by the store's mutex.
std::map<std::string, Value, std::less<>>& knownFiles() {
    static std::map<std::string, Value, std::less<>> files;
    return files;
}
std::mutex knownFilesMutex;
// Moved on before anything that may change what a look-up answers (see SecretStore::changeStamp).
std::atomic<std::uint64_t> changes{0};
// The secrets files found damaged and moved aside in this process, until told (see SecretStore::takeReset).
std::set<std::filesystem::path>& resetFiles() {
    static std::set<std::filesystem::path> files;
    return files;
}

Value& contents(const std::filesystem::path& file) {
    auto& files = knownFiles();
    auto found = files.find(file.native());
    if (found != files.end()) return found->second;
    Value all = Value::object();
    if (auto bytes = readFile(file)) {
        auto parsed = platform::parseJSON(*bytes);
        std::error_code ec;
        if (parsed.is_object() || !std::filesystem::is_regular_file(file, ec)) {
            if (parsed.is_object()) all = std::move(parsed);
        } else {
            // A file that does not read as secrets is not taken for an empty one in silence: it is kept aside (one
            // copy, for a look by hand) and the store starts empty.
            auto aside = file;
            aside += ".damaged";
            std::filesystem::rename(file, aside, ec);
            resetFiles().insert(file);
            Log::error("SecretStore: the secrets file is damaged" +
                       std::string(ec ? " and could not be moved aside: " + ec.message()
                                      : "; it was moved aside to " + aside.filename().string()));
        }
    }
    return files.emplace(file.native(), std::move(all)).first->second;
}

// This thread's open write groups, and the files they have queued writes of.
thread_local int openGroups = 0;
thread_local std::set<std::filesystem::path> groupFiles;

// Waits for the file's queued write: the change is kept only when it reached the disk. On failure the secrets
// read from the file (with the change) are forgotten, so that the next look-up reads what the disk holds. With
// the store's mutex held.
bool settle(const std::filesystem::path& file) {
    if (FileWriter::shared().flush(file)) return true;
    Log::error("SecretStore: the secrets file could not be written");
    changes.fetch_add(1);
    knownFiles().erase(file.native());
    return false;
}

// Queues the file's write and waits for it, or within a write group leaves the wait to the group's end.
bool write(const std::filesystem::path& file, const Value& all) {
    FileWriter::shared().write(file, all.dump(), 0600);
    if (openGroups == 0) return settle(file);
    groupFiles.insert(file);
    return true;
}

void registerSecretStoreReset() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A test's data home is removed after the reset: what is queued for it is written first.
        SharedInstances::addReset([] { SecretStore::synchronize(); });
    });
}
}  // namespace

SecretStore::WriteGroup::WriteGroup() { ++openGroups; }

SecretStore::WriteGroup::~WriteGroup() {
    if (--openGroups > 0) return;
    std::lock_guard lock(knownFilesMutex);
    for (auto& file : groupFiles) settle(file);
    groupFiles.clear();
}

SecretStore& SecretStore::shared() {
    static SecretStore store;  // stateless: every call works on the current data home's file
    return store;
}

bool SecretStore::synchronize() {
    changes.fetch_add(1);
    bool written = FileWriter::shared().flush();
    std::lock_guard lock(knownFilesMutex);
    knownFiles().clear();
    return written;
}

std::optional<std::string> SecretStore::get(const std::string& service, const std::string& account) const {
    std::lock_guard lock(knownFilesMutex);
    auto known = knownFiles().find(knownSecretsFile());
    auto& all = known != knownFiles().end() ? known->second : contents(secretsFile());
    auto entries = values::dictionary(all, service);
    if (!entries) return std::nullopt;
    auto secret = values::string(*entries, account);
    if (secret) Log::addSecret(*secret);
    return secret;
}

bool SecretStore::set(const std::string& service, const std::string& account, const std::string& secret) {
    registerSecretStoreReset();
    changes.fetch_add(1);
    Log::addSecret(secret);
    std::lock_guard lock(knownFilesMutex);
    // A secret stored already as it is costs no look at the disk.
    if (auto known = knownFiles().find(knownSecretsFile()); known != knownFiles().end()) {
        auto entries = values::dictionary(known->second, service);
        auto stored = entries ? values::string(*entries, account) : std::nullopt;
        if (stored == secret) return true;
    }
    auto file = secretsFile();
    auto& all = contents(file);
    if (!all[service].is_object()) all[service] = Value::object();
    auto& slot = all[service][account];
    if (slot.is_string() && slot.get_ref<const std::string&>() == secret) return true;  // unchanged: no write
    slot = secret;
    return write(file, all);
}

bool SecretStore::remove(const std::string& service, const std::string& account) {
    registerSecretStoreReset();
    changes.fetch_add(1);
    std::lock_guard lock(knownFilesMutex);
    auto file = secretsFile();
    auto& all = contents(file);
    auto it = all.find(service);
    if (it == all.end() || !it->is_object() || !it->contains(account)) return true;
    it->erase(account);
    if (it->empty()) all.erase(service);
    return write(file, all);
}

std::uint64_t SecretStore::changeStamp() { return changes.load() + Paths::homeChanges(); }

bool SecretStore::takeReset() {
    std::lock_guard lock(knownFilesMutex);
    // The file is read now, when it was not yet.
    if (!knownFiles().count(knownSecretsFile())) contents(secretsFile());
    return resetFiles().erase(secretsFile()) > 0;
}

}  // namespace platform
