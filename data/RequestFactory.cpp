/*
 * Builds the HTTP requests of the self-service back end, sends them and turns each reply into
 * either a success value or a failure. A URL template, the brand settings from the user defaults,
 * a session token and a number come together in requestFor; startOperationWithRequest sends the
 * result, and handleResponse decides which callback runs. Many calls leave their number in
 * msisdn_, which the two-argument baseURLRequestWithURL reads for the number header, so it has to
 * be set or cleared before the request is built. The usage, invoices and products steps can also
 * be prepared as follow-ups, and a later call takes such a prepared request over only if it still
 * matches what would be built now.
 */
#include "data/RequestFactory.h"

#include "data/EntitiesAggregator.h"
#include "data/User.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/foundation/ThreadCheck.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLEscaping.h"

using platform::HttpError;
using platform::HttpRequest;
using platform::Value;

namespace {

constexpr const char* kJSONType = "application/json";
constexpr const char* kXMLType = "application/xml";

// JSON text of a value. Bytes that are not UTF-8 are replaced rather than allowed to abort the request.
std::string jsonText(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

// Adds a header only when both name and value are valid. An invalid field is dropped and logged,
// and the request still goes out without it, so a caller gets no sign that a cookie or brand
// header is absent.
void addHeaderChecked(HttpRequest& request, const std::string& name, const std::string& value) {
    if (!platform::HttpHeaders::isValidName(name) || !platform::HttpHeaders::isValidValue(value)) {
        // A CR or LF would split the field; the value itself may be a secret and is not logged.
        platform::Log::error("RequestFactory: header \"" + (platform::HttpHeaders::isValidName(name) ? name : "?") +
                             "\" left out: not a valid header field");
        return;
    }
    request.addHeader(name, value);
}

}  // namespace

std::shared_ptr<RequestFactory> RequestFactory::shared() {
    static platform::SharedInstance<RequestFactory> instance;
    return instance.get([] { return std::shared_ptr<RequestFactory>(new RequestFactory()); });
}

// MARK: - Requests

void RequestFactory::authorizeWith(const std::string& userName, const std::string& password, Success success,
                                   Failure error) {
    // Set before the request is built: baseURLRequestWithURL reads msisdn_ below, so the user name
    // also travels in the number header.
    msisdn_ = userName;
    Value body = Value::object();
    body["Username"] = userName;
    body["Password"] = password;
    // Serialized once, so that the length stated below counts the bytes really sent. Replacing
    // invalid UTF-8 can change the size, so the length cannot be taken from the two input texts.
    const std::string bytes = jsonText(body);
    // Only the user's own ticket, never that of another user who shares a number of the same name.
    auto user = EntitiesAggregator::shared()->userWithUserName(userName);
    HttpRequest request =
        baseURLRequestWithURL(requestUrlForPath("sts/%@/msisdn/authenticate"), user ? user->token().value_or("") : "");
    request.setMethod("PUT");
    request.addHeader("Content-Length", std::to_string(bytes.size()));
    request.setBody(bytes);
    // The password travels only over https (or to this machine): elsewhere the request is refused unsent.
    request.setCarriesCredentials(true);
    startOperationWithRequest(std::move(request), std::move(success), std::move(error));
}

// A null user or one without a token gives an empty token, and the request then goes out without a
// Cookie.
void RequestFactory::getAllSubscriptionsForUser(const std::shared_ptr<User>& user, Success success, Failure error) {
    getAllSubscriptionsWithToken(user ? user->token().value_or("") : "", std::move(success), std::move(error));
}

void RequestFactory::getAllSubscriptionsWithToken(const std::string& token, Success success, Failure error) {
    // The query names no single number, so the one left by an earlier call is cleared; otherwise
    // send would put it into the number header.
    msisdn_.clear();
    send("GET", "b2css/%@/account/subscriptions", "", token, nullptr, std::move(success), std::move(error));
}

void RequestFactory::getAccountWithID(const std::string& accountID, const std::string& token, Success success,
                                      Failure error) {
    msisdn_.clear();
    send("GET", "b2css/%@/account", queryString({{"account", accountID}}), token, nullptr, std::move(success),
         std::move(error));
}

// Builds its request through numberRequest, which takes the number as an argument; msisdn_ is set
// only so that the shared state matches the latest call. The follow-up `next` is handed on to the
// client with the request.
void RequestFactory::getSubscriptionWithMSISDN(const std::string& msisdn, const std::string& token, Success success,
                                               Failure error, const FollowUp& next) {
    msisdn_ = msisdn;
    startOperationWithRequest(numberRequest("b2css/%@/subscription", msisdn, token), std::move(success),
                              std::move(error), next);
}

// A null `token` means the token of the number's primary user is looked up. A pointer to an empty
// text is taken as it is and gives a request without a Cookie. The returned follow-up comes from
// startOperationWithRequest: the one `sentAhead` already carries, or else `next`.
RequestFactory::FollowUp RequestFactory::getUsageinfoWithMSISDN(const std::string& msisdn, bool noCache,
                                                                Success success, Failure error, const FollowUp& next,
                                                                const FollowUp& sentAhead, const std::string* token) {
    msisdn_ = msisdn;
    return startStep(noCache ? Step::UsageNoCache : Step::Usage, msisdn, token ? *token : tokenForMSISDN(msisdn),
                     std::move(success), std::move(error), next, sentAhead);
}

// Only builds the request: nothing is sent and msisdn_ stays as it is, because the number is
// passed down to requestFor.
HttpRequest RequestFactory::usageinfoRequestWithMSISDN(const std::string& msisdn, bool noCache,
                                                       const std::string& token) const {
    return stepRequest(noCache ? Step::UsageNoCache : Step::Usage, msisdn, token);
}

HttpRequest RequestFactory::invoicesRequestWithMSISDN(const std::string& msisdn, const std::string& token) const {
    return stepRequest(Step::Invoices, msisdn, token);
}

HttpRequest RequestFactory::productsRequestWithMSISDN(const std::string& msisdn, const std::string& token) const {
    return stepRequest(Step::Products, msisdn, token);
}

HttpRequest RequestFactory::stepRequest(Step step, const std::string& msisdn, const std::string& token) const {
    return stepRequestFor(*brandSettings(), sts_tiket_name_, step, msisdn, token);
}

// Uses nothing but its arguments, so the same settings, ticket name, step, number and token give
// the same request whenever it is made. For UsageNoCache and number 123 the query is
// "msisdn=123&nocache=true". The number goes into both the query and the number header.
HttpRequest RequestFactory::stepRequestFor(const BrandSettings& settings, const std::string& ticketName, Step step,
                                           const std::string& msisdn, const std::string& token) {
    // The products path is the starting value, which is why the Products case only breaks. A new
    // Step without a case of its own would be sent to this path as well.
    const char* path = "b2css/%@/products/cms";
    std::vector<std::pair<std::string, std::string>> query = {{"msisdn", msisdn}};
    switch (step) {
        case Step::Usage:
        case Step::UsageNoCache:
            path = "b2css/%@/usageinfo";
            // Plain usage states "false" rather than leaving the pair out, so the two usage steps
            // differ in this value alone.
            query.emplace_back("nocache", step == Step::UsageNoCache ? "true" : "false");
            break;
        case Step::Invoices: path = "b2css/%@/invoices"; break;
        case Step::Products: break;
    }
    return requestFor(settings, ticketName, urlFor(settings, path, queryString(query)), token, msisdn);
}

// Prepares a step to follow another request. The later step `after` is passed in at creation, so a
// chain of usage, invoices and products is put together from its last step back to its first. An
// unset `after` ends the chain.
RequestFactory::FollowUp RequestFactory::stepFollowUp(Step step, const std::string& msisdn, const std::string& token,
                                                      platform::HttpFollowUp::Accepts accepts, FollowUp after) const {
    SELFSERVICE_MAIN_THREAD_ONLY("RequestFactory::lastStepMaterial_");
    // The settings are read once: the request is made from what the material notes. The brand settings stay one
    // object while they do not change, and settings that changed are another one.
    auto settings = brandSettings();
    auto material = lastStepMaterial_;
    // Consecutive steps for the same number and token share one material and differ only in the
    // variant number. Any difference in settings, ticket name, number or token makes a new
    // material, while follow-ups made earlier keep the one they were given.
    if (!material || !material->sameAs(settings.get(), sts_tiket_name_, msisdn, token)) {
        material = std::make_shared<const StepMaterial>(std::move(settings), sts_tiket_name_, msisdn, token);
        lastStepMaterial_ = material;
    }
    return platform::HttpFollowUp::create(std::move(material), static_cast<int>(step), kRepliesReadAsJSON,
                                          std::move(accepts), std::move(after));
}

// Tells whether a follow-up stands for the request that stepRequest would build at this moment,
// without building it. A token renewed or settings changed since the follow-up was made give
// false.
bool RequestFactory::madeAsNow(const platform::HttpFollowUp& followUp, Step step, const std::string& msisdn,
                               const std::string& token) const {
    // The cast gives null when the follow-up was made from something other than a StepMaterial, or
    // from nothing; it then counts as no match.
    const auto* material = dynamic_cast<const StepMaterial*>(followUp.madeFrom().get());
    return material && followUp.variant() == static_cast<int>(step) &&
           material->sameAs(brandSettings().get(), sts_tiket_name_, msisdn, token);
}

// Starts a step, taking over a request sent ahead where possible. The cheap comparison of
// materials comes first; if it fails, the full request is built and startOperationWithRequest
// compares it with the one sent ahead.
RequestFactory::FollowUp RequestFactory::startStep(Step step, const std::string& msisdn, const std::string& token,
                                                   Success success, Failure error, const FollowUp& next,
                                                   const FollowUp& sentAhead) {
    // The empty HttpRequest is only a filler: the final `true` makes startOperationWithRequest use
    // `sentAhead` without looking at it. Passing true without the madeAsNow check would accept a
    // reply for another number or token.
    if (sentAhead && madeAsNow(*sentAhead, step, msisdn, token))
        return startOperationWithRequest(HttpRequest(), std::move(success), std::move(error), next, sentAhead, true);
    return startOperationWithRequest(stepRequest(step, msisdn, token), std::move(success), std::move(error), next,
                                     sentAhead);
}

// The one-pair form of a number's request: the fixed text "msisdn=" and the escaped number reach
// urlFor as two pieces, so no list of pairs and no joined query has to be made first.
HttpRequest RequestFactory::numberRequest(std::string_view path, const std::string& msisdn,
                                          const std::string& token) const {
    const auto settings = brandSettings();
    // The query of the one pair, as queryString writes it.
    const auto number = platform::urlescaping::escapeQueryValue(msisdn);
    return requestFor(*settings, sts_tiket_name_, urlFor(*settings, path, "msisdn=", number), token, msisdn);
}

void RequestFactory::getUsageinfoWithAccountID(const std::string& accountID, const std::string& token, Success success,
                                               Failure error) {
    msisdn_.clear();
    send("GET", "b2css/%@/usageinfo", queryString({{"account", accountID}}), token, nullptr, std::move(success),
         std::move(error));
}

RequestFactory::FollowUp RequestFactory::getInvoicesWithMSISDN(const std::string& msisdn, Success success,
                                                               Failure error, const FollowUp& next,
                                                               const FollowUp& sentAhead, const std::string* token) {
    msisdn_ = msisdn;
    return startStep(Step::Invoices, msisdn, token ? *token : tokenForMSISDN(msisdn), std::move(success),
                     std::move(error), next, sentAhead);
}

void RequestFactory::getInvoicesWithAccountID(const std::string& accountID, const std::string& token, Success success,
                                              Failure error) {
    msisdn_.clear();
    send("GET", "b2css/%@/invoices", queryString({{"account", accountID}}), token, nullptr, std::move(success),
         std::move(error));
}

void RequestFactory::getProductsWithMSISDN(const std::string& msisdn, Success success, Failure error,
                                           const FollowUp& sentAhead) {
    msisdn_ = msisdn;
    startStep(Step::Products, msisdn, tokenForMSISDN(msisdn), std::move(success), std::move(error), nullptr, sentAhead);
}

// Switches one product on or off. The body has the form {"Product":[{"@id":"7","Active":"true"}]}:
// the list is there even for a single product, and Active is a text, not a JSON boolean.
void RequestFactory::updateProductsWithID(const std::string& productID, bool active, const std::string& msisdn,
                                          Success success, Failure error) {
    msisdn_ = msisdn;
    Value product = Value::object();
    product["@id"] = productID;
    product["Active"] = active ? "true" : "false";
    Value body = Value::object();
    body["Product"] = Value::array({product});
    const std::string bytes = jsonText(body);
    send("PUT", "b2css/%@/products", queryString({{"msisdn", msisdn}}), tokenForMSISDN(msisdn), &bytes,
         std::move(success), std::move(error));
}

// The ticket text is sent byte for byte as the body; unlike the other calls with a body, nothing
// here wraps or escapes it, so it must already be complete XML.
void RequestFactory::sendSupportTicket(const std::string& ticket, Success success, Failure error) {
    msisdn_.clear();
    // Never with a session ticket or a number.
    HttpRequest request = baseURLRequestWithURL(requestUrlForPath("b2css/%@/services/ticket"), "");
    request.setMethod("POST");
    // Overrides what requestFor set, so the reply is not read as JSON ahead of time. Should a
    // non-empty reply name a JSON type, handleResponse parses it itself.
    request.setParsesJSONReply(false);
    request.addHeader("Content-Type", kXMLType);
    request.addHeader("Accept", kXMLType);
    request.addHeader("Content-Length", std::to_string(ticket.size()));
    request.setBody(ticket);
    startOperationWithRequest(std::move(request), std::move(success), std::move(error));
}

void RequestFactory::getGraphDataWithMSISDN(const std::string& msisdn, const std::vector<std::string>& serviceIDs,
                                            const std::string& unit, Success success, Failure error) {
    msisdn_ = msisdn;
    std::vector<std::pair<std::string, std::string>> pairs{{"msisdn", msisdn}, {"unit", unit}};
    // The name is repeated for each service: ids 5 and 8 give "serviceId=5&serviceId=8" after the
    // number and the unit. An empty list leaves just those two pairs.
    for (auto& id : serviceIDs) pairs.emplace_back("serviceId", id);
    send("GET", "b2css/%@/usageinfo/graphData", queryString(pairs), tokenForMSISDN(msisdn), nullptr, std::move(success),
         std::move(error));
}

// The common path of the plain calls. `path` is a template with the country placeholder, `query`
// must already be escaped, and the number header comes from msisdn_ as it stands now. A null
// `body` sends neither a body nor a Content-Length; `statesLength` set to false keeps the body but
// leaves the length header out.
void RequestFactory::send(const std::string& method, const std::string& path, const std::string& query,
                          const std::string& token, const std::string* body, Success success, Failure error,
                          bool statesLength) {
    HttpRequest request = baseURLRequestWithURL(requestUrlForPath(path, query), token);
    request.setMethod(method);
    if (body) {
        if (statesLength) request.addHeader("Content-Length", std::to_string(body->size()));
        request.setBody(*body);
    }
    startOperationWithRequest(std::move(request), std::move(success), std::move(error));
}

// MARK: - Building blocks

std::shared_ptr<const RequestFactory::BrandSettings> RequestFactory::brandSettings() const {
    auto defaults = platform::UserDefaults::standard();
    // The stamp is read before the values: a change made meanwhile moves it on, and the next request reads again.
    const auto stamp = defaults->changeStamp();
    // The lock covers the comparison, the reading and the storing, so that threads asking at the
    // same time do not replace each other's settings halfway.
    std::lock_guard lock(brandSettingsMutex_);
    // The usual way out: as long as the defaults report no change, no value is read again and
    // every caller shares the same object.
    if (brandSettings_ && brandSettingsStamp_ == stamp) return brandSettings_;
    auto settings = std::make_shared<BrandSettings>();
    settings->mainURL = defaults->stringForKey(kMainURLKey).value_or("");
    // Escaped once here, because urlFor puts the country code into the path as it is.
    settings->countryCode =
        platform::urlescaping::escapePathSegment(defaults->stringForKey(kCountryCodeKey).value_or(""));
    if (auto headers = defaults->dictionaryForKey(kHTTPHeadersKey); headers && headers->is_object()) {
        // A header value that has no text form is skipped; the remaining headers are still used.
        for (auto& [name, value] : headers->items())
            if (auto text = platform::values::textOf(value)) settings->headers.emplace_back(name, std::move(*text));
    }
    // Stored even when the settings turn out to be equal, so that the next call takes the short
    // way instead of reading everything again.
    brandSettingsStamp_ = stamp;
    // Another key of the defaults changed: the settings stay the ones requests were made with.
    if (brandSettings_ && brandSettings_->sameAs(*settings)) return brandSettings_;
    // Settings that differ become a new object with the next version, 1 for the first and 2 after
    // a change. The old object is not altered, since requests and follow-ups in preparation may
    // still refer to it.
    settings->version = brandSettings_ ? brandSettings_->version + 1 : 1;
    brandSettings_ = settings;
    return settings;
}

std::string RequestFactory::requestUrlForPath(const std::string& path, const std::string& query) const {
    return urlFor(*brandSettings(), path, query);
}

// Joins main URL, path and query. With country code "xx", "b2css/%@/account" has its placeholder
// at 6, so "b2css/", "xx" and "/account" are put together. No slash is added between main URL and
// path, so the main URL has to bring its own. `queryEnd` is used only when `query` is not empty.
std::string RequestFactory::urlFor(const BrandSettings& settings, std::string_view path, std::string_view query,
                                   std::string_view queryEnd) {
    // Only the template's own placeholder is filled; values come after it, already escaped.
    const auto placeholder = path.find("%@");
    std::string url;
    // The extra 1 is for the question mark. The sum is an upper bound, since the two placeholder
    // characters are counted but not written, so the text is not moved while it grows.
    url.reserve(settings.mainURL.size() + path.size() + settings.countryCode.size() + query.size() + queryEnd.size() +
                1);
    url += settings.mainURL;
    if (placeholder == std::string::npos) url += path;
    else {
        url.append(path, 0, placeholder);
        url += settings.countryCode;
        url.append(path, placeholder + 2);
    }
    if (!query.empty()) {
        url += '?';
        url += query;
        url += queryEnd;
    }
    return url;
}

// Takes the number header from msisdn_, whatever the last call left there. The overload below is
// for callers that must state the number themselves.
HttpRequest RequestFactory::baseURLRequestWithURL(std::string url, const std::string& token) const {
    return baseURLRequestWithURL(std::move(url), token, msisdn_);
}

HttpRequest RequestFactory::baseURLRequestWithURL(std::string url, const std::string& token,
                                                  const std::string& msisdnHeader) const {
    return requestFor(*brandSettings(), sts_tiket_name_, std::move(url), token, msisdnHeader);
}

// Every request of this factory that is built from a URL gets its limits, redirect rule and
// headers here. It starts as a GET without a body; callers change the method and add a body
// afterwards. It touches no member, so it can work on settings noted earlier.
HttpRequest RequestFactory::requestFor(const BrandSettings& settings, const std::string& ticketName, std::string url,
                                       const std::string& token, const std::string& msisdnHeader) {
    HttpRequest request(std::move(url), "GET");  // the address moved in, not copied
    request.setTimeoutInterval(kTimeoutInterval);
    request.setDeadlineInterval(kDeadlineInterval);
    request.setMaximumBodyLength(platform::ReplyLimits::kJSON);
    request.setRedirectPolicy(platform::RedirectPolicy::SameOrigin);
    request.setParsesJSONReply(kRepliesReadAsJSON);
    // Every field this request gets, so that none of them is moved as the list grows (a log-in builds several
    // requests per number).
    request.headers().reserve(4 + settings.headers.size());
    request.addHeader("Content-Type", kJSONType);
    request.addHeader("Accept", kJSONType);
    // An empty token means no session, so the Cookie is left out altogether instead of being sent
    // as a name with nothing after the equals sign.
    if (!token.empty()) {
        std::string cookie;
        cookie.reserve(ticketName.size() + 1 + token.size());
        cookie.append(ticketName).append(1, '=').append(token);
        addHeaderChecked(request, "Cookie", cookie);
    }
    if (!msisdnHeader.empty()) addHeaderChecked(request, kMSISDNHeader, msisdnHeader);
    addBrandHeaders(request, settings);
    return request;
}

void RequestFactory::setHTTPHeaderForRequest(HttpRequest& request) const { addBrandHeaders(request, *brandSettings()); }

void RequestFactory::addBrandHeaders(HttpRequest& request, const BrandSettings& settings) {
    for (auto& [name, value] : settings.headers) addHeaderChecked(request, name, value);
}

// Gives a text escaped for use inside a JSON string, without the surrounding quotes. The text a"b
// is written as "a\"b", 6 characters, of which the middle 4 are kept. An empty text is written as
// two quotes and gives an empty result.
std::string RequestFactory::JSONString(const std::string& text) {
    std::string quoted = jsonText(Value(text));
    return quoted.substr(1, quoted.size() - 2);
}

// Keeps the order of the pairs and any repeated names, which a map would lose. No pairs give an
// empty text, and urlFor then writes no question mark.
std::string RequestFactory::queryString(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string query;
    for (auto& [name, value] : pairs) {
        // Each pair writes at least its equals sign, so the query is empty only before the first
        // pair, even when a name or value is empty.
        if (!query.empty()) query += '&';
        query += platform::urlescaping::escapeQueryValue(name);
        query += '=';
        query += platform::urlescaping::escapeQueryValue(value);
    }
    return query;
}

// Sends the request, or takes over `sentAhead` when it is known to be the same or compares equal.
// A `sentAhead` that does not match is passed over and the request is sent normally. The result is
// the follow-up now standing behind this request, which a caller can offer as `sentAhead` to the
// next step.
RequestFactory::FollowUp RequestFactory::startOperationWithRequest(HttpRequest request, Success success, Failure error,
                                                                   const FollowUp& next, const FollowUp& sentAhead,
                                                                   bool sentAheadIsRequest) {
    // The completion owns both callbacks and does not refer to the factory, so it works however
    // long the reply takes.
    platform::HttpTask::Completion completion = [success = std::move(success),
                                                 error = std::move(error)](const platform::HttpResponse& response,
                                                                           const std::optional<HttpError>& failure) {
        handleResponse(response, failure, success, error);
    };
    // The client keeps no state of its own: one serves every request.
    static const auto client = platform::HttpClient::create();
    if (sentAhead && (sentAheadIsRequest || sentAhead->request() == request)) {
        client->send(sentAhead, std::move(completion), next);
        // A follow-up already chained to the request sent ahead comes before `next`, so the caller
        // learns which one is really in line.
        return sentAhead->next() ? sentAhead->next() : next;
    }
    client->send(std::move(request), std::move(completion), next);
    return next;
}

// Tells beforehand whether handleResponse would deliver a dictionary, by the same checks on
// status, body, type and record count. A reply not yet parsed counts as no record, as nothing is
// parsed here. With `withFields` an empty dictionary is refused too. It has to run before
// handleResponse, which moves the value out.
bool RequestFactory::repliesWithRecord(const platform::HttpResponse& reply, bool withFields) {
    if (reply.statusCode() < 200 || reply.statusCode() > 299) return false;
    const std::string& body = reply.body();
    if (body.empty() || body == " " || !isJSONType(reply.mimeType())) return false;
    const auto& read = reply.parsedJSON();
    if (!read || read->value.is_discarded() || read->objects > kMaxReplyRecords) return false;
    return read->value.is_object() && (!withFields || !read->value.empty());
}

// An exact comparison, so it expects the bare type: a text with a charset parameter or in capitals
// would not match.
bool RequestFactory::isJSONType(const std::string& type) {
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

// Calls at most one of the two callbacks, and an unset one is skipped. The checks go from the
// outside in: transport error, status, empty body, content type, parsing, record count. A failure
// gets the HTTP status as well, which can be 200 when only the content was refused.
void RequestFactory::handleResponse(const platform::HttpResponse& response, const std::optional<HttpError>& error,
                                    const Success& success, const Failure& failure) {
    const long status = response.statusCode();
    auto fail = [&](HttpError reason) {
        if (failure) failure(status, reason);
    };
    if (error) return fail(*error);
    if (status < 200 || status > 299)
        return fail(HttpError(HttpError::Kind::BadServerResponse, "status " + std::to_string(status)));
    const std::string& body = response.body();
    // A successful reply with no body, or with a single space, is a success with a null value,
    // before the content type is looked at. Success callbacks must therefore accept null.
    if (body.empty() || body == " ") {
        if (success) success(Value());
        return;
    }
    const std::string type = response.mimeType();
    if (!isJSONType(type))
        return fail(HttpError(HttpError::Kind::BadServerResponse, "unexpected content type \"" + type + "\""));
    // Read on the network thread where the request asked for it (every request made here does).
    platform::ParsedJSONReply readHere;
    if (!response.parsedJSON()) readHere = platform::readJSONReply(body);
    // Refers to whichever parsed reply exists; readHere is declared outside the condition so that
    // it outlives this reference.
    platform::ParsedJSONReply& read = response.parsedJSON() ? *response.parsedJSON() : readHere;
    Value& parsed = read.value;
    if (parsed.is_discarded())
        return fail(HttpError(read.refusal == platform::JSONRefusal::TooLarge ? HttpError::Kind::ReplyTooLarge
                                                                              : HttpError::Kind::BadServerResponse,
                              "the reply is " + read.error));
    if (read.objects > kMaxReplyRecords)
        return fail(HttpError(HttpError::Kind::ReplyTooLarge,
                              "the reply holds more than " + std::to_string(kMaxReplyRecords) + " records"));
    // Moved, not copied: the response's own parsed reply no longer holds the value after this
    // call.
    if (success) success(std::move(parsed));
}

// MARK: - Reachability

bool RequestFactory::internetConnectionStatus() {
    auto flags = platform::Reachability::shared()->flags();
    return flags && isReachableWithoutRequiringConnection(*flags);
}

// A connection that must first be set up counts as reachable only over cellular. Reachable with
// connectionRequired and no cellular gives false; the same with cellular gives true.
bool RequestFactory::isReachableWithoutRequiringConnection(const platform::ReachabilityFlags& flags) {
    return flags.reachable && (!flags.connectionRequired || flags.cellular);
}

// An unknown number or a user without a token gives an empty text, which requestFor turns into a
// request without a Cookie.
std::string RequestFactory::tokenForMSISDN(const std::string& msisdn) {
    auto user = EntitiesAggregator::shared()->primaryUserForSubscriptionWithMSISDN(msisdn);
    return user ? user->token().value_or("") : "";
}
