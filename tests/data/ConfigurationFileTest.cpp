/*
 * Tests how the brand's configuration and content files are downloaded, judged and stored. The
 * fixture points both addresses at a local test server and registers a callback with the shared
 * DataStorage; a test scripts the server's replies, calls load(), then compares the collected
 * reports, the stored settings and any alert. Delays on the replies fix which file arrives last,
 * which decides what is reported. The key mapping and the version comparison are also tested
 * directly, without a download.
 */
#include "data/AppData.h"
#include "data/Configuration.h"
#include "data/DataStorage.h"
#include "data/Localized.h"
#include "data/Location.h"
#include "data/SimpleDM.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/data/DataLayerTest.h"

using platform::Value;
using sandbox::SandboxReply;

namespace {

// A file that comes again with the same date counts as unchanged and is not applied over stored
// settings. Tests that need a changed file therefore send a later date or none.
constexpr const char* kModified = "Sun, 01 Mar 2015 10:00:00 GMT";

// Has no behaviour of its own; it is only the object registered along with the callback, and the
// fixture holds it for the whole test.
struct Receiver : platform::Object {};

// A host that also records the upgrade alert and the addresses it is asked to open.
class UpgradeHost : public RecordingDataLayerHost {
public:
    // Stays empty until the shared two-button alert is asked for, so testing it for emptiness
    // tells whether that alert was used.
    std::function<void()> alertAction;
    std::vector<std::string> opened;
    void showActionAlert(const std::string& title, const std::string& message, const std::string& actionTitle,
                         const std::string&, std::function<void()> onAction, std::function<void()>) override {
        calls.push_back("alert:" + title + "|" + message + "|" + actionTitle);
        alertAction = onAction;
    }
    // Reports success without opening anything; the test reads the recorded list instead.
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

class ConfigurationFileTest : public DataLayerTest {
protected:
    void SetUp() override {
        DataLayerTest::SetUp();
        upgradeHost = std::make_shared<UpgradeHost>();
        DataLayerHost::setCurrent(upgradeHost);
        // Both file addresses lead to the paths that the helpers below script on the server.
        platform::UserDefaults::standard()->registerDefaults(
            Value{{"MAIN_URL", server.baseURL() + "/"},
                  {"COUNTRY_CODE", "dk"},
                  {"CONFIG_URL", server.url("/brand/configuration.xml")},
                  {"CONTENT_URL", server.url("/brand/content.xml")}});
        storage = DataStorage::sharedInstance();
        // Null becomes "nil" and everything else its JSON text, so a whole sequence of reports can
        // be compared as a list of strings.
        storage->setReciver(receiver, [this](const Value& result, DataStorage::ReceiverCall) {
            reports.push_back(result.is_null() ? "nil" : result.dump());
        });
        // Gives every test a valid content file with one location, so that a test about the
        // configuration alone need not script one.
        serveContent("<content><locations><location page=\"Top\" position=\"A\"/></locations></content>");
    }

    // Adds the root element around the given XML. Without dated the reply carries no
    // Last-Modified, so the file is taken as changed.
    void serveConfiguration(const std::string& applicationXML, int status = 200, double delay = 0, bool dated = false) {
        auto reply = SandboxReply::text("<configuration>" + applicationXML + "</configuration>", status);
        reply.withDelay(delay);
        if (dated) reply.withHeader("Last-Modified", kModified);
        server.script("GET", "/brand/configuration.xml", reply);
    }
    void serveContent(const std::string& body, int status = 200, double delay = 0) {
        auto reply = SandboxReply::text(body, status).withDelay(delay);
        if (status == 200) reply.withHeader("Last-Modified", kModified);  // else the stored copy would be served
        server.script("GET", "/brand/content.xml", reply);
    }
    // Loads the pair and waits until both downloads have delivered.
    void load() {
        // Idle work is run after the downloads have ended, so that what they queued is done before
        // a test looks at the results. A failed ASSERT in here leaves only this helper, not the
        // calling test.
        storage->loadConfigurationAndContent();
        ASSERT_TRUE(runUntil([] { return SimpleDM::downloadsUnderWay() == 0; }));
        runUntilIdle();
    }
    // Builds the same JSON text that the callback records for an error, with the message looked up
    // by key so that the test does not depend on its wording.
    std::string errorOf(const char* key) { return Value{{"errorMessage", localized(key)}}.dump(); }
    // Gives nullopt both before any configuration has been stored and for a key without a value.
    std::optional<Value> setting(const char* key) { return storage->configurationForKey(key); }

