#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpError.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/Reachability.h"

class User;

// The client of the operator's self-service REST interface (JSON over HTTP). Each operation composes the
// address from the brand settings ("MAIN_URL", "COUNTRY_CODE"), adds the common headers (JSON content type, the
// session ticket as a cookie, the number concerned as "STS-MSISDN", the brand's "HTTP_HEADERS"), writes the body
// and hands the outcome to a pair of callbacks, always later on the main loop. No queue, no retry.
//
// Values put into an address (numbers, account ids, units, service ids) are percent-escaped, bodies are JSON
// written by the JSON library, and a header value holding CR or LF is never sent.
class RequestFactory : public platform::Object {
public:
    // The parsed reply: a dictionary, a list, or null for "nothing" (an empty body).
    // The reply is the callee's to keep (a handler taking `const Value&` reads it in place).
    using Success = std::function<void(platform::Value&& reply)>;
    // The reply's HTTP status (0 when none came) and what went wrong.
    using Failure = std::function<void(long status, const platform::HttpError& error)>;

    static constexpr double kTimeoutInterval = 25.0;
    // However steadily a reply trickles in, a request gives up this long after it started.
    static constexpr double kDeadlineInterval = 60.0;
    static constexpr const char* kMainURLKey = "MAIN_URL";
    static constexpr const char* kCountryCodeKey = "COUNTRY_CODE";
    static constexpr const char* kHTTPHeadersKey = "HTTP_HEADERS";
    static constexpr const char* kMSISDNHeader = "STS-MSISDN";

    static std::shared_ptr<RequestFactory> shared();

    // The user name of the latest log-in.
    const std::string& user() const { return user_; }
    void setUser(std::string user) { user_ = std::move(user); }
    // The session ticket in force: its value and its cookie name. A new ticket (none at a log-out) also lets go of
    // the material the last chain's steps were made of, which holds the ticket it was made with.
    const std::string& sts_tiket() const { return sts_tiket_; }
    void setSts_tiket(std::string ticket) {
        sts_tiket_ = std::move(ticket);
        lastStepMaterial_.reset();
    }
    const std::string& sts_tiket_name() const { return sts_tiket_name_; }
    void setSts_tiket_name(std::string name) { sts_tiket_name_ = std::move(name); }
    // The number of the request being built ("STS-MSISDN"); keeps the last value.
    const std::string& msisdn() const { return msisdn_; }
    void setMsisdn(std::string msisdn) { msisdn_ = std::move(msisdn); }

    // The requests of the REST interface.
    void authorizeWith(const std::string& userName, const std::string& password, Success success, Failure error);
    void getAllSubscriptionsForUser(const std::shared_ptr<User>& user, Success success, Failure error);
    void getAllSubscriptionsWithToken(const std::string& token, Success success, Failure error);
    void getAccountWithID(const std::string& accountID, const std::string& token, Success success, Failure error);
    // A number's steps may name the step after them (`next`), and take the one sent ahead for them (`sentAhead`),
    // see startOperationWithRequest, which answers the step that follows. The usage and invoices steps go under the
    // number's `token` when the caller has read it already, else under tokenForMSISDN's.
    using FollowUp = std::shared_ptr<platform::HttpFollowUp>;
    void getSubscriptionWithMSISDN(const std::string& msisdn, const std::string& token, Success success, Failure error,
                                   const FollowUp& next = nullptr);
    FollowUp getUsageinfoWithMSISDN(const std::string& msisdn, bool noCache, Success success, Failure error,
                                    const FollowUp& next = nullptr, const FollowUp& sentAhead = nullptr,
                                    const std::string* token = nullptr);
    void getUsageinfoWithAccountID(const std::string& accountID, const std::string& token, Success success,
                                   Failure error);
    FollowUp getInvoicesWithMSISDN(const std::string& msisdn, Success success, Failure error,
                                   const FollowUp& next = nullptr, const FollowUp& sentAhead = nullptr,
                                   const std::string* token = nullptr);
    void getInvoicesWithAccountID(const std::string& accountID, const std::string& token, Success success,
                                  Failure error);
    void getProductsWithMSISDN(const std::string& msisdn, Success success, Failure error,
                               const FollowUp& sentAhead = nullptr);
    void updateProductsWithID(const std::string& productID, bool active, const std::string& msisdn, Success success,
                              Failure error);
    void sendSupportTicket(const std::string& ticket, Success success, Failure error);
    void getGraphDataWithMSISDN(const std::string& msisdn, const std::vector<std::string>& serviceIDs,
                                const std::string& unit, Success success, Failure error);
    // The requests of a number's steps after its subscription as the get...WithMSISDN functions send them under
    // the session `token` (tokenForMSISDN), for naming one as the `next` of the step before.
    platform::HttpRequest usageinfoRequestWithMSISDN(const std::string& msisdn, bool noCache,
                                                     const std::string& token) const;
    platform::HttpRequest invoicesRequestWithMSISDN(const std::string& msisdn, const std::string& token) const;
    platform::HttpRequest productsRequestWithMSISDN(const std::string& msisdn, const std::string& token) const;
    // A number's step after its subscription as the follow-up of the step before it: its request under `token` (as
    // the ...RequestWithMSISDN functions make it), the rule `accepts` for the reply before it, and the step `after` it
    // that it carries. The follow-up is made from what its request is made of (HttpFollowUp::madeFrom): the step it is
    // for then knows it by that (madeAsNow) and takes it without making its request again to compare.
    enum class Step { Usage, UsageNoCache, Invoices, Products };
    FollowUp stepFollowUp(Step step, const std::string& msisdn, const std::string& token,
                          platform::HttpFollowUp::Accepts accepts, FollowUp after = nullptr) const;
    // Whether `followUp` was made (stepFollowUp) from what `step`'s request for `msisdn` under `token` would be made of
    // now: the step, the number, the ticket, the cookie name and the brand settings in force.
    bool madeAsNow(const platform::HttpFollowUp& followUp, Step step, const std::string& msisdn,
                   const std::string& token) const;
    // The ticket of the number's primary user; empty when there is none.
    static std::string tokenForMSISDN(const std::string& msisdn);

