// The pictures the code and the shipped content ask for by name, and the framework's title keys of the content,
// must ship: a missing one only shows as an empty image view or a raw key on screen.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/foundation/StringsTable.h"
#include "platform/foundation/Paths.h"
#include "tests/support/PlatformTest.h"

namespace fs = std::filesystem;

namespace {

// Pictures of screens that other work is building and draws with them.
const std::set<std::string> kDrawnWithTheirScreens = {};

// Files that name the pictures they write, not pictures they show.
const std::set<std::string> kWritersOfPictures = {"DemoLogin.cpp", "ScreenTour.cpp", "ScreenTour.h",
                                                  "SelfServiceMain.cpp"};

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class NamedPicturesTest : public testsupport::PlatformTest {
protected:
    // Image names as the code writes them: Image::named with a text, a picture file name ("x.png", "x.gif"), a
    // picture constant (kSomethingImage, kSomethingArrow), a menu entry's image, an intro page's picture, the
    // quota colours' picture rows.
    std::map<std::string, std::string> namesInCode() {
        const std::vector<std::regex> patterns = {
            std::regex(R"re(Image::named\(\s*"([^"]+)")re"),
            std::regex(R"re("([A-Za-z0-9_~.@/-]+\.(?:png|gif))")re"),
            std::regex(R"re(\bk\w*(?:Image|Arrow)\w*\s*=\s*"([^"/]+)")re"),
            std::regex(R"re(addMenuItem\([^;]*?,\s*"([^"]+)"\s*\))re"),
            std::regex(R"re(buildPage\([^;]*?,\s*"([^"]+)"\s*\))re"),
            std::regex(R"re(\{"(chevron_\w+)",\s*"(\w+)",\s*"(\w+)",\s*"([\w.]+)"\})re"),
            std::regex(R"re(Image::named\(\s*\w+\s*\?\s*"([^"]+)"\s*:\s*"([^"]+)")re"),
        };
        std::map<std::string, std::string> names;
        for (const char* folder : {"app", "framework"})
            for (auto& entry : fs::recursive_directory_iterator(sourceDir() / folder)) {
                auto extension = entry.path().extension();
                if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
                if (kWritersOfPictures.count(entry.path().filename().string())) continue;
                const std::string text = read(entry.path());
                for (auto& pattern : patterns)
                    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
                        for (size_t group = 1; group < it->size(); ++group)
                            names.emplace((*it)[group].str(), entry.path().lexically_relative(sourceDir()).string());
            }
        names.erase("Images~iOS7");  // the newer look's picture folder
        return names;
    }

    // The values of `element` in a content file that are picture names rather than addresses.
    static std::vector<std::string> localNames(const fs::path& file, const std::string& element) {
        std::vector<std::string> found;
        const std::string text = read(file);
        const std::regex pattern("<" + element + ">([^<]+)</" + element + ">");
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            if ((*it)[1].str().find("://") == std::string::npos) found.push_back((*it)[1].str());
        return found;
    }

    // A name resolves as Image::named resolves it in the main bundle: the path with or without ".png", at 1x or
    // 2x; framework pictures by their path inside the bundle.
    bool ships(const fs::path& folder, const std::string& name) {
        for (const char* suffix : {"", ".png", "@2x.png"})
            if (fs::is_regular_file(folder / (name + suffix))) return true;
        return false;
    }
};

TEST_F(NamedPicturesTest, EveryPictureTheCodeNamesShips) {
    const fs::path resources = sourceDir() / "resources";
    const fs::path bundle = resources / "QuarvoBundle.bundle";
    auto names = namesInCode();
    // The scan sees each way of naming: a call, a file name, a constant, a menu entry.
    for (const char* known :
         {"Navbar_background", "circle_mid.png", "Grey_arrow_right", "Subscription", "Intro_welcome"})
        EXPECT_TRUE(names.count(known)) << known;
    for (auto& [name, where] : names) {
        if (kDrawnWithTheirScreens.count(name)) continue;
        // A bare file name of the framework's screens is looked up in the framework bundle, in either look.
        bool found = ships(resources, name) || (ships(bundle, name) && ships(bundle / "Images~iOS7.bundle", name));
        EXPECT_TRUE(found) << where << " names the picture \"" << name << "\", which resources/ does not hold";
    }
}

TEST_F(NamedPicturesTest, ContentIconsShipInBothLooksAndTitleKeysHaveTexts) {
    const fs::path bundle = sourceDir() / "resources" / "QuarvoBundle.bundle";
    auto table =
        platform::StringsTable::parse(platform::readFile(bundle / "en.lproj" / "Localizable.strings").value_or(""));
    ASSERT_TRUE(table);
    for (const fs::path& content :
         {bundle / "EmbeddedContent.xml", sourceDir() / "sandbox/demo/files/quarvo/content.xml"}) {
        SCOPED_TRACE(content.string());
        for (auto& icon : localNames(content, "iconUrl")) {
            EXPECT_TRUE(ships(bundle, icon)) << icon << " (older look)";
            EXPECT_TRUE(ships(bundle / "Images~iOS7.bundle", icon)) << icon << " (newer look)";
        }
        for (const char* element : {"title", "shortDescription"})
            for (auto& key : localNames(content, element))
                EXPECT_TRUE(table->count(key)) << "the framework's strings table has no text for \"" << key << "\"";
    }
}

}  // namespace
