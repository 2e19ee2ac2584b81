#pragma once
#include <memory>

#include "platform/foundation/Object.h"
#include "platform/ui/Label.h"

// One labelled line of the package details row: the title label and the value label beside it.
class LabelValue : public platform::Object {
public:
    static std::shared_ptr<LabelValue> initWithLabel(std::shared_ptr<platform::Label> label,
                                                     std::shared_ptr<platform::Label> value);

    const std::shared_ptr<platform::Label>& label() const { return label_; }
    const std::shared_ptr<platform::Label>& value() const { return value_; }

private:
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<platform::Label> value_;
};