    std::shared_ptr<UpgradeHost> upgradeHost;
    std::shared_ptr<DataStorage> storage;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    // Grows over every load of a test in order of arrival, so it is cleared before a step that
    // expects its own list.
    std::vector<std::string> reports;
};

TEST_F(ConfigurationFileTest, EveryKeyWithItsKindAndDefault) {
    // An application element without settings shows the defaults alone.
    Value empty = Configuration::configurationsFromData(Value::parse(R"({"application": ""})"));
    for (const char* key :
         {"supportForIplookup", "showSupportContacts", "showZeroBalanceItems", "showPackageNameInQuotaBar",
          "allowLogon_iOS", "showStartViewUsage", "showDataPackageButton", "hideServiceDetailsTitle",
          "confirmServiceChange", "supportBuyMoreSurf", "showRemainingForDonut", "showUsageGraph",
          "showBillingPeriodDetails", "useQuotaDescription", "showUsedInQuotaBar", "APIInEuros", "showTimestamp",
          "showIntroGuide", "introUpdated"})
        EXPECT_EQ(empty[key], false) << key;
    for (const char* key : {"showQuotaDetails", "showQuotaDaysLeft", "supportQuotaDetailsPage"})
        EXPECT_EQ(empty[key], true) << key;
    EXPECT_EQ(empty["EuroExchangeRate"], 0.0);
    EXPECT_EQ(empty["unlimitedQuotas"], Value::object());
    // The total of 24 catches what the checks by name cannot: a key that has no default, such as
    // separatorSign, must be absent rather than present and empty.
    EXPECT_EQ(empty.size(), 19u + 3u + 2u);  // no text, no threshold

    // The spellings differ in case on purpose: keys are matched without regard to it, and the
    // result uses the application's own spelling, so ALLOWLOGON_IOS is read back as
    // allowLogon_iOS.
    Value file = Value::parse(R"({"application": {
        "ALLOWLOGON_IOS": "YES", "showquotadetails": "0", "showTimestamp": "1", "APIInEuros": "maybe",
        "showQuotaTopupBuyButtonThreshold": "0.75", "euroexchangerate": "7.46abc", "separatorSign": " + ",
        "excludedSubscriptions": "M2M;DATA", "PASSWORDRESETURL": "https://x.example/reset",
        "showUsageGraph": {"nested": "true"},
        "UnlimitedData": "A;B;", "unlimiteddata": "ignored", "UnlimitedSMS": "", "UnlimitedVoice": "V",
        "minimumAppVersion": "2.0", "upgradeUrliPhone": "https://x.example/app"}})");
    Value read = Configuration::configurationsFromData(file);
    EXPECT_EQ(read["allowLogon_iOS"], true);
    // Its default is true, so this false can only come from the "0" in the file.
    EXPECT_EQ(read["showQuotaDetails"], false);
    EXPECT_EQ(read["showTimestamp"], true);
    EXPECT_EQ(read["APIInEuros"], false);
    EXPECT_EQ(read["showUsageGraph"], false);  // a dictionary counts as absent
    EXPECT_EQ(read["showQuotaTopupBuyButtonThreshold"], 0.75);
    // The number is read up to the first character that cannot belong to it, so "7.46abc" gives
    // 7.46.
    EXPECT_EQ(read["EuroExchangeRate"], 7.46);
    EXPECT_EQ(read["separatorSign"], " + ");
    EXPECT_EQ(read["excludedSubscriptions"], "M2M;DATA");
    EXPECT_EQ(read["passwordResetUrl"], "https://x.example/reset");
    // "A;B;" is split at each semicolon, and the last one leaves an empty third entry. The empty
    // UnlimitedSMS gives no entry at all, not an empty list.
    EXPECT_EQ(read["unlimitedQuotas"], Value::parse(R"({"DATA": ["A", "B", ""], "VOICE": ["V"]})"));
    // The two upgrade keys are left out of the mapped settings even when the file has them.
    EXPECT_FALSE(read.contains("minimumAppVersion"));
    EXPECT_FALSE(read.contains("upgradeUrliPhone"));
}

TEST_F(ConfigurationFileTest, SettingsAreReadFromElementsAndAttributesAndStored) {
    EXPECT_EQ(setting("allowLogon_iOS"), std::nullopt);  // nothing before the first file
    // Mixes both notations: two settings as attributes, two as child elements. The line breaks
    // around "true" must be trimmed for showTimestamp to be read as true.
    serveConfiguration(R"(<application allowLogon_iOS="true" EuroExchangeRate="7.5">
        <showTimestamp>
          true
        </showTimestamp>
        <excludedSubscriptions>M2M</excludedSubscriptions>
      </application>)");
    load();
    EXPECT_EQ(reports, std::vector<std::string>{"nil"});
    EXPECT_EQ(setting("allowLogon_iOS"), Value(true));
    EXPECT_EQ(setting("showTimestamp"), Value(true));
    EXPECT_EQ(setting("EuroExchangeRate"), Value(7.5));
    EXPECT_EQ(setting("excludedSubscriptions"), Value("M2M"));
    // The file does not name this key, so the default is stored with the rest.
    EXPECT_EQ(setting("showQuotaDetails"), Value(true));

    storage->setConfigurationForKey(Value("x"), "extra");
    EXPECT_EQ(setting("extra"), Value("x"));
    // Setting nullopt removes the key.
    storage->setConfigurationForKey(std::nullopt, "extra");
    EXPECT_EQ(setting("extra"), std::nullopt);
}

