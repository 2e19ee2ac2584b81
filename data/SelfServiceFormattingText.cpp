// The text operations of SelfServiceFormatting: units, byte amounts, used and remaining texts, money, phone
// numbers, user names and package texts.
#include "data/SelfServiceFormatting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "data/ConfigurationKeys.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/EntitiesAggregator.h"
#include "data/Info.h"
#include "data/Localized.h"
#include "data/Product.h"
#include "data/ProductQuota.h"
#include "data/Subscription.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace text = platform::text;

namespace {

// Compared exactly, case included, with the stored brand. An absent or different brand matches
// none of them and gets the general rules.
constexpr const char* kVarko = "Varko";
constexpr const char* kQuellin = "Quellin";
constexpr const char* kDalmor = "Dalmor";
constexpr const char* kPLX = "PLX";
constexpr const char* kRuvesa = "Ruvesa";

// Count units by lower-cased category: (unit text key, postpaid unit text key for brand "Varko").
const std::map<std::string, std::pair<const char*, const char*>>& countUnits() {
    // Built on the first call and shared afterwards. Keys must stay lower case, because
    // unitForSubscription lower-cases the category before it looks here.
    static const std::map<std::string, std::pair<const char*, const char*>> units = {
        {"sms", {"SMS_UNIT", "SMS_UNIT_POST"}},
        {"mms", {"MMS_UNIT", "MMS_UNIT_POST"}},
        {"smsmms", {"SMSMMS_UNIT", "SMSMMS_UNIT_POST"}},
        {"voicevideo", {"VOICEVIDEO_UNIT", "VOICEVIDEO_UNIT_POST"}},
        {"voice", {"VOICE_UNIT_NUMBER", "VOICE_UNIT_NUMBER_POST"}},
    };
    return units;
}

// Read from the user defaults on each call, so a changed brand counts from the next text on.
std::string brand() {
    return platform::UserDefaults::standard()->stringForKey(SelfServiceFormatting::kBrandNameKey).value_or("");
}

// A missing subscription or payment kind counts as not postpaid. The kind is upper-cased first, so
// "post" and "POST" are the same.
bool isPostpaidVarko(const std::shared_ptr<Subscription>& subscription) {
    return brand() == kVarko && subscription && text::uppercased(subscription->Payment().value_or("")) == "POST";
}

// The pattern must take exactly one double. Output beyond 63 characters is cut to fit the buffer.
std::string printf1(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// A blank goes between all parts, empty ones included: "5", "" and "left" give two blanks in the
// middle. Callers that want none for an empty part must leave it out themselves.
std::string joined(std::initializer_list<std::string> parts) {
    std::string result;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) result += ' ';
        result += part;
        first = false;
    }
    return result;
}

// The byte rule for one value: unit key, divisor and pattern.
struct ByteUnit {
    // A key for localized(), not the text to show; the pattern below is for a value already
    // divided by the divisor.
    const char* unitKey;
    double divisor;
    const char* pattern;
};

// The unit is chosen before any rounding. 1572864 bytes are 1536 KB, which is past 1024, so they
// are written in MB as 1.5; one byte under 1 MiB is still KB and "%.0f" writes it as 1024.
ByteUnit byteUnitFor(double bytes) {
    const double kilobytes = bytes / 1024;
    if (kilobytes < 1024) return {"DATA_UNIT_KB", 1024, "%.0f"};
    if (kilobytes / 1024 < 1024) return {"DATA_UNIT_MB", 1048576, "%.1f"};
    return {"DATA_UNIT_GB", 1073741824, "%.2f"};
}

// A missing entry and a value without a text form both give the empty text, which
// shouldShowCurrencyForDateString reads as "no date" and the package list as "no separator set".
std::string configurationText(const char* key) {
    auto value = DataStorage::sharedInstance()->configurationForKey(key);
    if (!value) return "";
    return platform::values::textOf(*value).value_or("");
}

// The configuration may hold the number as a number or as text. Anything else gives 0, which
// stringToCurrencyString treats as no usable rate.
double configurationNumber(const char* key) {
    auto value = DataStorage::sharedInstance()->configurationForKey(key);
    if (!value) return 0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return text::doubleValue(value->get<std::string>());
    return 0;
}

// Inserts `separator` after the character at 1-based `position` when the text is longer than that.
std::string insertAfter(std::string text, size_t position, const std::string& separator) {
    // Strictly longer, so that a text ending at the cut gets no trailing separator: "040" cut at 3
    // stays "040".
    if (text.size() > position) text.insert(position, separator);
    return text;
}

