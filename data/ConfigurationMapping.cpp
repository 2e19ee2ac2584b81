// The configuration file's key table: which entries are read, how, and with which defaults.
#include "data/Configuration.h"
#include "data/ConfigurationKeys.h"
#include "data/SafeValues.h"

using platform::Value;

namespace {

// The text of an "application" entry. Entries written as elements with attributes or children read as
// dictionaries or lists; they count as absent, like a missing entry.
std::optional<std::string> entryText(const Value& application, const std::string& key, bool anyCase) {
    // Most settings tolerate any letter case, while the unlimited quota entries pass false and
    // must match exactly.
    const Value* value = anyCase ? SafeValues::objectForCaseInsensitiveKey(application, key)
                                 : SafeValues::plainValueForKey(application, key);
    // The null test has to come first, as the lookup may find nothing.
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

void Configuration::booleanForKey(const std::string& key, const Value& from, Value& to) {
    auto text = entryText(from, key, true);
    // The key is written in either case, so readers find a boolean even when the file has no such
    // entry. An entry that is present but empty still goes through boolValue.
    to[key] = text ? platform::text::boolValue(*text) : false;
}

void Configuration::setDefaultBooleanForKey(const std::string& key, const Value& from, Value& to) {
    auto text = entryText(from, key, true);
    // True applies only to an absent entry; a present text is decided by boolValue, whatever it
    // says.
    to[key] = text ? platform::text::boolValue(*text) : true;
}

Value Configuration::saveUnlimitedQuotasIDsFromData(const Value& application) {
    Value unlimited = Value::object();
    for (const auto& [entry, category] : configkeys::kUnlimitedEntries) {
        auto text = entryText(application, entry, false);
        // A category without identifiers gets no key at all, rather than an empty list.
        if (!text || text->empty()) continue;
        Value identifiers = Value::array();
        size_t start = 0;
        while (true) {
            size_t end = text->find(';', start);
            // For "A1;B2" the first pass finds ';' at 2, stores "A1" and moves start to 3; the
            // second finds none, stores "B2" and stops. "A1;" gives "A1" and an empty text,
            // because start 3 equals the length, which substr still accepts. Spaces are kept.
            identifiers.push_back(text->substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        unlimited[category] = std::move(identifiers);
    }
    return unlimited;
}

Value Configuration::configurationsFromData(const Value& data) {
    const Value* found = SafeValues::plainValueForKey(data, configkeys::kApplication);
    // With an empty dictionary the steps below still give 24 keys: 19 false booleans, 3 true ones,
    // a rate of 0 and an empty unlimitedQuotas.
    const Value application = found && found->is_object() ? *found : Value::object();
    Value result = Value::object();
    // Results are stored under the table's spelling, whatever case the file used, which lets
    // configurationForKey look them up exactly.
    for (const char* key : configkeys::kFalseBooleans) booleanForKey(key, application, result);
    for (const char* key : configkeys::kTrueBooleans) setDefaultBooleanForKey(key, application, result);
    if (auto threshold = entryText(application, configkeys::kShowQuotaTopupBuyButtonThreshold, true))
        result[configkeys::kShowQuotaTopupBuyButtonThreshold] = platform::text::doubleValue(*threshold);
    auto rate = entryText(application, configkeys::kEuroExchangeRate, true);
    // A missing rate is stored as 0, so check for zero before dividing by it.
    result[configkeys::kEuroExchangeRate] = rate ? platform::text::doubleValue(*rate) : 0.0;
    for (const char* key : configkeys::kTexts)
        if (auto text = entryText(application, key, true)) result[key] = *text;
    result[configkeys::kUnlimitedQuotas] = saveUnlimitedQuotasIDsFromData(application);
    return result;
}

// Replaces the previous dictionary, so an optional text that is gone from the new file does not
// linger from the old one.
void Configuration::mapConfigurationWithData(const Value& data) { setConfigurations(configurationsFromData(data)); }
