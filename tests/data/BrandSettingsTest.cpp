/*
 * Reads every listed brand's property list from the source tree and checks that the expected keys
 * exist with the right kind, then that the sandbox has a configuration and a content file in a
 * folder of the same name.
 */
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "tests/support/PlatformTest.h"

using platform::Value;

namespace {

class BrandSettingsTest : public testsupport::PlatformTest {};

// Every brand list carries the keys the data layer and the shell read, with the types they expect.
TEST_F(BrandSettingsTest, EveryBrandRowHasItsSettings) {
    // Folder name first, then the BRAND_NAME expected inside its list; they differ only for
    // Varko_DK, whose name has a space.
    const std::pair<const char*, const char*> brands[] = {
        {"Varko", "Varko"},   {"Varko_DK", "Varko DK"}, {"Quellin", "Quellin"}, {"Dalmor", "Dalmor"},
        {"Ruvesa", "Ruvesa"}, {"PLX", "PLX"},           {"ZINTARO", "ZINTARO"},
    };
    for (auto [folder, row] : brands) {
        auto list = platform::PropertyList::readDictionary(sourceDir() / "resources/brands" / folder / "brand.plist");
        // Has to be an ASSERT, because the next line dereferences the value.
        ASSERT_TRUE(list) << folder;
        const Value& brand = *list.value;
        EXPECT_EQ(platform::values::string(brand, "BRAND_NAME"), row);
        for (const char* key :
             {"MAIN_URL", "COUNTRY_CODE", "CONFIG_URL", "CONTENT_URL", "MIXPANEL_TOKEN", "CURRENCY", "DATE_FORMAT"}) {
            // Checks presence and kind only, not the text itself.
            EXPECT_TRUE(platform::values::string(brand, key)) << folder << " " << key;
        }
        for (const char* key : {"HTTP_HEADERS", "TINTCOLOR", "TITLE_FONT~iOS7"})
            EXPECT_TRUE(platform::values::dictionary(brand, key)) << folder << " " << key;
        EXPECT_TRUE(platform::values::array(brand, "SUPPORT")) << folder;
        // A missing address becomes an empty string and so fails the comparison below instead of
        // being dereferenced.
        std::string config = platform::values::string(brand, "CONFIG_URL").value_or("");
        EXPECT_EQ(config, std::string("http://127.0.0.1:8642/brands/") + folder + "/configuration.xml");
        EXPECT_TRUE(std::filesystem::exists(sourceDir() / "sandbox/demo/files/brands" / folder / "configuration.xml"));
        EXPECT_TRUE(std::filesystem::exists(sourceDir() / "sandbox/demo/files/brands" / folder / "content.xml"));
    }
}

}  // namespace