    // Building blocks.
    // "MAIN_URL" + the path with its first "%@" replaced by the escaped "COUNTRY_CODE" and `query` appended.
    std::string requestUrlForPath(const std::string& path, const std::string& query = "") const;
    // GET, 25 s (60 s in all), JSON "Content-Type" and "Accept", the cookie for `token`, "STS-MSISDN", then
    // "HTTP_HEADERS". Replies up to ReplyLimits::kJSON; redirects only within the back end's origin, since every
    // request carries a session, credentials or personal data.
    platform::HttpRequest baseURLRequestWithURL(std::string url, const std::string& token) const;
    void setHTTPHeaderForRequest(platform::HttpRequest& request) const;
    // `text` escaped for use inside a JSON string (the JSON library's escaping, every control character included).
    static std::string JSONString(const std::string& text);
    // "name=value&..." of percent-escaped pairs, in order.
    static std::string queryString(const std::vector<std::pair<std::string, std::string>>& pairs);
    // Sends the request, with `next` to go ahead of the main loop after it (platform::HttpFollowUp). `sentAhead`,
    // the follow-up asked for after the step before, is taken when it carries this very request (the session and
    // the number unchanged since); otherwise the request goes on its own and the one ahead is dropped, with the
    // steps it carries. Answers the step that follows this one: the one `sentAhead` carries when it is taken and
    // carries one, else `next`. The request is handed on as it is (moved in by a caller done with it). A caller that
    // knows `sentAhead` carries the request it would make (`sentAheadIsRequest`) leaves `request` empty.
    FollowUp startOperationWithRequest(platform::HttpRequest request, Success success, Failure error,
                                       const FollowUp& next = nullptr, const FollowUp& sentAhead = nullptr,
                                       bool sentAheadIsRequest = false);
    // Whether a reply would reach `success` as a record (a JSON object; one with at least one field when
    // `withFields`), read as handleResponse reads it: the rule by which a number's step goes on to the next, for a
    // network thread to apply to a reply before it sends that next step ahead. Any thread.
    static bool repliesWithRecord(const platform::HttpResponse& reply, bool withFields = false);
    // How a reply is judged: 200-299, a JSON content type and a body that parses (empty: nothing). A body that would
    // take too much room as a value, or holds more than kMaxReplyRecords records, fails as too large
    // (HttpError::Kind::ReplyTooLarge): every record becomes a stored object when the reply is mapped.
    static constexpr std::size_t kMaxReplyRecords = 5000;
    static void handleResponse(const platform::HttpResponse& response, const std::optional<platform::HttpError>& error,
                               const Success& success, const Failure& failure);

