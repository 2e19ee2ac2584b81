#include "platform/foundation/SecretStore.h"

#include "platform/foundation/JSON.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {
std::filesystem::path secretsFile() { return Paths::privateFolder() / SecretStore::kFileName; }

Value readAll() {
    auto bytes = readFile(secretsFile());
    if (!bytes) return Value::object();
    auto parsed = platform::parseJSON(*bytes);
    return parsed.is_object() ? parsed : Value::object();
}
}  // namespace

SecretStore& SecretStore::shared() {
    static SecretStore store;  // stateless: every call reads the current data home's file
    return store;
}

std::optional<std::string> SecretStore::get(const std::string& service, const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto all = readAll();
    auto entries = values::dictionary(all, service);
    if (!entries) return std::nullopt;
    auto secret = values::string(*entries, account);
    if (secret) Log::addSecret(*secret);
    return secret;
}

bool SecretStore::set(const std::string& service, const std::string& account, const std::string& secret) {
    std::lock_guard lock(mutex_);
    Log::addSecret(secret);
    auto all = readAll();
    if (!all[service].is_object()) all[service] = Value::object();
    all[service][account] = secret;
    return writeFileAtomically(secretsFile(), all.dump(), 0600);
}

bool SecretStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    auto all = readAll();
    auto it = all.find(service);
    if (it == all.end() || !it->is_object() || !it->contains(account)) return true;
    it->erase(account);
    if (it->empty()) all.erase(service);
    return writeFileAtomically(secretsFile(), all.dump(), 0600);
}

}  // namespace platform
