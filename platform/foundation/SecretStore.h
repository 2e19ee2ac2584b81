#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The keychain's place: secrets (kept passwords, session tickets) by service and account, in one file of
// mode 0600 in the data home's private folder. Never in user defaults or a store. The file is read once and
// kept in memory; a change is written through the FileWriter (atomic replacement) and waited for, and setting
// the secret a slot already holds writes nothing. set and remove answer whether the change reached the disk;
// after a failed write the next look-up reads the file again (the change is not kept). A file that does not
// read as secrets is logged and moved aside to "secrets.json.damaged" (one copy); the store starts empty.
// synchronize() waits for the file and answers whether it was written.
//
// A WriteGroup lets a thread change several secrets for the price of one wait: while one is open on the thread,
// set and remove change what the store answers and queue the file's write, but do not wait for it (they answer
// true); the last group to close waits for the file. A write that failed by then is not kept, as above: the next
// look-up reads the disk, and a later set of the same secret writes it again.
class SecretStore {
public:
    class WriteGroup {
    public:
        WriteGroup();
        ~WriteGroup();
        WriteGroup(const WriteGroup&) = delete;
        WriteGroup& operator=(const WriteGroup&) = delete;
    };

    static constexpr const char* kFileName = "secrets.json";

    static SecretStore& shared();

    std::optional<std::string> get(const std::string& service, const std::string& account) const;
    bool set(const std::string& service, const std::string& account, const std::string& secret);
    bool remove(const std::string& service, const std::string& account);

    // Whether this process found the secrets file damaged and started an empty one (the kept passwords and
    // tickets are gone), answered once: the next call answers false until it happens again. Reads the file when
    // it was not read yet.
    static bool takeReset();

    // Waits until every queued write is on disk and forgets the files read (the next look-up reads again).
    static bool synchronize();

    // Moves on whenever what get() answers may have changed since (a secret set or removed, a write that failed, the
    // files read forgotten, another data home): an answer kept in memory under an unchanged stamp is still the
    // store's answer. Any thread.
    static std::uint64_t changeStamp();
};

}  // namespace platform
