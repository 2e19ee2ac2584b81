// DataStorage: the receiver, the load of the configuration and content files, and configuration access.
#include <algorithm>

#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/ConfigurationKeys.h"
#include "data/DataLayerHost.h"
#include "data/DataStorage.h"
#include "data/Localized.h"
#include "data/RequestFactory.h"
#include "data/SSErrorClassifier.h"
#include "data/SafeValues.h"
#include "data/SimpleDM.h"
#include "data/XMLReader.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/AlertView.h"

using platform::Value;

namespace {

// The same {"errorMessage": text} shape a failed download leaves in its statuses, so that
// reportFailure takes either one. The optional always holds a value, which is why callers
// dereference it unchecked.
std::optional<Value> errorMessage(const char* key) { return Value{{SimpleDM::kErrorMessageKey, localized(key)}}; }

// The presence of the key alone marks a failure, whatever its value.
bool hasError(const SimpleDM& downloader) {
    return platform::values::contains(downloader.statuses(), SimpleDM::kErrorMessageKey);
}

// Statuses without a success entry compare unequal, so such a file counts as a new one.
bool isNotUpdated(const SimpleDM& downloader) {
    return platform::values::string(downloader.statuses(), SimpleDM::kSuccessKey) == SimpleDM::kFileNotUpdated;
}

// The named root element of a downloaded XML file; none when the bytes are not UTF-8, the text is empty, nests
// too deep, or the root is missing or holds no elements.
std::optional<Value> rootOf(const SimpleDM& downloader, const char* rootName) {
    const std::string& bytes = downloader.responseData();
    if (bytes.empty() || !XMLReader::isValidUTF8(bytes)) return std::nullopt;
    auto reader = XMLReader::create();
    reader->setXmlString(bytes);
    // Among the reader's errors only excessive nesting refuses the file here; after another error,
    // what was read is still judged by the root lookup below.
    if (reader->error() && reader->error()->code == platform::kXMLTooDeepCode) return std::nullopt;
    const Value* root = platform::values::dictionary(reader->result(), rootName);
    if (!root) return std::nullopt;
    // Copied out, since `root` points into the result of a reader that goes away with this call.
    return *root;
}

bool isWebAddress(const std::string& url) {
    auto lower = platform::text::lowercased(url);
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// The forced-upgrade alert's answer: its one button opens the upgrade address.
class UpgradeAlertDelegate : public platform::AlertViewDelegate {
public:
    // Held weakly because the facade owns this delegate through upgradeAlertDelegate_; a strong
    // pointer back would keep both alive for good.
    explicit UpgradeAlertDelegate(std::weak_ptr<DataStorage> storage) : storage_(std::move(storage)) {}
    void clickedButtonAtIndex(platform::AlertView&, int buttonIndex) override {
        if (auto storage = storage_.lock()) storage->alertViewClickedButtonAtIndex(buttonIndex);
    }

private:
    std::weak_ptr<DataStorage> storage_;
};

}  // namespace

// The receiver in force when a file load starts, carried by its downloader: called with nothing when the
// files are in, or with {"errorMessage": text}.
std::function<void(const std::optional<Value>&)> DataStorage::fileLoadReceiver() const {
    // An empty function stands for no registered receiver, so callers test it before the call:
    // calling an empty std::function throws.
    if (!eventSelector_) return nullptr;
    // Object and method are copied here, so a receiver registered while the files load does not
    // get this load's result. The object stays weak, and a screen that has gone is skipped.
    return [object = eventObject_, method = eventSelector_](const std::optional<Value>& result) {
        if (object.lock()) method(result.value_or(Value()), result ? ReceiverCall::Failure : ReceiverCall::FilesLoaded);
    };
}

void DataStorage::report(const SimpleDM& downloader, const std::optional<Value>& result) {
    if (downloader.addParam2()) downloader.addParam2()(result);
}

void DataStorage::reportFailure(const SimpleDM& downloader, const Value& statuses) {
    // The overlay goes down before the receiver hears of the failure, so that one the receiver
    // puts up in answer is not taken down again.
    DataLayerHost::current()->hideWaitView();
    report(downloader, statuses);
}

// MARK: - Loading the pair

void DataStorage::loadConfigurationAndContent() {
    // Without a network the load counts as finished: the receiver hears FilesLoaded, the stored
    // settings and content stay in force, and both flags keep what they had.
    if (!RequestFactory::internetConnectionStatus()) {
        if (auto receiver = fileLoadReceiver()) receiver(std::nullopt);
        return;
    }
    // Both flags are cleared before either download starts, so that neither handler takes the
    // other file's earlier arrival for one of this load.
    configLoaded_ = false;
    contentLoaded_ = false;
    auto defaults = platform::UserDefaults::standard();
    std::weak_ptr<DataStorage> weak = self<DataStorage>();
    auto start = [&](const char* filename, const char* urlKey, void (DataStorage::*event)(SimpleDM&)) {
        auto downloader = SimpleDM::create();
        downloader->setFilename(filename);
        downloader->setUrl(defaults->stringForKey(urlKey).value_or(""));
        downloader->setTimeoutInterval(kFileTimeoutInterval);
        downloader->setAddParam2(fileLoadReceiver());
        // The downloader holds the facade weakly: a download that ends after the facade has gone
        // does nothing.
        downloader->setEventSelector([weak, event](SimpleDM& finished) {
            if (auto storage = weak.lock()) (storage.get()->*event)(finished);
        });
        downloader->download();
    };
    start(kConfigurationFileName, kConfigURLKey, &DataStorage::configurationFileRecived);
    start(kContentFileName, kContentURLKey, &DataStorage::contentFileRecived);
}

void DataStorage::configurationFileRecived(SimpleDM& downloader) {
    // Raised on arrival, before the outcome is looked at. The handler that runs second finds the
    // other's flag up and reports the pair, so the files may come in either order.
    configLoaded_ = true;
    // Judged anew at each arrival, so a later download that ends differently clears it. The match
    // is on the localized text, which must stay the one the downloader reports.
    configurationServerNotVerified_ = platform::values::string(downloader.statuses(), SimpleDM::kErrorMessageKey) ==
                                      localized(SSErrorClassifier::kServerNotVerified);
    if (hasError(downloader)) {
        reportFailure(downloader, downloader.statuses());
        return;
    }
    auto root = rootOf(downloader, configkeys::kRoot);
    if (!root) {
        reportFailure(downloader, *errorMessage("INVALID_DATA"));
        return;
    }
    auto data = cachedData();
    auto configuration = data->configuration();
    if (!configuration) {
        // The record is made once, at the first readable file; later files update the same one.
        configuration = managedObjectContext()->insertNewObject<Configuration>(Configuration::kEntityName);
        data->setConfiguration(configuration);
    }

    const Value* application = platform::values::dictionary(*root, configkeys::kApplication);
    std::optional<std::string> upgradeURL;
    if (application) upgradeURL = platform::values::string(*application, configkeys::kUpgradeURL);
    // Put into the settings ahead of the version check, because both that check and the alert's
    // button read the address from there. A file that names no address removes the stored one.
    setConfigurationForKey(upgradeURL ? std::optional<Value>(*upgradeURL) : std::nullopt, configkeys::kUpgradeURL);

    std::string minimum;
    if (application) minimum = platform::values::string(*application, configkeys::kMinimumAppVersion).value_or("");
    auto storedURL = configurationForKey(configkeys::kUpgradeURL);
    bool hasUpgradeURL = storedURL && storedURL->is_string() && !storedURL->get<std::string>().empty();
    // With version "2.9" and minimum "2.10" the comparison gives -1 and the upgrade is forced;
    // equal versions pass. Without an address there is nowhere to send the person, so no alert is
    // shown.
    if (hasUpgradeURL && compareVersions(platform::Bundle::mainBundle()->version(), minimum) < 0) {
        // Lowered again so that the pair is not reported as loaded: content arriving later finds
        // the flag down, and content already in is not reported because of the return below.
        configLoaded_ = false;
        // The platform's alert, with the facade answering its one button.
        if (!upgradeAlertDelegate_)
            upgradeAlertDelegate_ = std::make_shared<UpgradeAlertDelegate>(weakSelf<DataStorage>());
        platform::AlertView::create("", localized("UPGRADE_FORCE"), upgradeAlertDelegate_, localized("OK"))->show();
        return;
    }

    // An unchanged file is applied too when the store has no settings (a save that was lost), so that log-on is
    // not refused for good.
    bool storeHasSettings = configuration->configurations().is_object() && !configuration->configurations().empty();
    if (!isNotUpdated(downloader) || !storeHasSettings) {
        configuration->mapConfigurationWithData(*root);
        // No failure callback is given, so a grouped commit that fails is told to the receiver or
        // the alert queue.
        scheduleSave();
    }
    // When the content is still on its way, nothing is said here and its handler reports the pair.
    if (contentLoaded_) {
        DataLayerHost::current()->hideWaitView();
        report(downloader, std::nullopt);
    }
}

void DataStorage::contentFileRecived(SimpleDM& downloader) {
    contentLoaded_ = true;
    if (hasError(downloader)) {
        reportFailure(downloader, downloader.statuses());
        return;
    }
    // An unchanged file keeps the stored content, unless the store lost it.
    if (isNotUpdated(downloader) && !cachedData()->Content().empty()) {
        // If the configuration is still loading, its handler reports the pair instead.
        if (configLoaded_) {
            DataLayerHost::current()->hideWaitView();
            report(downloader, std::nullopt);
        }
        return;
    }
    auto root = rootOf(downloader, "content");
    if (!root) {
        reportFailure(downloader, *errorMessage("INVALID_DATA"));
        return;
    }
    // Also reached for an unchanged file when the store holds no content: the downloader's bytes
    // are then imported as if new.
    importContent(*root);
    scheduleSave();
    if (configLoaded_) report(downloader, std::nullopt);
}

// The index is ignored, as the alert has one button. The address is read at the tap, so it is the
// one stored by then.
void DataStorage::alertViewClickedButtonAtIndex(int) {
    auto url = configurationForKey(configkeys::kUpgradeURL);
    if (!url || !url->is_string() || !isWebAddress(url->get<std::string>())) return;
    DataLayerHost::current()->openURL(url->get<std::string>());
}

std::string DataStorage::logOnRefusalText() const {
    auto data = cachedData();
    auto configuration = data ? data->configuration() : nullptr;
    const bool noneStored =
        !configuration || !configuration->configurations().is_object() || configuration->configurations().empty();
    // The certificate reason is given only while there are no settings at all; once some are
    // stored, a refused certificate no longer changes the answer.
    if (noneStored && configurationServerNotVerified_) return localized(SSErrorClassifier::kServerNotVerified);
    return localized("NOT_ALLOWED");
}

// MARK: - Configuration access

std::optional<Value> DataStorage::configurationForKey(const std::string& key) const {
    std::shared_ptr<platform::ManagedObject> holder;
    const Value* value = configurationValueForKey(key, holder);
    if (!value) return std::nullopt;
    // Returned as a copy, because `holder` is released when this method returns.
    return *value;
}

const Value* DataStorage::configurationValueForKey(const std::string& key,
                                                   std::shared_ptr<platform::ManagedObject>& holder) const {
    auto shared = sharedInstance();  // always the facade's own store
    auto data = shared->cachedData();
    auto configuration = data ? data->configuration() : nullptr;
    if (!configuration) return nullptr;
    const Value* value = platform::values::find(configuration->configurations(), key);
    // A stored null counts as absent.
    if (!value || value->is_null()) return nullptr;
    // Moving the pointer leaves the record where it is, so `value` stays valid for as long as the
    // caller keeps `holder`.
    holder = std::move(configuration);
    return value;
}

bool DataStorage::configurationBoolForKey(const std::string& key) const {
    std::shared_ptr<platform::ManagedObject> holder;
    const Value* value = configurationValueForKey(key, holder);
    if (!value) return false;
    // A file's settings may hold a flag in several forms: a number is true unless 0, a text is
    // read by boolValue, and a list or dictionary is false.
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    if (value->is_string()) return platform::text::boolValue(value->get<std::string>());
    return false;
}

void DataStorage::setConfigurationForKey(const std::optional<Value>& value, const std::string& key) {
    auto data = sharedInstance()->cachedData();
    auto configuration = data ? data->configuration() : nullptr;
    if (!configuration || !configuration->configurations().is_object()) return;
    // The change is made on a copy that then replaces the whole dictionary, so a pointer obtained
    // earlier from configurationValueForKey must not be used afterwards.
    Value dictionary = configuration->configurations();
    if (value) dictionary[key] = *value;
    else
        dictionary.erase(key);
    configuration->setConfigurations(std::move(dictionary));
}

int DataStorage::compareVersions(const std::string& a, const std::string& b) {
    auto parts = [](const std::string& text) {
        std::vector<long long> numbers;
        size_t start = 0;
        // "2.9" gives 2 from position 0 and 9 from position 2; start then becomes 4, past the size
        // of 3, and the loop ends. The <= lets a text ending in a dot yield one last, empty
        // component.
        while (start <= text.size()) {
            size_t end = text.find('.', start);
            if (end == std::string::npos) end = text.size();
            numbers.push_back(platform::text::integerValue(std::string_view(text).substr(start, end - start)));
            start = end + 1;
        }
        while (!numbers.empty() && numbers.back() == 0) numbers.pop_back();
        return numbers;
    };
    auto left = parts(a), right = parts(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing component counts as 0: "2.1" against "2" compares 1 with 0 and gives 1, while
        // "2.0" and "2" are equal.
        long long l = i < left.size() ? left[i] : 0, r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}
