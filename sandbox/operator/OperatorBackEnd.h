#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace sandbox {

class SandboxServer;
struct SandboxRequest;
struct SandboxReply;

// One request as the operator's REST interface sees it: query values are already percent-decoded.
struct OperatorRequest {
    std::string method;
    std::string path;                                        // "/b2css/dk/usageinfo", without the query
    std::vector<std::pair<std::string, std::string>> query;  // in the order sent; repeated names kept
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // First value of a query parameter / header (header names without regard to case).
    std::optional<std::string> queryValue(const std::string& name) const;
    std::vector<std::string> queryValues(const std::string& name) const;
    std::optional<std::string> header(const std::string& name) const;
};

struct OperatorReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    double delaySeconds = 0;
};

// A fault injected for one path: any of a replaced status, a delay before answering, a body that is not
// JSON, or another content type. `once` faults disappear after the first request they hit.
struct OperatorFault {
    std::optional<int> status;
    double delaySeconds = 0;
    bool malformedBody = false;
    std::optional<std::string> contentType;
    bool once = false;

    static std::optional<OperatorFault> fromValue(const platform::Value& value);
};

// The operator's self-service REST interface over the demo accounts of a folder (accounts.json,
// numbers/<number>.json, faults.json). Session tickets are issued at log-in and checked on every request
// that concerns an account or a number; product changes are kept in memory for the life of the back end.
// Thread-safe: the HTTP server calls `handle` from its worker threads.
class OperatorBackEnd : public platform::Object {
public:
    static constexpr const char* kFaultsPath = "/_sandbox/faults";
    static constexpr const char* kTicketsPath = "/_sandbox/tickets";

    // None when the folder's accounts.json cannot be read.
    static std::shared_ptr<OperatorBackEnd> create(const std::filesystem::path& demoFolder);
    // The demo folder of the source tree (sandbox/demo).
    static std::filesystem::path defaultDemoFolder();

    OperatorReply handle(const OperatorRequest& request);

    // Serves the REST interface (and the fault controls) on `server` for every path that no scripted reply
    // of the server answers first. The server keeps this back end alive.
    void installOn(SandboxServer& server);
    static OperatorRequest requestFrom(const SandboxRequest& request);
    static SandboxReply replyFrom(const OperatorReply& reply);
    static SandboxReply replyFrom(OperatorReply&& reply);

    // An owner of `count` numbers, for measurements of large accounts: the log-in `userName` / `password` of the
    // owner account `accountID`, whose numbers are `firstNumber`, the next one and so on (ten digits); each
    // number's records are those of the demo numbers in turn (those that accounts.json names in "modelNumbers",
    // when it does). What already exists (the log-in, the account, a
    // number) is left as it is. False when the demo folder has no numbers to copy.
    bool addOwner(const std::string& userName, const std::string& password, const std::string& accountID,
                  long long firstNumber, int count);

    void injectFault(const std::string& path, OperatorFault fault);
    // The fault set for `path`, if any; a `once` fault is used up by this.
    std::optional<OperatorFault> takeFault(const std::string& path);
    // The fault set for `path`, if any, on the answer of one of the framework's services that the sandbox serves
    // beside the operator's interface (reports, geocoding, places, the speed-test files and upload), taken as the
    // operator's own paths take it: a status answers with that status and the injected error, a delay holds the
    // answer.
    void applyFault(const std::string& path, SandboxReply& reply);
    void clearFaults();

    std::string countryCode() const;
    std::string ticketName() const;
    // The support tickets received so far, in order.
    std::vector<std::string> supportTickets() const;

private:
    struct Session {
        std::string userName;
        std::vector<std::string> accountIds;
    };

    OperatorBackEnd() = default;
    bool load(const std::filesystem::path& folder);

    OperatorReply route(const OperatorRequest& request);
    OperatorReply authenticate(const OperatorRequest& request);
    OperatorReply allSubscriptions(const Session& session);
    OperatorReply account(const Session& session, const OperatorRequest& request);
    OperatorReply numberPart(const Session& session, const OperatorRequest& request, const std::string& part);
    OperatorReply accountPart(const Session& session, const OperatorRequest& request, const std::string& part);
    OperatorReply graphData(const Session& session, const OperatorRequest& request);
    // The graph of a number for the asked services: a list of graphs (each with its "ServiceId" list) answers the
    // first that names one of them; a single graph answers itself.
    static platform::Value graphForServices(const platform::Value& record, const std::vector<std::string>& serviceIDs);
    OperatorReply updateProducts(const Session& session, const OperatorRequest& request);
    OperatorReply supportTicket(const OperatorRequest& request);
    OperatorReply controlFaults(const OperatorRequest& request);

    const Session* sessionFor(const OperatorRequest& request) const;
    // Whether one of the session's accounts lists the number among its "Phone"s.
    bool mayReach(const Session& session, const std::string& msisdn) const;
    // Makes accountsOfNumber_ anew from the accounts (after they change).
    void indexNumbers();
    // A number's reply `part` as served to the request's brand (its dates and its currency filled in).
    platform::Value numberRecord(const std::string& msisdn, const std::string& part,
                                 const OperatorRequest& request) const;
    // The currency code the brand of the request (its "X-Brand" header) is served in: accounts.json's
    // "currencies" by brand, else its "currency", else "DKK".
    std::string currencyFor(const OperatorRequest& request) const;
    // The body of a number's reply `part` (as numberRecord, written out), made once a day for each record and
    // currency: the numbers of a large owner are copies of a few.
    std::string numberReplyBody(const std::string& msisdn, const std::string& part, const OperatorRequest& request);
    std::string newTicket();

    static OperatorReply json(int status, const platform::Value& value);
    // The answer a fault's status gives in place of a path's own: that status and the injected error.
    static OperatorReply injectedError(int status);
    // Fills the demo files' relative dates ("{{date:+19}}": today plus 19 days, "yyyy-MM-dd+00:00") and their
    // currency ("{{currency}}", anywhere in a text: the currency code given).
    static platform::Value filled(const platform::Value& value, double now, const std::string& currency);

    mutable std::mutex mutex_;
    platform::Value accounts_;                        // accounts.json
    std::map<std::string, platform::Value> numbers_;  // number -> its replies
    std::map<std::string, Session> sessions_;         // ticket -> session
    std::map<std::string, OperatorFault> faults_;     // path -> fault
    std::vector<std::string> supportTickets_;
    // The accounts that list each number among their "Phone"s: an owner of hundreds of numbers is asked about each
    // of them, several times, and a search of the lists each time would take as long as the rest of the answer.
    std::map<std::string, std::vector<std::string>> accountsOfNumber_;
    // The numbers addOwner made as copies of another, by the number they copy, as long as neither has changed.
    std::map<std::string, std::string> copyOf_;
    struct MadeBody {
        long long day = 0;  // days since 1970 (UTC) of the dates it holds
        std::string body;
    };
    // Reply bodies made by numberReplyBody, by the number whose record they are, the part and the currency.
    std::map<std::tuple<std::string, std::string, std::string>, MadeBody> madeBodies_;
    unsigned long long ticketCounter_ = 0;
};

}  // namespace sandbox