// The length is tested first because substr throws when it starts past the end of the text.
std::string dropFirst(const std::string& text, size_t count) { return text.size() > count ? text.substr(count) : ""; }

// With 0 as the start, rfind can match only at the beginning and does not search the rest of the
// text.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// "%.2f %@" with a point as decimal mark, whatever the locale.
std::string figure(double amount, const char* currency) { return printf1("%.2f", amount) + " " + currency; }

std::string generalAmount(double amount, const std::string& currency, bool decimals) {
    std::string number;
    if (decimals) {
        platform::NumberFormatter formatter;
        formatter.setLocale(platform::Locale::current());
        formatter.setFormat("0.00");
        // Keeps thousands together: 1234.5 is written as 1234.50, with the locale's own decimal
        // mark.
        formatter.setUsesGroupingSeparator(false);
        number = formatter.stringFromNumber(amount);
    } else {
        const double rounded = std::round(amount);  // halves away from zero
        // Infinity and NaN have no integer value and converting them is undefined, so they are
        // written as "0".
        number = std::isfinite(rounded) ? std::to_string(static_cast<long long>(rounded)) : "0";
    }
    number = text::trimmed(number);
    return currency.empty() ? number : number + " " + currency;
}

}  // namespace

// MARK: - Bytes

std::vector<std::string> SelfServiceFormatting::formattedValueStringsForBytes(const std::vector<double>& bytes,
                                                                              std::string* unit, bool rounded) {
    std::vector<std::string> texts;
    if (bytes.empty()) return texts;
    // The empty list has already returned, so there is a first value to start from.
    ByteUnit common = byteUnitFor(bytes.front());
    for (double value : bytes) {
        ByteUnit candidate = byteUnitFor(value);
        // The largest divisor wins, so all texts share one unit. For 512000 and 1572864 bytes that
        // is MB, and the results are "0.5" and "1.5" rather than 500 KB beside 1.5 MB.
        if (candidate.divisor > common.divisor) common = candidate;
    }
    texts.reserve(bytes.size());
    for (double value : bytes) {
        const float scaled = static_cast<float>(value) / static_cast<float>(common.divisor);
        std::string written = printf1(common.pattern, scaled);
        // "%g" drops trailing zeros but keeps only six significant digits, so "12345.67" becomes
        // "12345.7". It reads the text already written, so the unit's own rounding comes first.
        if (rounded) written = printf1("%g", text::doubleValue(written));
        texts.push_back(std::move(written));
    }
    if (unit) *unit = localized(common.unitKey);
    return texts;
}

std::string SelfServiceFormatting::formattedValueStringForBytes(float bytes, bool rounded) {
    // A list of one takes the unit of its only value, the same one unitStringForBytes names for
    // it; remainValueForType relies on this when it joins the two.
    return formattedValueStringsForBytes({bytes}, nullptr, rounded).front();
}

std::string SelfServiceFormatting::unitStringForBytes(float bytes) { return localized(byteUnitFor(bytes).unitKey); }

// MARK: - Units and values

std::string SelfServiceFormatting::unitForSubscription(const std::shared_ptr<Subscription>& subscription,
                                                       const std::string& type, const std::string& title, float value) {
    if (type == "NUMBER") {
        const std::string category = text::lowercased(title);
        const auto& units = countUnits();
        // This branch looks up the whole category; the "paygo" cut below does not apply to it.
        if (isPostpaidVarko(subscription)) {
            auto row = units.find(category);
            return row == units.end() ? category : localized(row->second.second);
        }
        std::string key = category;
        if (startsWith(key, "paygo")) {
            const size_t underscore = key.rfind('_');
            // Only what follows the last underscore names the kind: "paygo_national_sms" becomes
            // "sms" and finds SMS_UNIT. Without an underscore the key stays whole.
            if (underscore != std::string::npos) key = key.substr(underscore + 1);
        }
        auto row = units.find(key);
        // An unknown kind shows the full lower-cased category, not the shortened key.
        return row == units.end() ? category : localized(row->second.first);
    }
    if (type == "CURRENCY") {
        if (brand() == kRuvesa) return "EUR";
        return platform::UserDefaults::standard()->stringForKey(kCurrencyKey).value_or("");
    }
    if (type == "SECOND") return localized("VOICE_UNIT");
    // The one type for which the value matters: its size picks KB, MB or GB.
    if (type == "BYTE") return unitStringForBytes(value);
    return type;
}

