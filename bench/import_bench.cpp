// R2: content import of 5,000 links, from the XML text to the saved store, through the framework's path (the
// XML's dictionary form, the importer, the content replacement's one save: the store work of
// QuarvoCore::applyContent), against a raw baseline in the same run: libxml2 reading the same text and one
// sqlite3 transaction writing the same rows (same journal settings as the store).
//
//   bench_import_bench [--runs N]
//
// cold: a new data home, the store file created and opened, the links imported and saved;
// warm: the store open and read, without content, the links imported and saved;
// replacing: the store holds the 5,000 links of the previous import; the new ones replace them.
// Each figure is the median of N runs (default 7), subject and baseline interleaved.
#include <cstdlib>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "framework/store/NSManagedObjectContext_QXUtils.h"
#include "framework/store/QXLink.h"
#include "framework/store/QXLocation.h"
#include "framework/webservice/QXBaseWebserviceRequest.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedInstance.h"

namespace fs = std::filesystem;
using benchtiming::nowMilliseconds;

namespace {

// 50 locations of 100 links make the 5,000 links; the locations are rows of their own, so a raw
// import writes 5,050.
constexpr int kLocations = 50;
constexpr int kLinksPerLocation = 100;
// The order is that of the Link table's columns after _pk, because RawStore::import binds these by
// position.
const char* const kLinkFields[] = {"type", "title", "shortDescription", "iconUrl", "pageUrl", "priority"};

// The generation goes into a link's title, description and URLs, so a second import brings
// different texts of the same length and shape. For example, generation 2, location 3, link 17 is
// titled "Link 2-3-17", has priority 7 and stands under Page3.
std::string contentXML(int generation) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<content>\n<locations>\n";
    for (int l = 0; l < kLocations; ++l) {
        xml += "<location><page>Page" + std::to_string(l % 5) + "</page><position>List</position><title>Section " +
               std::to_string(l) + "</title>\n";
        for (int k = 0; k < kLinksPerLocation; ++k) {
            auto n = std::to_string(generation) + "-" + std::to_string(l) + "-" + std::to_string(k);
            xml += "<link><type>web</type><title>Link " + n + "</title><shortDescription>About link " + n +
                   "</shortDescription><iconUrl>http://127.0.0.1/icons/" + n +
                   ".png</iconUrl><pageUrl>http://127.0.0.1/pages/" + n + ".html</pageUrl><priority>" +
                   std::to_string(k % 10) + "</priority></link>\n";
        }
        xml += "</location>\n";
    }
    return xml + "</locations>\n</content>\n";
}

// mkdtemp writes the folder's final name over the X's, which is why it is given the string's own
// writable buffer.
fs::path newFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data());
}

// MARK: the framework's path

struct FrameworkStore {
    // Initialised before the constructor's body runs, so the folder exists by the time setHome
    // names it.
    fs::path home = newFolder("import-bench-home");
    FrameworkStore() {
        platform::SharedInstances::resetAll();
        platform::Paths::setHome(home);
    }
    // The shared instances are reset while the home still exists; the folder goes last.
    ~FrameworkStore() {
        platform::SharedInstances::resetAll();
        fs::remove_all(home);
    }
    // Opens the store (creating it) as the program's launch does, and reads it.
    std::shared_ptr<platform::ManagedObjectContext> context() {
        // Without a store there is nothing to measure, so a failed opening ends the whole bench.
        auto opened = NSManagedObjectContext_QXUtils::openQuarvoSharedContext(nullptr);
        if (!opened) std::abort();
        auto context = opened->context;
        // The count itself is dropped; the call is made for the read. As import() comes through
        // here, the read falls within the timed work.
        context->countForFetchRequest(platform::FetchRequest(QXLocation::kEntityName));
        return context;
    }
    void import(const std::string& xml) {
        auto tree = QXBaseWebserviceRequest::objectFromXMLData(xml);
        auto context = this->context();
        // Declared after the context it refers to, so it is destroyed first, at the end of
        // import() and still within the timed work.
        NSManagedObjectContext_QXUtils::ImportScope scope(*context);
        // Has to come before the insertion, or the new objects would be deleted with the old ones.
        NSManagedObjectContext_QXUtils::deleteAllObjectsOfEntities(*context,
                                                                   {QXLocation::kEntityName, QXLink::kEntityName});
        // As the application takes a content reply: its texts move into the objects.
        auto& locations = (*tree)["content"]["locations"]["location"];
        // The tree gives up its locations here and must not be read for them afterwards.
        NSManagedObjectContext_QXUtils::insertObjectsWithStructure(*context, std::move(locations),
                                                                   QXLocation::kEntityName);
    }
    std::size_t links() { return context()->countForFetchRequest(platform::FetchRequest(QXLink::kEntityName)); }
};

// MARK: the raw baseline

struct RawStore {
    fs::path folder = newFolder("import-bench-raw");
    sqlite3* db = nullptr;
    sqlite3_stmt* insertLocation = nullptr;
    sqlite3_stmt* insertLink = nullptr;
    // Shared by both tables and carried on from one import to the next: the first import uses 1 to
    // 5050 (location 1, its links 2 to 101, the next location 102), so the replacing one starts at
    // 5051.
    long long nextKey = 1;

