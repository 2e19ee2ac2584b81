// Object store: fetch with an equality predicate and a sort over 10,000 records, reading a store's
// graph, and saving 10,000 inserted records (one transaction).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/ManagedObjectContext.h"

using namespace platform;

namespace {

// Also the modulus for the sort order in fill, so changing it means checking that 7919 still
// shares no factor with it.
constexpr int kRecords = 10000;

// Location.Links and Link.RelatedLocation name each other as inverses, so renaming one means
// changing the string on the other side too.
std::shared_ptr<ManagedObjectModel> benchModel() {
    auto model = ManagedObjectModel::create("BenchModel");
    model->addEntity("Location")
        .addAttribute("Page", AttributeType::String)
        .addToMany("Links", "Link", "RelatedLocation");
    model->addEntity("Link")
        .addAttribute("Title", AttributeType::String)
        .addAttribute("Priority", AttributeType::String)
        .addAttribute("NativeSortOrder", AttributeType::Integer32)
        .addToOne("RelatedLocation", "Location", "Links");
    return model;
}

// mkdtemp writes the final name over the six X characters, which is why the pattern is a local,
// writable string. The caller has to remove the folder.
std::filesystem::path temporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
    return mkdtemp(pattern.data());
}

// Every call builds its own model and coordinator, so two contexts opened on one file share only
// what is on disk. Returns null when the store cannot be added.
std::shared_ptr<ManagedObjectContext> openContext(const std::filesystem::path& file) {
    auto coordinator = PersistentStoreCoordinator::create(benchModel());
    StoreError error;
    if (!coordinator->addSQLiteStore(file, &error)) return nullptr;
    return ManagedObjectContext::create(coordinator);
}

// Inserts 10 locations and 10,000 links but does not save them, so that a caller can time the save
// by itself.
void fill(ManagedObjectContext& context) {
    std::vector<std::shared_ptr<ManagedObject>> locations;
    for (int i = 0; i < 10; ++i) {
        locations.push_back(context.insertNewObject("Location"));
        locations.back()->setValue("Page", "page" + std::to_string(i));
    }
    for (int i = 0; i < kRecords; ++i) {
        auto link = context.insertNewObject("Link");
        link->setValue("Title", "title " + std::to_string(i));
        // Twenty priorities over 10,000 links give 500 links each.
        link->setValue("Priority", "p" + std::to_string(i % 20));
        // 7919 and 10,000 have no common factor, so each order from 0 to 9999 occurs once, but
        // scattered: links 0, 1 and 2 get 0, 7919 and 5838. The sort therefore gets neither
        // ordered input nor ties. The largest product, about 79 million, fits an int.
        link->setValue("NativeSortOrder", (i * 7919) % kRecords);
        link->setToOne("RelatedLocation", locations[i % 10]);
    }
}

// A filled store on disk for the fetch and read benchmarks, which open the file again with a
// context of their own. The folder must stay declared before the file, whose path is built from
// it. Declare a SavedStore before any context on it, so that the context is destroyed before the
// folder is removed.
struct SavedStore {
    std::filesystem::path folder = temporaryFolder();
    std::filesystem::path file = folder / "Bench.sqlite";
    SavedStore() {
        auto context = openContext(file);
        fill(*context);
        context->save();
    }
    ~SavedStore() { std::filesystem::remove_all(folder); }
};