std::optional<std::string> SelfServiceFormatting::valueForType(const std::string& type, float limit) {
    // None lets the caller tell "no figure" from a written "0"; the package list then decides
    // between an unlimited quota and one to leave out.
    if (limit == 0) return std::nullopt;
    // Seconds become whole minutes: 5400 gives "90". The unit is not part of this result; the
    // caller adds it.
    if (type == "SECOND") return printf1("%.0f", limit / 60);
    if (type == "BYTE") return formattedValueStringForBytes(limit, true);
    return printf1("%.0f", limit);  // "NUMBER" and anything else
}

std::string SelfServiceFormatting::valueForType(const std::string& type, float used, float max,
                                                const std::string& unit) {
    if (type == "NUMBER") return joined({printf1("%.0f", used), unit});
    if (type == "SECOND") return joined({printf1("%.0f", used / 60), unit});
    if (type == "BYTE") {
        std::string byteUnit;
        // The maximum takes part only in choosing the unit, so that used and limit can be
        // compared: 512000 of 1572864 bytes reads as 0.5 in MB. The `unit` passed in is not used
        // for bytes.
        auto texts = formattedValueStringsForBytes({used, max}, &byteUnit, true);
        return joined({texts.front(), byteUnit});
    }
    // The used amount asks for the dual display, while remainValueForType asks for a single
    // currency.
    return stringToCurrencyString(printf1("%.2f", used), unit, true, true);
}

std::string SelfServiceFormatting::usedValueForSubscription(const std::shared_ptr<Subscription>& subscription,
                                                            const std::string& type, float used,
                                                            const std::string& unit) {
    // The used value stands in as its own maximum, so bytes are written in the unit that suits the
    // used amount alone.
    return joined({valueForType(type, used, used, unit),
                   localized(isPostpaidVarko(subscription) ? "QUOTA_USED_POST" : "QUOTA_USED")});
}

std::string SelfServiceFormatting::remainValueForType(const std::string& type, float remaining, const std::string& unit,
                                                      const std::string& category) {
    if (type == "NUMBER") return stringForRemainValue(remaining, 10000, unit, category);
    // Converted to minutes here, because stringForRemainValue only rounds and writes what it is
    // given: 5400 seconds arrive as 90.
    if (type == "SECOND") return stringForRemainValue(remaining / 60, 2000, unit, category);
    if (type == "BYTE")
        return joined(
            {formattedValueStringForBytes(remaining, true), unitStringForBytes(remaining), localized("QUOTA_LEFT")});
    return joined({stringToCurrencyString(printf1("%.2f", remaining), unit, false, true), localized("QUOTA_LEFT")});
}

std::string SelfServiceFormatting::stringForRemainValue(float value, float maxValue, const std::string& unit,
                                                        const std::string& category) {
    return joined({printf1("%.0f", value), unit, localized("QUOTA_LEFT")});
}

// MARK: - Money

std::string SelfServiceFormatting::stringToCurrencyString(const std::string& amountText, const std::string& currency,
                                                          bool dual, bool decimals) {
    // The amount arrives as text and is parsed once; both currencies are worked out from this
    // number.
    const double amount = text::doubleValue(amountText);
    const double rate = configurationNumber(configkeys::kEuroExchangeRate);
    // The rate is used as a divisor below, so zero, negative and non-finite rates must not get
    // past this test.
    if (brand() == kRuvesa && std::isfinite(rate) && rate > 0) {
        const bool apiInEuros = DataStorage::sharedInstance()->configurationBoolForKey("APIInEuros");
        // The rate counts local units per euro. At a rate of 4, an amount of 10 is 2.50 in euros
        // when the back end sends local money, and 40.00 in local money when it sends euros.
        const double euro = apiInEuros ? amount : amount / rate;
        const double local = apiInEuros ? amount * rate : amount;
        const std::string euroText = figure(euro, "\u20AC");
        const std::string localText = figure(local, "Lt");
        const bool euroOnly = shouldShowCurrencyForDateString(configurationText("DateEuroOnly"));
        const bool dualEuroFirst = shouldShowCurrencyForDateString(configurationText("DateDualEuroFirst"));
        const bool dualLocalFirst = shouldShowCurrencyForDateString(configurationText("DateDualLocalFirst"));
        // The order decides when several dates have begun: euro only beats euro first, which beats
        // local first. Moving a test changes which stage of the changeover is shown.
        if (euroOnly) return euroText;
        if (dualEuroFirst) return dual ? euroText + " (" + localText + ")" : euroText;
        // Local first applies only to a dual display. A single amount, or one before all three
        // dates, goes on to the general rule with the caller's currency and without conversion.
        if (dual && dualLocalFirst) return localText + " (" + euroText + ")";
    }
    return generalAmount(amount, currency, decimals);
}

