// A store file from outside (a damaged disk, a file made to harm): opened as the application opens its stores,
// which replaces a file it cannot use, loaded whole, and read out as a damaged copy, within the read-out's budget.
#include <fstream>

#include "framework/store/QuarvoDataModel.h"
#include "fuzz/FuzzSupport.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreReadOut.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::setUpProcess();
    static const auto model = [] {
        auto m = QuarvoDataModel::create();
        m->finalize();
        return m;
    }();
    const fs::path folder = platform::Paths::home() / "stores";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    const fs::path file = folder / "QuarvoDB.sqlite";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    {
        // Read out as a damaged copy, as it is.
        platform::StoreReadOut readOut(file);
        for (const char* entity : {"QXHeldIssue", "QXIssue"}) (void)readOut.read(*model->entity(entity), 100);
    }
    {
        // Opened as the application opens it: used, or replaced and read out.
        auto coordinator = platform::PersistentStoreCoordinator::create(model);
        platform::StoreOptions options;
        options.replaceDamagedFile = true;
        if (coordinator->addSQLiteStore(file, nullptr, options)) {
            auto context = platform::ManagedObjectContext::create(coordinator);
            for (auto* entity : model->entities())
                if (!entity->isAbstract()) (void)context->executeFetchRequest(platform::FetchRequest(entity->name()));
            if (coordinator->replacedFile())
                for (const char* entity : {"QXHeldIssue", "QXIssue"})
                    (void)coordinator->readRecordsOfReplacedFile(entity, 100);
        }
    }
    fs::remove_all(folder, ec);
    return 0;
}