void BM_FetchEqualityWithSort(benchmark::State& state) {
    SavedStore store;
    auto context = openContext(store.file);
    FetchRequest request("Link");
    // Matches the links with i % 20 == 7, so the "found" counter should show 500.
    request.setPredicate(Predicate::format("Priority == %@", "p7"));
    request.setSortDescriptors({SortDescriptor("NativeSortOrder")});
    context->executeFetchRequest(request);  // the graph is read once per context
    std::size_t found = 0;
    for (auto _ : state) {
        auto result = context->executeFetchRequest(request);
        found = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FetchEqualityWithSort)->Unit(benchmark::kMillisecond);

void BM_FetchKeyPathWithSort(benchmark::State& state) {
    SavedStore store;
    auto context = openContext(store.file);
    FetchRequest request("Link");
    // Links of page3 have i % 10 == 3, so their priority is p3 or p13. The second condition drops
    // the p3 half and leaves 500 of 1,000.
    request.setPredicate(Predicate::format("RelatedLocation.Page == %@ AND Priority != %@", "page3", "p3"));
    request.setSortDescriptors({SortDescriptor("Title", false)});
    context->executeFetchRequest(request);
    for (auto _ : state) benchmark::DoNotOptimize(context->executeFetchRequest(request));
}
BENCHMARK(BM_FetchKeyPathWithSort)->Unit(benchmark::kMillisecond);

// Opens a new context in each iteration, because a context that has already fetched would not read
// the graph again. The time thus includes building the model and opening the store.
void BM_ReadGraph(benchmark::State& state) {
    SavedStore store;
    for (auto _ : state) {
        auto context = openContext(store.file);
        benchmark::DoNotOptimize(context->countForFetchRequest(FetchRequest("Link")));
    }
}
BENCHMARK(BM_ReadGraph)->Unit(benchmark::kMillisecond);

void BM_SaveTenThousandInserts(benchmark::State& state) {
    long long transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = temporaryFolder();
        auto context = openContext(folder / "Bench.sqlite");
        fill(*context);
        // Taken after the fill, so that the difference after the save counts only the transactions
        // of that save.
        auto before = context->persistentStoreCoordinator()->committedTransactionCount();
        state.ResumeTiming();
        if (!context->save()) state.SkipWithError("save failed");
        state.PauseTiming();
        transactions = context->persistentStoreCoordinator()->committedTransactionCount() - before;
        context.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["transactions"] = static_cast<double>(transactions);
}
// The iteration count is fixed because the library otherwise repeats until enough timed work has
// passed, and the untimed fill would be repeated with it.
BENCHMARK(BM_SaveTenThousandInserts)->Unit(benchmark::kMillisecond)->Iterations(5);

// Many small saves, as a log-in makes them: each adds a record with a few members and changes one value of a wide
// record (a number's row), one transaction each.
std::shared_ptr<ManagedObjectModel> smallSavesModel() {
    auto model = benchModel();
    auto& owner = model->addEntity("Owner");
    for (int i = 0; i < 20; ++i) owner.addAttribute("Text" + std::to_string(i), AttributeType::String);
    owner.addAttribute("Loaded", AttributeType::Boolean);
    return model;
}

void BM_SmallSaves(benchmark::State& state) {
    constexpr int kSaves = 200;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = temporaryFolder();
        auto coordinator = PersistentStoreCoordinator::create(smallSavesModel());
        if (!coordinator->addSQLiteStore(folder / "Bench.sqlite")) state.SkipWithError("no store");
        auto context = ManagedObjectContext::create(coordinator);
        std::vector<std::shared_ptr<ManagedObject>> owners;
        for (int i = 0; i < 20; ++i) {
            owners.push_back(context->insertNewObject("Owner"));
            // The names must match Text0 to Text19 in smallSavesModel. Values differ across all
            // owners: owner 1, text 5 gets "value 105".
            for (int t = 0; t < 20; ++t)
                owners.back()->setValue("Text" + std::to_string(t), "value " + std::to_string(i * 100 + t));
        }
        // Saves the owners outside the timing, so the timed saves update existing records instead
        // of inserting them.
        context->save();
        state.ResumeTiming();
        for (int save = 0; save < kSaves; ++save) {
            auto location = context->insertNewObject("Location");
            location->setValue("Page", "page" + std::to_string(save));
            for (int i = 0; i < 3; ++i) {
                auto link = context->insertNewObject("Link");
                link->setValue("Title", "title " + std::to_string(save * 3 + i));
                link->setValue("NativeSortOrder", save * 3 + i);
                link->setToOne("RelatedLocation", location);
            }
            owners[save % owners.size()]->setValue("Loaded", save % 2 == 0);
            if (!context->save()) state.SkipWithError("save failed");
        }
        state.PauseTiming();
        context.reset();
        // This function holds its own pointer to the coordinator, so releasing the context alone
        // would not let go of the store before its folder is removed.
        coordinator.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    // The reported time is for one iteration, that is 200 saves; divide by this counter for the
    // time of one.
    state.counters["saves"] = kSaves;
}
BENCHMARK(BM_SmallSaves)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
