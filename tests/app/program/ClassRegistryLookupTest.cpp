// This test program links the application's and the framework's libraries whole, as the `selfservice` executable
// does (tests/CMakeLists.txt), so the classes registered by name here are those of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/foundation/ClassRegistry.h"
#include "tests/support/PlatformTest.h"

namespace fs = std::filesystem;

namespace {

// The calls through which the code opens a screen by class name; each takes the name as its first argument.
const char* const kLookups =
    R"re((?:\b(?:screenNamed|pushScreen|moduleScreen|pushStep|addMenuItem|isRegistered)|(?:ClassRegistry::shared\(\)|\bregistry|\bclasses)\.create))re";

// The files where a name reaches the registry as a variable: the lookup functions above pass on what their
// callers name, and the object store makes its records by entity class. A by-name lookup anywhere else needs its
// function added to kLookups.
const std::set<std::string> kForwarders = {
    "ScreenInputs.cpp",                  // screenNamed
    "OverviewCell.cpp",                  // pushScreen
    "QXContentAgent.cpp",                // moduleScreen
    "QXMenuViewController.cpp",          // the host entries of addMenuItem
    "QXIssueStepViewController.cpp",     // pushStep
    "PackageDetailsViewController.cpp",  // its two pages, by the literal names beside the lookup
};

// Screens that other work is building: the code already opens them, and the program gains them when they land.
// Once one is registered this test asks to take it off the list.
const std::set<std::string> kBeingBuilt = {};

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Source {
    fs::path path;
    std::string text;
};

std::vector<Source> sources(const fs::path& root) {
    std::vector<Source> found;
    for (const char* folder : {"app", "framework"})
        for (auto& entry : fs::recursive_directory_iterator(root / folder)) {
            auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                found.push_back({entry.path(), read(entry.path())});
        }
    return found;
}

// The value of the text constant `name` ("kClassName") declared in `text`.
std::optional<std::string> constantIn(const std::string& text, const std::string& name) {
    std::smatch match;
    if (std::regex_search(text, match, std::regex("\\b" + name + "\\s*=\\s*\"(\\w+)\""))) return match[1].str();
    return std::nullopt;
}

// Every class name the code asks the registry for, with where it is asked; names found through constants are
// resolved in the class's header (Class::kName) or in the asking file and its header (kName).
struct Lookups {
    std::map<std::string, std::string> names;  // class name -> first file asking for it
    std::vector<std::string> unresolved;       // constants or variables the scan could not follow
};

Lookups scan(const fs::path& root) {
    Lookups found;
    auto all = sources(root);
    std::map<std::string, const Source*> byFile;
    for (auto& source : all) byFile[source.path.filename().string()] = &source;
    const std::regex literal(std::string(kLookups) + R"re(\(\s*"(\w+)")re");
    const std::regex constant(std::string(kLookups) + R"re(\(\s*((?:\w+::)*)(k\w+)\s*[,)])re");
    const std::regex variable(
        R"re((?:ClassRegistry::shared\(\)|\bregistry|\bclasses)\.create\(\s*((?!k[A-Z])[a-z]\w*)\s*\))re");
    for (auto& source : all) {
        const std::string file = source.path.filename().string();
        const std::string where = source.path.lexically_relative(root).string();
        for (std::sregex_iterator it(source.text.begin(), source.text.end(), literal), end; it != end; ++it)
            found.names.emplace((*it)[1].str(), where);
        for (std::sregex_iterator it(source.text.begin(), source.text.end(), constant), end; it != end; ++it) {
            std::string owner = (*it)[1].str();
            const std::string name = (*it)[2].str();
            std::optional<std::string> value;
            if (!owner.empty()) {
                owner = owner.substr(0, owner.size() - 2);
                if (auto at = owner.rfind("::"); at != std::string::npos) owner = owner.substr(at + 2);
                if (auto header = byFile.find(owner + ".h"); header != byFile.end())
                    value = constantIn(header->second->text, name);
            } else {
                value = constantIn(source.text, name);
                if (!value)
                    if (auto header = byFile.find(source.path.stem().string() + ".h"); header != byFile.end())
                        value = constantIn(header->second->text, name);
            }
            if (value) found.names.emplace(*value, where);
            else
                found.unresolved.push_back(where + ": " + (*it)[0].str());
        }
        if (!kForwarders.count(file))
            for (std::sregex_iterator it(source.text.begin(), source.text.end(), variable), end; it != end; ++it)
                found.unresolved.push_back(where + ": " + (*it)[0].str());
    }
    return found;
}

// The one way to register: a `const platform::ClassRegistration<T>` or `const platform::InterfaceFileRegistration`
// at namespace scope in a .cpp, where T (the class naming the file, when it is named through a class constant) is
// the class of that .cpp. What registers any other way is refused here, so that each screen registers the same way.
struct Idiom {
    const char* what;
    const char* hint;  // a text every match contains (the scan runs the pattern only where it occurs)
    std::regex pattern;
};

const std::vector<Idiom>& otherIdioms() {
    static const std::vector<Idiom> idioms = {
        {"a call to ClassRegistry::registerClass", "registerClass", std::regex(R"(\bregisterClass\s*[<(])")},
        {"a call to InterfaceFile::registerFile", "registerFile", std::regex(R"(\bregisterFile\s*\()")},
        {"a registration function", "egister",
         std::regex(R"(\bstatic\s+void\s+(?:register|ensureRegistered)\w*\s*\()")},
        {"a registration helper", "egister",
         std::regex(R"(\b(?:ensureRegistered|registerAll|registerIfMissing|registerOnce)\s*\()")},
        {"a flag set by registering", "true)", std::regex(R"(\bconst\s+bool\s+\w+\s*=\s*\([^;]*,\s*true\s*\))")},
    };
    return idioms;
}

std::vector<std::string> idiomFaults(const fs::path& root) {
    std::vector<std::string> faults;
    const std::regex registration(R"((ClassRegistration<\s*(\w+)\s*>|InterfaceFileRegistration\b))");
    const std::regex namedThroughClass(R"(InterfaceFileRegistration\s+\w+\s*\(\s*[^,]+,\s*(\w+)::k\w+)");
    const std::regex registeredName(
        R"((ClassRegistration<\s*\w+\s*>|InterfaceFileRegistration)\s+\w+\s*\(\s*([^,)]+(?:,\s*[^,)]+)?))");
    std::map<std::string, std::string> registered;  // kind and name as written -> where
    for (auto& source : sources(root)) {
        const std::string where = source.path.lexically_relative(root).string();
        const std::string stem = source.path.stem().string();
        for (auto& idiom : otherIdioms())
            if (source.text.find(idiom.hint) != std::string::npos && std::regex_search(source.text, idiom.pattern))
                faults.push_back(where + ": " + idiom.what);
        std::istringstream lines(source.text);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (line.find("Registration") == std::string::npos) continue;
            // A registration the formatter wrapped is read as one line, up to its end.
            for (std::string next; line.find(';') == std::string::npos && std::getline(lines, next);)
                line += " " + next.substr(std::min(next.find_first_not_of(' '), next.size()));
            if (!std::regex_search(line, match, registration)) continue;
            if (source.path.extension() != ".cpp") {
                faults.push_back(where + ": a registration in a header");
                continue;
            }
            if (line.rfind("const platform::", 0) != 0)
                faults.push_back(where + ": not a const registration at namespace scope: " + line);
            if (match[2].matched && match[2].str() != stem)
                faults.push_back(where + ": registers " + match[2].str() + " outside its own .cpp");
            std::smatch named;
            if (std::regex_search(line, named, namedThroughClass) && named[1].str() != stem)
                faults.push_back(where + ": registers a file of " + named[1].str() + " outside its own .cpp");
            std::smatch name;
            if (std::regex_search(line, name, registeredName)) {
                const std::string key = (name[1].str().front() == 'C' ? "class " : "file ") + name[2].str();
                if (auto [at, added] = registered.emplace(key, where); !added)
                    faults.push_back(where + ": registers " + key + " again (also in " + at->second + ")");
            }
        }
    }
    return faults;
}