std::string SelfServiceFormatting::stringToCurrencyString(const std::string& amount, bool dual) {
    const auto currency = platform::UserDefaults::standard()->stringForKey(kCurrencyKey).value_or("");
    return stringToCurrencyString(amount, currency, dual, true);
}

std::string SelfServiceFormatting::stringWithoutDecimalToCurrencyString(const std::string& amount) {
    const auto currency = platform::UserDefaults::standard()->stringForKey(kCurrencyKey).value_or("");
    // Leaving out decimals affects only the general rule; the euro and local figures for "Ruvesa"
    // keep their two decimals.
    return stringToCurrencyString(amount, currency, false, false);
}

bool SelfServiceFormatting::shouldShowCurrencyForDateString(const std::optional<std::string>& date) {
    if (!date || date->empty()) return false;
    platform::DateFormatter formatter;
    // The configured dates have a fixed shape, so they are read with the POSIX locale rather than
    // the regional settings of the device.
    formatter.setLocale(platform::Locale::posix());
    formatter.setTimeZone(platform::TimeZone::current());
    formatter.setDateFormat("yyyy-MM-dd");
    auto moment = formatter.dateFromString(*date);
    // An unreadable date yields no moment and therefore false. The comparison is strict: at the
    // exact moment itself the answer is still false.
    return moment && *moment < platform::Clock::current()->now();
}

// MARK: - Phone numbers and names

std::string SelfServiceFormatting::formatPhoneNumber(const std::string& number) {
    const std::string brandName = brand();
    if (brandName == kVarko || brandName == kQuellin) {
        // The country code gives way to a leading 0. "358401234567" loses three digits and becomes
        // "0401234567", then "040-1234567" for "Varko" or "040 1234567" for "Quellin"; numbers
        // without "358" lose two digits.
        const std::string national = "0" + dropFirst(number, startsWith(number, "358") ? 3 : 2);
        return insertAfter(national, 3, brandName == kVarko ? "-" : " ");
    }
    // The second cut counts the blank put in by the first, so the order matters: "46701234567"
    // becomes "701234567", "701 234567" and finally "701 23 4567".
    if (brandName == kDalmor) return insertAfter(insertAfter(dropFirst(number, 2), 3, " "), 6, " ");
    // The length test keeps a number of up to 8 digits that merely begins with "372" whole;
    // "37251234567" becomes "51234567".
    if (brandName == kPLX) return number.size() > 8 && startsWith(number, "372") ? number.substr(3) : number;

    // The last 8 digits are the national number; a shorter number has nothing to cut and shows as it is.
    const std::string local = number.size() <= 8 ? number : number.substr(number.size() - 8);
    // Only this rule writes to the user defaults, and each call replaces the stored number,
    // whichever subscription it belongs to. userNameFromSubscription comes through here too.
    platform::UserDefaults::standard()->setString(kPhoneNumberKey, local);
    return local;
}

void SelfServiceFormatting::userNameFromSubscription(const std::shared_ptr<Subscription>& subscription,
                                                     std::function<void(const std::string&)> completion) {
    // Without a receiver nothing is looked up, and no phone number is formatted or stored either.
    if (!completion) return;
    if (!subscription) {
        completion("");
        return;
    }
    const std::string nickname = subscription->nickname().value_or("");
    if (!nickname.empty()) {
        // Answers before this method returns, unlike the address book path, so callers must be
        // ready for both.
        completion(nickname);
        return;
    }
    const std::string phone = formatPhoneNumber(subscription->msisdn().value_or(""));
    // The answer may come later, so the lambda holds the subscription to keep it alive. The
    // completion is moved into it and must not be used here afterwards.
    DataLayerHost::current()->contactNameForPhoneNumber(phone, [subscription, completion = std::move(completion)](
                                                                   const std::string& contactName) {
        if (!contactName.empty()) return completion(contactName);
        auto user = subscription->User();
        const std::string userName = user ? user->Name().value_or("") : "";
        if (!userName.empty()) return completion(userName);
        auto responsible = subscription->LegalResponsible();
        // The last step answers even when no name was found, so that the caller is not left
        // waiting.
        completion(responsible ? responsible->Name().value_or("") : "");
    });
}

