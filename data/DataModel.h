#pragma once
#include <memory>

#include "platform/store/ManagedObjectModel.h"

// The application store's model "DataModel": every entity of the entity table (DataModelSchema) with its
// record class.
class DataModel {
public:
    static constexpr const char* kName = "DataModel";
    static std::shared_ptr<platform::ManagedObjectModel> create();
};