class ClassRegistryLookupTest : public testsupport::PlatformTest {};

TEST_F(ClassRegistryLookupTest, EveryScreenAndInterfaceFileRegistersTheOneWay) {
    auto faults = idiomFaults(sourceDir());
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

TEST_F(ClassRegistryLookupTest, TheIdiomCheckRefusesEveryOtherWayToRegister) {
    struct Case {
        const char* file;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {"Foo.cpp", "const platform::ClassRegistration<Foo> registration(Foo::kClassName);\n", false},
        {"Foo.cpp", "const platform::InterfaceFileRegistration interfaceFile(\"\", Foo::kNibName, buildFoo);\n", false},
        {"Foo.cpp", "const platform::ClassRegistration<Bar> registration(Bar::kClassName);\n", true},
        {"Foo.cpp", "const platform::InterfaceFileRegistration interfaceFile(\"\", Bar::kNibName, buildBar);\n", true},
        {"Foo.cpp", "static platform::ClassRegistration<Foo> registration(\"Foo\");\n", true},
        {"Foo.cpp", "void Foo::make() {\n    const platform::ClassRegistration<Foo> registration(\"Foo\");\n}\n", true},
        {"Foo.h", "const platform::ClassRegistration<Foo> registration(\"Foo\");\n", true},
        {"Foo.h", "class Foo {\n    static void registerClass();\n};\n", true},
        {"Foo.cpp", "void Foo::make() { platform::ClassRegistry::shared().registerClass<Foo>(kClassName); }\n", true},
        {"Foo.cpp", "void Foo::make() { platform::InterfaceFile::registerFile(\"\", kNibName, buildFoo); }\n", true},
        {"Foo.cpp", "[[maybe_unused]] const bool registered = (Foo::setUp(), true);\n", true},
        {"Foo.cpp", "std::shared_ptr<Foo> Foo::create() {\n    FooFiles::ensureRegistered();\n    return nullptr;\n}\n",
         true},
    };
    for (auto& c : cases) {
        const fs::path root = home() / "sources";
        fs::remove_all(root);
        fs::create_directories(root / "app" / "part");
        fs::create_directories(root / "framework");
        std::ofstream(root / "app" / "part" / c.file) << c.text;
        EXPECT_EQ(!idiomFaults(root).empty(), c.refused) << c.file << ":\n" << c.text;
    }
}

TEST_F(ClassRegistryLookupTest, EveryClassTheCodeOpensByNameIsRegisteredInTheProgram) {
    auto lookups = scan(sourceDir());
    EXPECT_TRUE(lookups.unresolved.empty()) << "by-name lookups the scan cannot follow:\n"
                                            << ::testing::PrintToString(lookups.unresolved);
    // The scan sees the lookups of each kind: literal names, constants of the asking class and of another class.
    for (const char* known : {"ServicesViewController", "QXPhoneSupportViewController", "QXDataSpeedViewController",
                              "SubscriptionsViewController", "QXConfirmContextViewController"})
        EXPECT_TRUE(lookups.names.count(known)) << known << " is opened by name but the scan did not find it";

    auto& registry = platform::ClassRegistry::shared();
    for (auto& [name, where] : lookups.names) {
        if (kBeingBuilt.count(name)) {
            EXPECT_FALSE(registry.isRegistered(name)) << name << " is registered now: take it off kBeingBuilt";
            continue;
        }
        EXPECT_TRUE(registry.isRegistered(name))
            << where << " opens \"" << name << "\", which the program does not register";
        if (!registry.isRegistered(name)) continue;
        auto made = registry.create(name);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->className(), name) << "the registered factory makes another class";
    }
}

}  // namespace
