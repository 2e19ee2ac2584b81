#pragma once
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The keychain's place: secrets (kept passwords, session tickets) by service and account, in one file of
// mode 0600 in the data home's private folder, written atomically. Never in user defaults or a store.
class SecretStore {
public:
    static constexpr const char* kFileName = "secrets.json";

    static SecretStore& shared();

    std::optional<std::string> get(const std::string& service, const std::string& account) const;
    bool set(const std::string& service, const std::string& account, const std::string& secret);
    bool remove(const std::string& service, const std::string& account);

private:
    mutable std::mutex mutex_;
};

}  // namespace platform
