/*
 * Plays the operator's web service from JSON files loaded into memory: one accounts document and
 * one record per phone number. A request is converted, checked for a fault set on its path, and
 * otherwise routed with the mutex held. Logging in stores a session under a new ticket, and the
 * later account and number calls find it again through the cookie. Answers for a number are kept
 * as finished text per day and currency, so whatever changes the records must also drop those
 * texts.
 */
#include "sandbox/operator/OperatorBackEnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <regex>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "sandbox/server/SandboxServer.h"

namespace sandbox {

namespace {

using platform::Value;
namespace values = platform::values;

// Whether a fault answers in place of the path's own answer (a status alone), which is then not made at all.
bool faultReplacesAnswer(const OperatorFault& fault) { return fault.status && !fault.malformedBody; }

// A fault on an answer: its status, its body broken off halfway, its delay and its content type.
template <typename Reply>
void putFaultOn(const OperatorFault& fault, Reply& reply, double Reply::*delay) {
    // The member pointer lets one function serve both reply types, whose delay fields have
    // different names. The delay is overwritten even when the fault sets none, which leaves 0.
    reply.*delay = fault.delaySeconds;
    if (fault.status) reply.status = *fault.status;
    // A body of 10 bytes keeps its first 5 and gets an unclosed string after them, so even an
    // empty body ends up as invalid JSON. The cut counts bytes and may split a multi-byte
    // character.
    if (fault.malformedBody) reply.body = reply.body.substr(0, reply.body.size() / 2) + "{\"broken";
    if (fault.contentType) reply.contentType = *fault.contentType;
}

// An unreadable file and malformed JSON look the same to the caller, which decides whether the
// file was needed.
std::optional<Value> readJson(const std::filesystem::path& path) {
    auto bytes = platform::readFile(path);
    if (!bytes) return std::nullopt;
    auto parsed = Value::parse(*bytes, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// "/b2css/dk/usageinfo/graphData" -> {"b2css", "dk", "usageinfo", "graphData"}
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty segments are dropped, so "//b2css/dk/" gives the same parts as "/b2css/dk".
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Accepts the role as a text or as a list whose first item is a text; anything else counts as no
// role.
std::string roleOf(const Value& entry) {
    const Value* role = values::find(entry, "Role");
    if (!role) return "";
    if (role->is_string()) return role->get<std::string>();
    if (role->is_array() && !role->empty() && (*role)[0].is_string()) return (*role)[0].get<std::string>();
    return "";
}

std::string dayText(double now, long long offsetDays) {
    // The offset is added in seconds, so gmtime_r takes care of month and year ends. With now 0
    // and an offset of 1 the text is "1970-01-02+00:00"; the time of day is dropped and the day is
    // the UTC one.
    std::time_t when = static_cast<std::time_t>(now) + static_cast<std::time_t>(offsetDays * 86400);
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d+00:00", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

// A named list, so that accountPart can loop over either the account's phones or this one by
// reference, without a copy or a null test in the loop.
const Value kEmptyList = Value::array();

// Form decoding of one query name or value: "%XX" escapes and "+" as a blank; a malformed escape stays as is.
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // "a%20b+c" becomes "a b c", while "100%" keeps its sign because two more characters
            // must follow. The casts matter: isxdigit is undefined for a negative char.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// The first value wins when a name is repeated. A name given without a value yields an empty text,
// which differs from nullopt for a name that is absent.
std::optional<std::string> OperatorRequest::queryValue(const std::string& name) const {
    for (auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

// Keeps the order of the request: "serviceId=a&serviceId=b" gives a, then b.
std::vector<std::string> OperatorRequest::queryValues(const std::string& name) const {
    std::vector<std::string> found;
    for (auto& [key, value] : query)
        if (key == name) found.push_back(value);
    return found;
}

// Header names are compared without regard to case, unlike query names.
std::optional<std::string> OperatorRequest::header(const std::string& name) const {
    for (auto& [key, value] : headers)
        if (platform::text::equalsIgnoringCase(key, name)) return value;
    return std::nullopt;
}

// The query is split before it is decoded, so an escaped "&" or "=" inside a value does not cut
// it.
OperatorRequest OperatorBackEnd::requestFrom(const SandboxRequest& request) {
    OperatorRequest converted{request.method, request.path, {}, request.headers, request.body};
    size_t start = 0;
    while (start < request.query.size()) {
        size_t end = request.query.find('&', start);
        if (end == std::string::npos) end = request.query.size();
        const std::string pair = request.query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // Only the first "=" separates: "a=b=c" gives "a" and "b=c". Without one, substr(0,
            // npos) takes the whole pair as the name and the value is empty.
            converted.query.emplace_back(decoded(pair.substr(0, equals)),
                                         equals == std::string::npos ? "" : decoded(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return converted;
}

// Chosen for temporaries such as the result of handle, so a large body is moved and not copied.
SandboxReply OperatorBackEnd::replyFrom(OperatorReply&& reply) {
    SandboxReply converted;
    converted.status = reply.status;
    converted.body = std::move(reply.body);
    converted.contentType = std::move(reply.contentType);
    converted.delay = reply.delaySeconds;
    return converted;
}

// For a reply the caller goes on using; its texts are copied.
SandboxReply OperatorBackEnd::replyFrom(const OperatorReply& reply) {
    SandboxReply converted;
    converted.status = reply.status;
    converted.body = reply.body;
    converted.contentType = reply.contentType;
    converted.delay = reply.delaySeconds;
    return converted;
}

void OperatorBackEnd::installOn(SandboxServer& server) {
    // The handlers share ownership, so the back end lives as long as the server keeps its routes.
    // This needs an object already owned by a shared_ptr, as create makes it.
    auto self = std::static_pointer_cast<OperatorBackEnd>(shared_from_this());
    // Only the operator's own paths: everything else (the brands' files, the framework's files) is left to the
    // server's static files.
    for (const char* method : {"GET", "PUT", "POST", "DELETE"}) {
        // The method is not judged here: handle sees all four and answers 404 or 405 itself.
        server.addRoute(method, "/(sts|b2css|_sandbox)(/.*)?", [self](const SandboxRequest& request) {
            return replyFrom(self->handle(requestFrom(request)));
        });
    }
}

// Reads both the entries of faults.json and the body of a control request. Missing fields mean no
// effect, so an empty object is a valid fault that changes nothing; only a value that is not an
// object is refused.
std::optional<OperatorFault> OperatorFault::fromValue(const Value& value) {
    if (!value.is_object()) return std::nullopt;
    OperatorFault fault;
    if (auto status = values::integer(value, "status")) fault.status = static_cast<int>(*status);
    fault.delaySeconds = values::number(value, "delay").value_or(0);
    fault.malformedBody = values::boolean(value, "malformed").value_or(false);
    fault.contentType = values::string(value, "contentType");
    fault.once = values::boolean(value, "once").value_or(false);
    return fault;
}

// Gives nullptr when accounts.json is missing or is not an object. Loading takes no lock because
// nobody else holds the back end yet.
std::shared_ptr<OperatorBackEnd> OperatorBackEnd::create(const std::filesystem::path& demoFolder) {
    std::shared_ptr<OperatorBackEnd> backEnd(new OperatorBackEnd());
    if (!backEnd->load(demoFolder)) return nullptr;
    return backEnd;
}

std::filesystem::path OperatorBackEnd::defaultDemoFolder() {
#ifdef SELFSERVICE_SOURCE_DIR
    // A folder fixed at build time wins, and the environment variable of the same name is then not
    // looked at.
    return std::filesystem::path(SELFSERVICE_SOURCE_DIR) / "sandbox" / "demo";
#else
    // An empty variable counts as unset and falls through to the working directory.
    if (const char* dir = std::getenv("SELFSERVICE_SOURCE_DIR"); dir && *dir)
        return std::filesystem::path(dir) / "sandbox" / "demo";
    return std::filesystem::current_path() / "sandbox" / "demo";
#endif
}

bool OperatorBackEnd::load(const std::filesystem::path& folder) {
    auto accounts = readJson(folder / "accounts.json");
    if (!accounts || !accounts->is_object()) return false;
    accounts_ = *accounts;
    // With an error code the iterator does not throw when the folder cannot be opened; the loop
    // then has nothing to visit and the back end starts without numbers.
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder / "numbers", ec)) {
        if (entry.path().extension() != ".json") continue;
        // The file name is the number: "12345678.json" becomes the record of 12345678. A file that
        // does not parse to an object is passed over.
        if (auto number = readJson(entry.path()); number && number->is_object())
            numbers_[entry.path().stem().string()] = *number;
    }
    // The faults file is optional, and each key in it is a full request path.
    if (auto faults = readJson(folder / "faults.json"); faults && faults->is_object()) {
        for (auto& [path, spec] : faults->items())
            if (auto fault = OperatorFault::fromValue(spec)) faults_[path] = *fault;
    }
    indexNumbers();
    return true;
}

// Turns the accounts' phone lists round into a map from number to account ids: A with 1 and 2 and
// B with 2 give 2 -> {A, B}. mayReach reads only this map, so it must be rebuilt after each change
// to the phone lists, or new numbers stay out of reach. Once the back end is shared, the caller
// holds the mutex.
void OperatorBackEnd::indexNumbers() {
    accountsOfNumber_.clear();
    const Value* accounts = values::dictionary(accounts_, "accounts");
    if (!accounts) return;
    for (auto& [id, account] : accounts->items()) {
        const Value* phones = account.is_object() ? values::array(account, "Phone") : nullptr;
        if (!phones) continue;
        for (auto& phone : *phones)
            if (phone.is_string()) accountsOfNumber_[phone.get<std::string>()].push_back(id);
    }
}

// Gives a login `count` numbers in a row, whose records are copies of the models taken in turn.
// From 100 with three numbers and models m1 and m2, 100 and 102 copy m1 and 101 copies m2. Returns
// false, with nothing changed, when there is no record to copy.
bool OperatorBackEnd::addOwner(const std::string& userName, const std::string& password, const std::string& accountID,
                               long long firstNumber, int count) {
    std::lock_guard lock(mutex_);
    // The numbers named as models in accounts.json ("modelNumbers"; the household's, not the layout's stress
    // numbers), else every number.
    std::vector<std::string> models;
    if (const Value* named = values::array(accounts_, "modelNumbers")) {
        for (auto& number : *named)
            if (number.is_string() && numbers_.count(number.get<std::string>()))
                models.push_back(number.get<std::string>());
    }
    if (models.empty())
        for (auto& [number, record] : numbers_) models.push_back(number);
    if (models.empty()) return false;
    // Finished texts are dropped before the records and copy links they were made from change.
    madeBodies_.clear();
    Value phones = Value::array();
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(firstNumber + i);
        phones.push_back(number);
        const std::string& model = models[static_cast<size_t>(i) % models.size()];
        // emplace leaves an existing number's record alone; such a number is listed for the
        // account but is not marked as a copy.
        if (!numbers_.emplace(number, numbers_.at(model)).second) continue;
        // A copy of a copy is linked to the first original, so links are one step long. If 200 is
        // copied from 100, and 100 from m1, then 200 points to m1. The body cache and
        // updateProducts rely on this.
        auto original = copyOf_.find(model);
        copyOf_[number] = original == copyOf_.end() ? model : original->second;
    }
    // A missing or wrongly typed list is replaced, so that the push_back below has an array to
    // work on.
    if (!accounts_.contains("logins") || !accounts_["logins"].is_array()) accounts_["logins"] = Value::array();
    bool known = false;
    // A user name that already has a login keeps it unchanged, password included.
    for (auto& login : accounts_["logins"]) known = known || values::string(login, "userName") == userName;
    // The explicit array keeps the single account entry a list, which is the form authenticate
    // looks for.
    if (!known)
        accounts_["logins"].push_back({{"userName", userName},
                                       {"password", password},
                                       {"accounts", Value::array({{{"AccountId", accountID}, {"Role", "OWNER"}}})}});
    if (!accounts_.contains("accounts") || !accounts_["accounts"].is_object()) accounts_["accounts"] = Value::object();
    // An account that already exists is left as it is.
    if (!accounts_["accounts"].contains(accountID))
        accounts_["accounts"][accountID] = {
            {"Role", "OWNER"},
            {"Phone", phones},
            {"record", {{"accountId", accountID}, {"Name", "Owner of " + std::to_string(count) + " numbers"}}}};
    // Done last and still under the lock, so no request sees the new account without its index.
    indexNumbers();
    return true;
}

// For callers outside the lock. route reads the same value straight from accounts_, since it
// already runs with the mutex held.
std::string OperatorBackEnd::countryCode() const {
    std::lock_guard lock(mutex_);
    return values::string(accounts_, "countryCode").value_or("dk");
}

std::string OperatorBackEnd::ticketName() const {
    std::lock_guard lock(mutex_);
    return values::string(accounts_, "ticketName").value_or("STS_TICKET");
}

// Returns a copy, so the caller can read it while further tickets arrive.
std::vector<std::string> OperatorBackEnd::supportTickets() const {
    std::lock_guard lock(mutex_);
    return supportTickets_;
}

// Replaces an earlier fault on the same path. The path must equal the request's exactly, without
// its query.
void OperatorBackEnd::injectFault(const std::string& path, OperatorFault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void OperatorBackEnd::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<OperatorFault> OperatorBackEnd::takeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(path);
    if (it == faults_.end()) return std::nullopt;
    // Copied before the erase, which destroys the stored fault. Finding and erasing under one lock
    // keeps a one-time fault from reaching two requests at once.
    OperatorFault fault = it->second;
    if (fault.once) faults_.erase(it);
    return fault;
}

// Puts this back end's faults on an answer made elsewhere. The injected body goes in first,
// because it replaces the whole reply and would wipe out a delay or content type set before it.
void OperatorBackEnd::applyFault(const std::string& path, SandboxReply& reply) {
    auto fault = takeFault(path);
    if (!fault) return;
    if (faultReplacesAnswer(*fault)) reply = replyFrom(injectedError(*fault->status));
    putFaultOn(*fault, reply, &SandboxReply::delay);
}

OperatorReply OperatorBackEnd::handle(const OperatorRequest& request) {
    // Comes before takeFault, so a fault set on the control path cannot block its own removal.
    // controlFaults must run without the lock, as injectFault and clearFaults take it themselves.
    if (request.path == kFaultsPath) return controlFaults(request);

    // takeFault has released the mutex again by the time it is locked for route; the two locks
    // must not be nested.
    std::optional<OperatorFault> fault = takeFault(request.path);
    OperatorReply reply;
    if (fault && faultReplacesAnswer(*fault)) {
        // Since route is skipped, the request leaves no trace: a support ticket answered with an
        // injected 500 is not stored. With a malformed body route does run, and its changes stay.
        reply = injectedError(*fault->status);
    } else {
        std::lock_guard lock(mutex_);
        reply = route(request);
    }
    // The delay is only noted on the reply; nothing waits here.
    if (fault) putFaultOn(*fault, reply, &OperatorReply::delaySeconds);
    return reply;
}

OperatorReply OperatorBackEnd::injectedError(int status) { return json(status, Value{{"Error", "Injected fault"}}); }

OperatorReply OperatorBackEnd::controlFaults(const OperatorRequest& request) {
    if (request.method == "DELETE") {
        clearFaults();
        return json(200, Value::object());
    }
    // PUT works like POST; other methods are refused before the body is read.
    if (request.method != "POST" && request.method != "PUT") return json(405, Value{{"Error", "Use POST or DELETE"}});
    auto spec = Value::parse(request.body, nullptr, false);
    auto path = spec.is_object() ? values::string(spec, "path") : std::nullopt;
    auto fault = OperatorFault::fromValue(spec);
    // Example: {"path": "/b2css/dk/account", "status": 503, "once": true} makes the next account
    // call fail and the one after it succeed.
    if (!path || !fault)
        return json(400, Value{{"Error", "Expected {\"path\": ..., \"status\"|\"delay\"|\"malformed\"}"}});
    injectFault(*path, *fault);
    return json(200, Value{{"path", *path}});
}

// Must be called with the mutex held, since it and the methods it calls read and change the shared
// maps without locking.
OperatorReply OperatorBackEnd::route(const OperatorRequest& request) {
    const std::string country = values::string(accounts_, "countryCode").value_or("dk");
    auto parts = segments(request.path);
    // Tested before the country, so the list of tickets needs neither a country segment nor a
    // session.
    if (request.path == kTicketsPath && request.method == "GET") {
        Value list = Value::array();
        for (auto& ticket : supportTickets_) list.push_back(ticket);
        return json(200, list);
    }
    // The length test comes first and makes the reads of parts[0] to parts[2] valid.
    if (parts.size() < 3 || parts[1] != country) return json(404, Value{{"Error", "Unknown path"}});

    if (parts[0] == "sts" && parts.size() == 4 && parts[2] == "msisdn" && parts[3] == "authenticate") {
        if (request.method != "PUT") return json(405, Value{{"Error", "Method not allowed"}});
        return authenticate(request);
    }
    if (parts[0] != "b2css") return json(404, Value{{"Error", "Unknown path"}});

    // Drops the root and the country: "/b2css/dk/usageinfo/graphData" leaves {"usageinfo",
    // "graphData"}.
    const std::vector<std::string> rest(parts.begin() + 2, parts.end());
    // Stands before the session check, so a ticket can be sent without logging in.
    if (rest == std::vector<std::string>{"services", "ticket"}) {
        if (request.method != "POST") return json(405, Value{{"Error", "Method not allowed"}});
        return supportTicket(request);
    }

    // Points into sessions_. It stays valid for the rest of the call because the mutex is held and
    // nothing below adds or removes a session.
    const Session* session = sessionFor(request);
    if (!session) return json(401, Value{{"Error", "Session ticket missing or expired"}});

    const bool get = request.method == "GET";
    if (rest == std::vector<std::string>{"account", "subscriptions"} && get) return allSubscriptions(*session);
    if (rest == std::vector<std::string>{"account"} && get) return account(*session, request);
    if (rest == std::vector<std::string>{"subscription"} && get) return numberPart(*session, request, "subscription");
    if (rest == std::vector<std::string>{"usageinfo"} && get) {
        // An "account" parameter takes precedence, even when "msisdn" is given too.
        if (request.queryValue("account")) return accountPart(*session, request, "usage");
        return numberPart(*session, request, "usage");
    }
    if (rest == std::vector<std::string>{"invoices"} && get) {
        if (request.queryValue("account")) return accountPart(*session, request, "invoices");
        return numberPart(*session, request, "invoices");
    }
    if (rest == std::vector<std::string>{"products", "cms"} && get) return numberPart(*session, request, "products");
    if (rest == std::vector<std::string>{"products"} && request.method == "PUT")
        return updateProducts(*session, request);
    if (rest == std::vector<std::string>{"usageinfo", "graphData"} && get) return graphData(*session, request);
    // The method is part of the tests above, so a known path with the wrong method also ends here,
    // with 404 and not 405.
    return json(404, Value{{"Error", "Unknown path"}});
}

OperatorReply OperatorBackEnd::authenticate(const OperatorRequest& request) {
    auto body = Value::parse(request.body, nullptr, false);
    if (!body.is_object()) return json(400, Value{{"Error", "Body is not a JSON object"}});
    auto userName = values::string(body, "Username");
    auto password = values::string(body, "Password");
    const Value* logins = values::array(accounts_, "logins");
    if (!userName || !password || !logins) return json(403, Value{{"Error", "Wrong user name or password"}});
    for (auto& login : *logins) {
        // Both sides are optional texts. The given name and password are present by now, so a
        // login entry lacking either field cannot match.
        if (values::string(login, "userName") != userName || values::string(login, "password") != password) continue;
        const Value* accounts = values::array(login, "accounts");
        Session session{*userName, {}};
        if (accounts)
            for (auto& entry : *accounts)
                if (auto id = values::string(entry, "AccountId")) session.accountIds.push_back(*id);
        const std::string ticket = newTicket();
        // Each login adds a session of its own, so tickets handed out earlier to the same user go
        // on working.
        sessions_[ticket] = session;
        Value reply = Value::object();
        reply["Value"] = ticket;
        // Names the cookie that must carry the ticket; sessionFor uses the same setting and the
        // same default.
        reply["Name"] = values::string(accounts_, "ticketName").value_or("STS_TICKET");
        reply["TokenTimeoutSeconds"] = values::integer(accounts_, "tokenTimeoutSeconds").value_or(3600);
        reply["Accounts"] = accounts ? *accounts : Value::array();
        return json(200, reply);
    }
    return json(403, Value{{"Error", "Wrong user name or password"}});
}

OperatorReply OperatorBackEnd::allSubscriptions(const Session& session) {
    Value list = Value::array();
    for (auto& id : session.accountIds) {
        const Value* accounts = values::dictionary(accounts_, "accounts");
        const Value* account = accounts ? values::dictionary(*accounts, id) : nullptr;
        // An id listed in the login but absent from the accounts is left out and does not fail the
        // whole answer.
        if (!account) continue;
        Value entry = Value::object();
        // The role comes from the account itself, not from the login's entry for it.
        entry["Role"] = roleOf(*account);
        entry["AccountId"] = id;
        const Value* phones = values::array(*account, "Phone");
        entry["Phone"] = phones ? *phones : Value::array();
        list.push_back(entry);
    }
    return json(200, Value{{"Account", list}});
}

OperatorReply OperatorBackEnd::account(const Session& session, const OperatorRequest& request) {
    auto id = request.queryValue("account");
    // A missing parameter, an unknown account and another user's account get the same 404, so the
    // answer does not tell which it was.
    if (!id || std::find(session.accountIds.begin(), session.accountIds.end(), *id) == session.accountIds.end())
        return json(404, Value{{"Error", "No such account"}});
    const Value* accounts = values::dictionary(accounts_, "accounts");
    const Value* account = accounts ? values::dictionary(*accounts, *id) : nullptr;
    const Value* record = account ? values::dictionary(*account, "record") : nullptr;
    // An account of the session that has no record answers 200 with an empty object.
    return json(200, record ? *record : Value::object());
}

OperatorReply OperatorBackEnd::numberPart(const Session& session, const OperatorRequest& request,
                                          const std::string& part) {
    auto msisdn = request.queryValue("msisdn");
    if (!msisdn || !mayReach(session, *msisdn)) return json(404, Value{{"Error", "No such subscription"}});
    OperatorReply reply;
    // Passes on finished text, so a cached answer is neither parsed nor written out again.
    reply.body = numberReplyBody(*msisdn, part, request);
    return reply;
}

// Builds the JSON text of one part of a number, or reuses the one made earlier the same day. The
// key is the original number, the part and the currency, so a thousand copies of one model share a
// single text per part and currency. That holds only while the copies' records equal the
// original's.
std::string OperatorBackEnd::numberReplyBody(const std::string& msisdn, const std::string& part,
                                             const OperatorRequest& request) {
    const double now = platform::Clock::current()->now();
    // The dates filled in change with the day only (see dayText).
    const auto seconds = static_cast<long long>(static_cast<std::time_t>(now));
    // Rounds down for times before 1970 as well: -1 second gives day -1, where plain division
    // would give 0.
    const long long day = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    auto copied = copyOf_.find(msisdn);
    auto key = std::make_tuple(copied == copyOf_.end() ? msisdn : copied->second, part, currencyFor(request));
    auto made = madeBodies_.find(key);
    if (made != madeBodies_.end() && made->second.day == day) return made->second.body;
    auto it = numbers_.find(msisdn);
    const Value* record = it == numbers_.end() ? nullptr : values::find(it->second, part);
    // A number without this part gets "{}". The currency is read from the key here, before the
    // next line moves the key away.
    std::string body = (record ? filled(*record, now, std::get<2>(key)) : Value::object()).dump();
    // Overwrites the text of an earlier day, so old days do not pile up.
    madeBodies_[std::move(key)] = {day, body};
    return body;
}

OperatorReply OperatorBackEnd::accountPart(const Session& session, const OperatorRequest& request,
                                           const std::string& part) {
    auto id = request.queryValue("account");
    if (!id || std::find(session.accountIds.begin(), session.accountIds.end(), *id) == session.accountIds.end())
        return json(404, Value{{"Error", "No such account"}});
    // The account's view: the records of its numbers put together.
    const std::string listKey = part == "usage" ? "Balance" : "Invoice";
    Value merged = Value::object();
    // Set up front so that the list is present, though empty, when no number adds to it.
    merged[listKey] = Value::array();
    const Value* accounts = values::dictionary(accounts_, "accounts");
    const Value* account = accounts ? values::dictionary(*accounts, *id) : nullptr;
    const Value* phones = account ? values::array(*account, "Phone") : nullptr;
    for (auto& phone : phones ? *phones : kEmptyList) {
        if (!phone.is_string()) continue;
        // numberRecord returns a filled copy, and `list` points into it, so the copy has to stay
        // in a local variable.
        Value record = numberRecord(phone.get<std::string>(), part, request);
        const Value* list = values::find(record, listKey);
        if (!list) continue;
        // A record may hold a single object where a list is expected; it is added as one item.
        if (list->is_array())
            for (auto& item : *list) merged[listKey].push_back(item);
        else if (list->is_object())
            merged[listKey].push_back(*list);
    }
    return json(200, merged);
}

OperatorReply OperatorBackEnd::graphData(const Session& session, const OperatorRequest& request) {
    auto msisdn = request.queryValue("msisdn");
    if (!msisdn || !mayReach(session, *msisdn)) return json(404, Value{{"Error", "No such subscription"}});
    Value graph = graphForServices(numberRecord(*msisdn, "graphData", request), request.queryValues("serviceId"));
    auto unit = request.queryValue("unit");
    // A graph in another unit than the one asked for answers as empty; a graph that states no unit
    // fits every request.
    if (unit && graph.is_object() && values::string(graph, "Unit") && values::string(graph, "Unit") != unit)
        return json(200, Value::object());
    return json(200, graph.is_object() ? graph : Value::object());
}

Value OperatorBackEnd::graphForServices(const Value& record, const std::vector<std::string>& serviceIDs) {
    // A record that is not a list is one graph for all services and is returned as it stands.
    if (!record.is_array()) return record;
    // A list holds one graph per service set: the first that names any asked service answers, without its list;
    // a request that names no service gets the first graph.
    for (auto& graph : record) {
        // Graphs in {a, b} and {c}: asking for c gives the second, asking for c and b the first,
        // because the order of the record decides and not that of the request.
        if (serviceIDs.empty() && graph.is_object()) {
            Value answer = graph;
            answer.erase("ServiceId");
            return answer;
        }
        const Value* services = graph.is_object() ? values::array(graph, "ServiceId") : nullptr;
        // A graph without a service list can answer only a request that names no service.
        if (!services) continue;
        for (auto& service : *services) {
            if (!service.is_string() ||
                std::find(serviceIDs.begin(), serviceIDs.end(), service.get<std::string>()) == serviceIDs.end())
                continue;
            Value answer = graph;
            answer.erase("ServiceId");
            return answer;
        }
    }
    return Value::object();
}

// Changes the stored record itself, so the new state shows in later answers until the back end is
// made anew.
OperatorReply OperatorBackEnd::updateProducts(const Session& session, const OperatorRequest& request) {
    auto msisdn = request.queryValue("msisdn");
    if (!msisdn || !mayReach(session, *msisdn)) return json(404, Value{{"Error", "No such subscription"}});
    auto body = Value::parse(request.body, nullptr, false);
    const Value* changes = body.is_object() ? values::array(body, "Product") : nullptr;
    auto numberIt = numbers_.find(*msisdn);
    if (!changes || numberIt == numbers_.end()) return json(400, Value{{"Error", "Expected {\"Product\": [...]}"}});
    // Will point into the number's stored record, so writing through it changes what later
    // requests see.
    Value* products = nullptr;
    if (auto it = numberIt->second.find("products"); it != numberIt->second.end() && it->is_object()) {
        if (auto list = it->find("Product"); list != it->end() && list->is_array()) products = &*list;
    }
    if (!products) return json(400, Value{{"Error", "The subscription has no products"}});
    // The number's records are its own from now on, and so are those of the numbers copied from it.
    copyOf_.erase(*msisdn);
    // A copy still linked here would go on sharing texts under this number's key and show products
    // changed only for this one. erase returns the next iterator, which keeps the loop valid.
    for (auto it = copyOf_.begin(); it != copyOf_.end();)
        it = it->second == *msisdn ? copyOf_.erase(it) : std::next(it);
    // Cleared before the changes and not after them, because a refusal further down returns early
    // while the changes already made stay in the record.
    madeBodies_.clear();
    Value changed = Value::array();
    for (auto& change : *changes) {
        auto id = values::string(change, "@id");
        auto active = values::string(change, "Active");
        // "Active" is handled as text, as the records hold it.
        if (!id || !active || (*active != "true" && *active != "false"))
            return json(400, Value{{"Error", "Each product needs \"@id\" and \"Active\" of \"true\" or \"false\""}});
        bool found = false;
        for (auto& product : *products) {
            if (values::string(product, "@id") != id) continue;
            // Only an explicit "false" blocks the change; a product without the field may be
            // changed.
            if (values::string(product, "Orderable") == "false")
                return json(400, Value{{"Error", "The product cannot be changed"}});
            // The loop goes on after a match, so entries sharing an id are switched together and
            // each is reported.
            product["Active"] = *active;
            changed.push_back(Value{{"@id", *id}, {"Active", *active}});
            found = true;
        }
        if (!found) return json(400, Value{{"Error", "Unknown product"}});
    }
    return json(200, Value{{"Product", changed}});
}

OperatorReply OperatorBackEnd::supportTicket(const OperatorRequest& request) {
    if (request.body.empty()) return json(400, Value{{"Error", "Empty ticket"}});
    // The body is kept as received, without parsing.
    supportTickets_.push_back(request.body);
    char id[32];
    // Counted after the push, so the first ticket is "T-0001"; from the ten-thousandth on the
    // number simply grows longer.
    std::snprintf(id, sizeof id, "T-%04zu", supportTickets_.size());
    return json(200, Value{{"TicketId", id}, {"Status", "RECEIVED"}});
}

// The result points into sessions_ and may be used only while the caller holds the mutex.
const OperatorBackEnd::Session* OperatorBackEnd::sessionFor(const OperatorRequest& request) const {
    auto cookie = request.header("Cookie");
    if (!cookie) return nullptr;
    const std::string name = values::string(accounts_, "ticketName").value_or("STS_TICKET");
    // "a=1; NAME=ticket"
    size_t start = 0;
    while (start < cookie->size()) {
        size_t end = cookie->find(';', start);
        if (end == std::string::npos) end = cookie->size();
        // Trimming removes the blank after each ";", which would otherwise become part of the next
        // cookie's name.
        std::string pair = platform::text::trimmed(cookie->substr(start, end - start));
        if (auto eq = pair.find('='); eq != std::string::npos && pair.substr(0, eq) == name) {
            auto it = sessions_.find(pair.substr(eq + 1));
            // An unknown ticket does not end the search; a later cookie of the same name may still
            // match.
            if (it != sessions_.end()) return &it->second;
        }
        start = end + 1;
    }
    return nullptr;
}

// One shared account is enough. A number that no account lists is out of reach even when it has a
// record.
bool OperatorBackEnd::mayReach(const Session& session, const std::string& msisdn) const {
    auto found = accountsOfNumber_.find(msisdn);
    if (found == accountsOfNumber_.end()) return false;
    for (auto& id : found->second)
        if (std::find(session.accountIds.begin(), session.accountIds.end(), id) != session.accountIds.end())
            return true;
    return false;
}

// The uncached counterpart of numberReplyBody, for answers that are merged or cut down as values
// before they are written out. An unknown number or part gives an empty object.
Value OperatorBackEnd::numberRecord(const std::string& msisdn, const std::string& part,
                                    const OperatorRequest& request) const {
    auto it = numbers_.find(msisdn);
    if (it == numbers_.end()) return Value::object();
    const Value* record = values::find(it->second, part);
    return record ? filled(*record, platform::Clock::current()->now(), currencyFor(request)) : Value::object();
}

// Looks up the brand's currency first, then the general one, then "DKK". A brand without an entry
// falls through to the general one.
std::string OperatorBackEnd::currencyFor(const OperatorRequest& request) const {
    if (auto brand = request.header("X-Brand"))
        if (const Value* byBrand = values::dictionary(accounts_, "currencies"))
            if (auto currency = values::string(*byBrand, *brand)) return *currency;
    return values::string(accounts_, "currency").value_or("DKK");
}

std::string OperatorBackEnd::newTicket() {
    // One generator per thread, so drawing numbers needs no lock of its own.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[64];
    // 32 hex digits followed by a counter, which keeps tickets of this back end distinct even if
    // the random part repeated. At most 52 characters, within the buffer.
    std::snprintf(text, sizeof text, "%016llx%016llx%llu", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()), ++ticketCounter_);
    return text;
}

OperatorReply OperatorBackEnd::json(int status, const Value& value) {
    OperatorReply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

namespace {

// Puts the day of each "{{date:N}}" text of `value` in its place, and the currency for each "{{currency}}" in a
// text. The record is copied once and changed where it stands, and only texts that hold a placeholder's opening
// are looked at further.
void fillInPlace(Value& value, double now, const std::string& currency) {
    // Static because building a regex is slow and this function runs for every value in a record.
    static const std::regex pattern(R"(\{\{date:([+-]?\d+)\}\})");
    static constexpr std::string_view kOpening = "{{date:";
    static constexpr std::string_view kCurrency = "{{currency}}";
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (text.find("{{") == std::string::npos) return;
        // A date must be the whole text: "{{date:-3}}" becomes the day three days ago, while
        // "until {{date:1}}" stays as written. A text that opens like a date gets no currency
        // either.
        if (text.compare(0, kOpening.size(), kOpening) == 0) {
            std::smatch match;
            // The new day is complete before the assignment overwrites the text that `match`
            // points into, so neither may be read afterwards.
            if (std::regex_match(text, match, pattern)) value = dayText(now, std::stoll(match[1].str()));
            return;
        }
        // The search goes on behind the inserted currency, so inserted text is not scanned again:
        // "10 {{currency}}" with DKK becomes "10 DKK".
        for (size_t at = text.find(kCurrency); at != std::string::npos; at = text.find(kCurrency, at + currency.size()))
            text.replace(at, kCurrency.size(), currency);
        return;
    }
    // Only the values of an object are visited; its keys stay as they are.
    if (value.is_array() || value.is_object())
        for (auto& item : value) fillInPlace(item, now, currency);
}

}  // namespace

// Works on a copy so that the stored record keeps its placeholders and can be filled again with
// another day or currency.
Value OperatorBackEnd::filled(const Value& value, double now, const std::string& currency) {
    Value dated = value;
    fillInPlace(dated, now, currency);
    return dated;
}

}  // namespace sandbox