    // Called by import() when the store is not open yet, which puts its cost into the cold figure;
    // the warm runs call it beforehand, outside the timing.
    void open() {
        sqlite3_open_v2((folder / "Raw.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(
            db,
            "CREATE TABLE IF NOT EXISTS Location (_pk INTEGER PRIMARY KEY, page TEXT, position TEXT, title TEXT);"
            "CREATE TABLE IF NOT EXISTS Link (_pk INTEGER PRIMARY KEY, type TEXT, title TEXT, "
            "shortDescription TEXT, iconUrl TEXT, pageUrl TEXT, priority TEXT, RelatedLocation INTEGER);",
            nullptr, nullptr, nullptr);
        // Preparing compiles against the schema, so the tables must have been created by now.
        sqlite3_prepare_v2(db, "INSERT INTO Location VALUES (?, ?, ?, ?)", -1, &insertLocation, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Link VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insertLink, nullptr);
    }
    // The statements are finalized before the connection closes, and the file is closed before its
    // folder goes. A store that was never opened passes null pointers, which SQLite accepts here.
    ~RawStore() {
        sqlite3_finalize(insertLocation);
        sqlite3_finalize(insertLink);
        sqlite3_close_v2(db);
        fs::remove_all(folder);
    }

    // Copies the text, since libxml2 hands over an allocated string that has to be freed; no
    // content gives an empty string.
    static std::string text(xmlNode* node) {
        xmlChar* content = xmlNodeGetContent(node);
        std::string value = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        return value;
    }
    // Looks at direct children only and returns the first match, or null. The parent is
    // dereferenced, so it must not be null.
    static xmlNode* child(xmlNode* parent, const char* name) {
        for (xmlNode* c = parent->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
        return nullptr;
    }
    // A missing element is stored as NULL, an empty one as empty text.
    static void bind(sqlite3_stmt* s, int index, xmlNode* parent, const char* name) {
        xmlNode* node = child(parent, name);
        if (!node) return (void)sqlite3_bind_null(s, index);
        auto value = text(node);
        // SQLite must take its own copy (SQLITE_TRANSIENT), because value is gone before the
        // caller steps the statement.
        sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }

    void import(const std::string& xml) {
        if (!db) open();
        xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        // The deletions share the transaction with the insertions, so old content is replaced in
        // one commit, and IMMEDIATE takes the write lock at the start.
        sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM Link; DELETE FROM Location;", nullptr, nullptr, nullptr);
        xmlNode* locations = child(xmlDocGetRootElement(doc), "locations");
        for (xmlNode* location = locations->children; location; location = location->next) {
            if (location->type != XML_ELEMENT_NODE) continue;
            long long locationKey = nextKey++;
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insertLocation);
            sqlite3_bind_int64(insertLocation, 1, locationKey);
            bind(insertLocation, 2, location, "page");
            bind(insertLocation, 3, location, "position");
            bind(insertLocation, 4, location, "title");
            sqlite3_step(insertLocation);
            for (xmlNode* link = location->children; link; link = link->next) {
                // A location's page, position and title are its children too, so the element's
                // name is checked as well as its type.
                if (link->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(link->name), "link"))
                    continue;
                sqlite3_reset(insertLink);
                sqlite3_bind_int64(insertLink, 1, nextKey++);
                // Parameter 1 is the key; the six fields take 2 to 7, which leaves index at 8, the
                // RelatedLocation column.
                int index = 2;
                for (auto field : kLinkFields) bind(insertLink, index++, link, field);
                sqlite3_bind_int64(insertLink, index, locationKey);
                sqlite3_step(insertLink);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        xmlFreeDoc(doc);
    }
};

double timed(const std::function<void()>& work) {
    double start = nowMilliseconds();
    work();
    return nowMilliseconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    // A trailing --runs without a value is ignored, and text that is not a number counts as 0 and
    // is raised to 1, so the medians have at least one sample.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    platform::RunLoop::main().adoptCurrentThreadAsMain();
    // Both texts are built before any timing starts.
    const std::string first = contentXML(1), second = contentXML(2);

    std::vector<double> cold, coldRaw, warm, warmRaw, replacing, replacingRaw;
    std::size_t stored = 0;
    for (int run = 0; run < runs; ++run) {
        // Alternating who goes first spreads effects of the order over both sides; with 7 runs the
        // subject leads in four.
        bool subjectFirst = run % 2 == 0;
        auto subject = [&] {
            // One store passes through all three states, so the order of these steps matters: the
            // cold import fills it, the untimed clearing leaves it open but empty, and the warm
            // import leaves the content that the last one replaces.
            FrameworkStore store;
            cold.push_back(timed([&] { store.import(first); }));
            NSManagedObjectContext_QXUtils::clearAllEntities(*store.context());
            warm.push_back(timed([&] { store.import(first); }));
            replacing.push_back(timed([&] { store.import(second); }));
            stored = store.links();
        };
        auto baseline = [&] {
            {
                // The inner block closes and removes the cold store before the warm one is made.
                RawStore raw;
                coldRaw.push_back(timed([&] { raw.import(first); }));
            }
            RawStore raw;
            raw.open();
            warmRaw.push_back(timed([&] { raw.import(first); }));
            replacingRaw.push_back(timed([&] { raw.import(second); }));
        };
        if (subjectFirst) subject(), baseline();
        else
            baseline(), subject();
    }
    std::printf("R2  content import of %d links (%zu stored), median of %d runs\n", kLocations * kLinksPerLocation,
                stored, runs);
    bool met = benchtiming::reportRatio("R2", "import, cold", cold, coldRaw, 1.3);
    // The report stands before "&& met" so that its row is still printed after an earlier miss.
    met = benchtiming::reportRatio("R2", "import, warm", warm, warmRaw, 1.3) && met;
    met = benchtiming::reportRatio("R2", "import replacing the old content", replacing, replacingRaw, 1.5) && met;
    return met ? 0 : 1;
}