TEST_F(ConfigurationFileTest, ThePairReportsOnceOrTheErrorFirst) {
    serveConfiguration("<application/>");
    load();
    EXPECT_EQ(reports, std::vector<std::string>{"nil"});

    // Configuration succeeds, content fails afterwards: only the error.
    reports.clear();
    // The delay of 0.3 makes the content arrive after the configuration. The first success alone
    // reports nothing, as the pair is not complete.
    serveContent("", 500, 0.3);
    load();
    EXPECT_EQ(reports, std::vector<std::string>{errorOf("SERVER_ERROR")});

    // Content fails first, configuration succeeds afterwards: the error, then nil.
    reports.clear();
    serveContent("", 503);
    // Now the configuration is the late one: the content's error is reported first, and the
    // configuration's later success still adds a "nil".
    serveConfiguration("<application/>", 200, 0.3);
    load();
    EXPECT_EQ(reports, (std::vector<std::string>{errorOf("SERVICE_UNAVALIABLE"), "nil"}));

    // A file without its root element.
    reports.clear();
    serveContent("<content><locations/></content>");
    // Well-formed XML with the wrong root. It arrives after the valid content, so the error is the
    // only report.
    server.script("GET", "/brand/configuration.xml", SandboxReply::text("<other/>").withDelay(0.3));
    load();
    EXPECT_EQ(reports, std::vector<std::string>{errorOf("INVALID_DATA")});

    // Offline: nil at once, nothing sent.
    reports.clear();
    size_t requests = server.requestCount();
    platform::Reachability::shared()->setOnline(false);
    // Called directly instead of through load(), because the report has to be there when the call
    // returns, without running the loop.
    storage->loadConfigurationAndContent();
    EXPECT_EQ(reports, std::vector<std::string>{"nil"});
    EXPECT_EQ(server.requestCount(), requests);
}

// A file nested too deep is refused as invalid, before anything of it is applied; the stored settings stay.
TEST_F(ConfigurationFileTest, AFileNestedTooDeepIsRefusedAndTheStoredSettingsStay) {
    serveConfiguration(R"(<application allowLogon_iOS="true"/>)");
    load();
    ASSERT_EQ(setting("allowLogon_iOS"), Value(true));

    std::string deep;
    // Makes 100,000 levels, 300,000 characters in all.
    for (int i = 0; i < 100000; ++i) deep += "<x>";
    reports.clear();
    // The configuration comes after the content, so that its failure is the load's last word (a content file in
    // after it would still report the pair as loaded).
    serveConfiguration(R"(<application allowLogon_iOS="false"/>)" + deep, 200, 0.3);
    load();
    EXPECT_EQ(reports, std::vector<std::string>{errorOf("INVALID_DATA")});
    // The refused file sets this to false ahead of the nested part, so a value still true shows
    // that not even its beginning was applied.
    EXPECT_EQ(setting("allowLogon_iOS"), Value(true));

    reports.clear();
    serveConfiguration(R"(<application allowLogon_iOS="true"/>)");
    server.script("GET", "/brand/content.xml",  // undated: a changed file
                  SandboxReply::text("<content><locations><location page=\"Deep\">" + deep +
                                     "</location></locations></content>")
                      .withDelay(0.3));  // after the configuration, as above
    load();
    EXPECT_EQ(reports, std::vector<std::string>{errorOf("INVALID_DATA")});
    EXPECT_EQ(storage->cachedData()->Content().size(), 1u) << "the stored content stays";
}