// Uses the same cuts as formatPhoneNumber on a text already in national form: "0401234567" becomes
// "040-1234567" for "Varko". Nothing is dropped, added in front or stored, and other brands get
// the text unchanged.
std::string SelfServiceFormatting::formatUsername(const std::string& text) {
    const std::string brandName = brand();
    if (brandName == kVarko) return insertAfter(text, 3, "-");
    if (brandName == kQuellin) return insertAfter(text, 3, " ");
    if (brandName == kDalmor) return insertAfter(insertAfter(text, 3, " "), 6, " ");
    return text;
}

std::string SelfServiceFormatting::stringWithoutSpacesFormString(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // Goes byte by byte; UTF-8 letters of several bytes pass intact, since none of their bytes
    // equals "-" or a blank.
    for (char c : text)
        if (c != '-' && c != ' ') result += c;
    return result;
}

// MARK: - Packages

std::string SelfServiceFormatting::packageNameForSubscription(const std::shared_ptr<Subscription>& subscription) {
    if (!subscription) return "";
    auto packages = EntitiesAggregator::shared()->currentPackagesForSubscription(subscription);
    if (!packages.empty()) {
        // Only the first package is asked. If its name is empty the subscription's name is used,
        // not that of the next package.
        const std::string name = packages.front()->name().value_or("");
        if (!name.empty()) return name;
    }
    return subscription->Name().value_or("");
}

std::string SelfServiceFormatting::allCurrentPackagesStringForSubscription(
    const std::shared_ptr<Subscription>& subscription, bool inOneLine, bool withProducts) {
    std::string result;
    // The heading is written even without a subscription, then with an empty name, because
    // packageNameForSubscription accepts a null one.
    if (inOneLine) result = localized("CURRENT_SUBSCRIPTION") + " " + packageNameForSubscription(subscription) + "\n";
    if (!withProducts || !subscription) return result;

    std::string separator = configurationText("separatorSign");
    // The configured sign takes precedence; the localized one is used when it is absent or empty.
    if (separator.empty()) separator = localized("SEPARATOR_SIGN");

    for (const auto& package : EntitiesAggregator::shared()->currentPackagesForSubscription(subscription)) {
        auto quotas = package->productQuotas();
        // Groups quotas of one unit, those without a unit first. The sort is stable, so quotas
        // with the same unit keep the order the package gave them.
        std::stable_sort(quotas.begin(), quotas.end(),
                         [](const auto& a, const auto& b) { return a->unit().value_or("") < b->unit().value_or(""); });
        for (const auto& quota : quotas) {
            const std::string unitType = quota->unit().value_or("");
            const std::string category = quota->category().value_or("");
            const float limit = text::floatValue(quota->limit().value_or(""));
            const auto value = valueForType(unitType, limit);
            // No figure (a limit of 0): an unlimited allowance says so, with no unit; one that includes nothing
            // (pay as you go) is not listed.
            if (!value && quota->allowanceType().value_or("") != "UNLIMITED") continue;
            // The figure, its unit and the name, one blank between those there are: a count has no unit text.
            std::string part = value ? *value : localized("UNLIMITED");
            const std::string unit = value && unitType != "NUMBER" && !unitType.empty()
                                         ? unitForSubscription(subscription, unitType, category, limit)
                                         : std::string();
            std::string name;
            if (category == "PRICE") name = text::lowercased(localized("PRICE_QUOTAS"));
            else if (!category.empty())
                name = text::lowercased(localized(category));
            for (const std::string& word : {unit, name})
                if (!word.empty()) part += " " + word;
            // On one line each part ends with the separator and a blank, ready for the next part
            // or the price; the clean-up after the loop depends on exactly this ending.
            if (inOneLine) result += part + " " + separator + " ";
            else
                result += part + "\n";
        }
        if (inOneLine) {
            const std::string price = package->price().value_or("");
            const std::string trailer = separator + " ";
            // With "+" as separator, "100 sms + " followed by the price 9.90 gives "100 sms +
            // 9.90"; without a price the dangling "+ " is cut. The length is tested first because
            // the unsigned subtraction would wrap on a shorter text. If no quota was listed, the
            // text may end with the heading's line break, and nothing is cut.
            if (!price.empty()) result += price;
            else if (result.size() >= trailer.size() &&
                     result.compare(result.size() - trailer.size(), trailer.size(), trailer) == 0)
                result.erase(result.size() - trailer.size());  // the final separator and its blank, whole
        }
    }
    return result;
}
