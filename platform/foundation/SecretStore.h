#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The keychain's place: secrets (kept passwords, session tickets) by service and account, in one file of
// mode 0600 in the data home's private folder. Never in user defaults or a store. The file is read once and
// kept in memory; a change is handed to the background FileWriter (atomic replacement, bursts coalesced), and
// setting the secret a slot already holds writes nothing. set and remove answer true once the change is made
// and queued; synchronize() waits for the file and answers whether it was written.
class SecretStore {
public:
    static constexpr const char* kFileName = "secrets.json";

    static SecretStore& shared();

    std::optional<std::string> get(const std::string& service, const std::string& account) const;
    bool set(const std::string& service, const std::string& account, const std::string& secret);
    bool remove(const std::string& service, const std::string& account);

    // Waits until every queued write is on disk and forgets the files read (the next look-up reads again).
    static bool synchronize();
};

}  // namespace platform