    // YES when the network can be reached now.
    static bool internetConnectionStatus();
    static bool isReachableWithoutRequiringConnection(const platform::ReachabilityFlags& flags);

private:
    RequestFactory() = default;
    static bool isJSONType(const std::string& type);
    // A request of a number's own at `path` asking about it ("msisdn=" the number): its "STS-MSISDN" is `msisdn`,
    // whatever the number of the request before.
    platform::HttpRequest numberRequest(std::string_view path, const std::string& msisdn,
                                        const std::string& token) const;
    platform::HttpRequest baseURLRequestWithURL(std::string url, const std::string& token,
                                                const std::string& msisdnHeader) const;
    platform::HttpRequest stepRequest(Step step, const std::string& msisdn, const std::string& token) const;
    struct BrandSettings;
    // The requests, made from the settings and the cookie name given and nothing else: any thread.
    static platform::HttpRequest stepRequestFor(const BrandSettings& settings, const std::string& ticketName, Step step,
                                                const std::string& msisdn, const std::string& token);
    // `query` and `queryEnd` after each other make the query.
    static std::string urlFor(const BrandSettings& settings, std::string_view path, std::string_view query,
                              std::string_view queryEnd = {});
    static platform::HttpRequest requestFor(const BrandSettings& settings, const std::string& ticketName,
                                            std::string url, const std::string& token, const std::string& msisdnHeader);
    // Every request made here reads its reply as JSON (a follow-up states it before its request is made).
    static constexpr bool kRepliesReadAsJSON = true;
    // Sends `step`'s request, as startOperationWithRequest does: `sentAhead` is taken at once when it was made from
    // the same inputs, else when it carries the request made now.
    FollowUp startStep(Step step, const std::string& msisdn, const std::string& token, Success success, Failure error,
                       const FollowUp& next, const FollowUp& sentAhead);
    // The log-in states its body's length in bytes; the product update leaves that to the HTTP client.
    void send(const std::string& method, const std::string& path, const std::string& query, const std::string& token,
              const std::string* body, Success success, Failure error, bool statesLength = false);

    // The brand settings every request reads ("MAIN_URL", the escaped "COUNTRY_CODE", "HTTP_HEADERS" as texts),
    // as the shared defaults answered them at `brandSettingsStamp_`: read again whenever the defaults' stamp differs,
    // so a change by anyone counts for the next request. Settings read again and found as they were stay the same
    // object; other ones are a new object of the next `version`.
    struct BrandSettings {
        std::uint64_t version = 0;
        std::string mainURL;
        std::string countryCode;
        std::vector<std::pair<std::string, std::string>> headers;
        bool sameAs(const BrandSettings& other) const {
            return mainURL == other.mainURL && countryCode == other.countryCode && headers == other.headers;
        }
    };
    std::shared_ptr<const BrandSettings> brandSettings() const;
    // What a number's step requests are made of (stepFollowUp), held by value: such a request is made on a network
    // thread when it goes ahead, else on the main thread when asked for, the same either way (stepRequestFor reads
    // nothing else). The steps of a number's chain, made one after another, share one; the follow-up's variant is
    // its step.
    struct StepMaterial : platform::HttpFollowUp::Inputs {
        StepMaterial(std::shared_ptr<const BrandSettings> settings, std::string ticketName, std::string msisdn,
                     std::string token)
            : settings(std::move(settings)),
              ticketName(std::move(ticketName)),
              msisdn(std::move(msisdn)),
              token(std::move(token)) {}
        platform::HttpRequest make(int step) const override {
            return stepRequestFor(*settings, ticketName, static_cast<Step>(step), msisdn, token);
        }
        // Whether a step's request would be made of the same under `current` settings and cookie name.
        bool sameAs(const BrandSettings* current, const std::string& currentTicketName, const std::string& number,
                    const std::string& ticket) const {
            return settings.get() == current && msisdn == number && token == ticket && ticketName == currentTicketName;
        }
        const std::shared_ptr<const BrandSettings> settings;
        const std::string ticketName, msisdn, token;
    };
    // The last made (main thread): taken again for a step of the same number under the same ticket, cookie name and
    // settings.
    mutable std::shared_ptr<const StepMaterial> lastStepMaterial_;
    static void addBrandHeaders(platform::HttpRequest& request, const BrandSettings& settings);
    mutable std::mutex brandSettingsMutex_;
    mutable std::shared_ptr<const BrandSettings> brandSettings_;
    mutable std::uint64_t brandSettingsStamp_ = 0;

    std::string user_;
    std::string sts_tiket_;
    std::string sts_tiket_name_;
    std::string msisdn_;
};
