#pragma once
#include <memory>

#include "platform/store/ManagedObject.h"

// A screen of the report flow that edits the report under way; the overview hands it the record before
// pushing it (the steps are created by class name).
class QXIssueStep {
public:
    virtual ~QXIssueStep() = default;
    virtual void setIssue(std::shared_ptr<platform::ManagedObject> issue) = 0;
};