// A lost save must not leave the application without settings: an unchanged file is applied when the store
// holds none.
TEST_F(ConfigurationFileTest, AnUnchangedFileIsAppliedWhenTheStoreLostTheSettings) {
    // Dated, so that the second load below gets a file with the same Last-Modified as the first.
    serveConfiguration(R"(<application allowLogon_iOS="true"/>)", 200, 0, true);
    load();
    auto configuration = storage->cachedData()->configuration();
    // Empties the settings and deletes the locations, then saves, so that the next load finds a
    // store that has seen the file but holds nothing from it.
    configuration->setConfigurations(Value());
    for (auto& location : storage->cachedData()->Content()) storage->managedObjectContext()->deleteObject(location);
    storage->saveContext();
    load();
    EXPECT_EQ(setting("allowLogon_iOS"), Value(true));
    EXPECT_EQ(storage->cachedData()->Content().size(), 1u);
    // And when the store has them, an unchanged file keeps them as they are.
    storage->setConfigurationForKey(Value(false), "allowLogon_iOS");
    load();
    EXPECT_EQ(setting("allowLogon_iOS"), Value(false));
}

TEST_F(ConfigurationFileTest, ForcedUpgrade) {
    // The minimum of 421 used below is just one above this version; with another bundle version
    // the steps would test something else.
    ASSERT_EQ(platform::Bundle::mainBundle()->version(), "420");
    const std::string tooNew = R"(<application allowLogon_iOS="true"><minimumAppVersion>421</minimumAppVersion>
        <upgradeUrliPhone>https://x.example/app</upgradeUrliPhone></application>)";
    // First download ever: no dictionary yet to hold the address, so no alert; the settings are applied.
    serveConfiguration(tooNew);
    load();
    EXPECT_EQ(reports, std::vector<std::string>{"nil"});
    EXPECT_EQ(setting("allowLogon_iOS"), Value(true));
    EXPECT_FALSE(upgradeHost->alertAction);

    // Next start: the alert, no report, the file is not applied; its button opens the address.
    reports.clear();
    serveConfiguration(R"(<application allowLogon_iOS="false"><minimumAppVersion>421</minimumAppVersion>
        <upgradeUrliPhone>https://x.example/app</upgradeUrliPhone></application>)");
    server.script("GET", "/brand/configuration.xml",
                  SandboxReply::text("<configuration><application allowLogon_iOS=\"false\"><minimumAppVersion>421"
                                     "</minimumAppVersion><upgradeUrliPhone>https://x.example/app</upgradeUrliPhone>"
                                     "</application></configuration>")
                      .withHeader("Last-Modified", "Mon, 02 Mar 2015 10:00:00 GMT"));
    load();
    // While an upgrade is demanded the load ends with neither "nil" nor an error; only the alert
    // tells of it.
    EXPECT_TRUE(reports.empty());
    // The platform's alert: no title, the message, one localised OK.
    auto& alerts = platform::Application::shared()->visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    auto alert = alerts.back();
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), localized("UPGRADE_FORCE"));
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), localized("OK"));
    EXPECT_FALSE(upgradeHost->alertAction);  // not the shared two-button alert
    // Still the value from the first download; the file that raised the alert says false.
    EXPECT_EQ(setting("allowLogon_iOS"), Value(true));
    EXPECT_FALSE(storage->configLoaded());
    alert->tapButtonAtIndex(0);
    EXPECT_EQ(upgradeHost->opened, std::vector<std::string>{"https://x.example/app"});

    // An address of another scheme is never opened.
    storage->setConfigurationForKey(Value("file:///etc/passwd"), "upgradeUrliPhone");
    storage->alertViewClickedButtonAtIndex(0);
    EXPECT_EQ(upgradeHost->opened.size(), 1u);

    // A minimum above the bundle version but no address: no alert, applied.
    runUntilIdle();
    ASSERT_TRUE(alerts.empty());
    server.script("GET", "/brand/configuration.xml",
                  SandboxReply::text("<configuration><application allowLogon_iOS=\"false\"><minimumAppVersion>999"
                                     "</minimumAppVersion></application></configuration>")
                      .withHeader("Last-Modified", "Tue, 03 Mar 2015 10:00:00 GMT"));
    load();
    EXPECT_TRUE(alerts.empty());
    // 999 is far above 420, yet the file is applied: a minimum version without an address in the
    // same file does not hold it back.
    EXPECT_EQ(setting("allowLogon_iOS"), Value(false));
}

TEST_F(ConfigurationFileTest, VersionsCompareComponentByComponent) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts are compared as numbers, so 2.10 is above 2.9 although it sorts lower as text. Missing
    // parts count as zero (2.0 equals 2), and so do an empty string and a part that is not a
    // number (1.a equals 1.0).
    const Case cases[] = {
        {"2.10", "2.9", 1},  {"2.9", "2.10", -1}, {"2.1", "2.10", -1}, {"2.0", "2", 0},   {"420", "421", -1},
        {"4.2.0", "4.2", 0}, {"4.2.1", "4.2", 1}, {"", "0", 0},        {"1.a", "1.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DataStorage::compareVersions(c.a, c.b), c.expected) << c.a << " " << c.b;
}

}  // namespace
