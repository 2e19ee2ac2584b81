#include "framework/core/QuarvoBundle.h"
#include "framework/core/QuarvoSettings.h"

#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Device.h"
#include "tests/support/PlatformTest.h"

namespace {

class QuarvoSettingsTest : public testsupport::PlatformTest {
protected:
    // A main bundle of our own, so that the settings file can be missing, malformed or present.
    std::filesystem::path makeMainBundle() {
        auto folder = home() / "Main.app";
        std::filesystem::create_directories(folder);
        platform::Bundle::setMainBundlePath(folder);
        return folder;
    }
    static std::string raisedMessage(const std::function<void()>& f) {
        try {
            f();
        } catch (const platform::Exception& e) {
            return e.reason();
        }
        return "";
    }
};

TEST_F(QuarvoSettingsTest, ShippedSettingsGiveTheirAddressesAndToken) {
    EXPECT_TRUE(QuarvoSettings::settings().is_object());
    EXPECT_TRUE(QuarvoSettings::mixpanelToken().has_value());
    EXPECT_TRUE(QuarvoSettings::contentURL().value_or("").starts_with("http"));
    EXPECT_TRUE(QuarvoSettings::configURL().value_or("").starts_with("http"));
    EXPECT_TRUE(QuarvoSettings::quarvoVersion().has_value());
}

TEST_F(QuarvoSettingsTest, MissingOrMalformedFileRaisesEveryTimeUntilItCanBeRead) {
    auto folder = makeMainBundle();
    EXPECT_EQ(raisedMessage([] { QuarvoSettings::settings(); }), "QuarvoSettings.plist is not found in main bundle!");
    // A list is a property list but not a dictionary.
    ASSERT_TRUE(platform::PropertyList::writeFile(folder / "QuarvoSettings.plist", platform::Value::array({"x"})));
    EXPECT_EQ(raisedMessage([] { QuarvoSettings::mixpanelToken(); }), QuarvoSettings::kNotFoundMessage);
    std::ofstream(folder / "QuarvoSettings.plist") << "not a plist";
    EXPECT_EQ(raisedMessage([] { QuarvoSettings::contentURL(); }), QuarvoSettings::kNotFoundMessage);

    // The failures were not kept: the file is read once it is there.
    ASSERT_TRUE(platform::PropertyList::writeFile(folder / "QuarvoSettings.plist",
                                                  {{"MIXPANEL_TOKEN", "t1"}, {"SERVICE_URL", 12}}));
    EXPECT_EQ(QuarvoSettings::mixpanelToken(), "t1");
    EXPECT_EQ(QuarvoSettings::serviceURL(), std::nullopt);  // not a text
    EXPECT_EQ(QuarvoSettings::speedtestUploadURL(), std::nullopt);

    // Once loaded, the table is kept for the process.
    ASSERT_TRUE(platform::PropertyList::writeFile(folder / "QuarvoSettings.plist", {{"MIXPANEL_TOKEN", "t2"}}));
    EXPECT_EQ(QuarvoSettings::mixpanelToken(), "t1");
}

TEST_F(QuarvoSettingsTest, FrameworkBundleHoldsItsTextsAndEmbeddedContent) {
    auto bundle = QuarvoBundle::quarvoBundle();
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->pathForResource(QuarvoBundle::kEmbeddedContentName, QuarvoBundle::kEmbeddedContentType));
    EXPECT_EQ(QuarvoBundle::localizedString("quarvo_back"), "Back");
    EXPECT_NE(QuarvoBundle::localizedString("quarvo_server_connection_failed"), "quarvo_server_connection_failed");
    // A missing key answers itself (the platform's rule with an empty fallback).
    EXPECT_EQ(QuarvoBundle::localizedString("quarvo_no_such_key"), "quarvo_no_such_key");

    // The look picks the image bundle.
    EXPECT_EQ(QuarvoBundle::quarvoBundleForImages()->bundlePath().filename(), "Images~iOS7.bundle");
    platform::Device::currentDevice()->setPlatformVersionNumber(993.9);
    EXPECT_EQ(QuarvoBundle::quarvoBundleForImages(), bundle);
    EXPECT_TRUE(QuarvoBundle::quarvoBundleForImages()->pathForResource("menu_off", "png"));

    makeMainBundle();
    EXPECT_FALSE(QuarvoBundle::quarvoBundle());
    EXPECT_EQ(QuarvoBundle::localizedString("quarvo_back"), "quarvo_back");
}

}  // namespace
