/*
 * Pairs a title label with its value label in a new object that shares ownership of both,
 * unchecked for null.
 */
#include "app/overview/LabelValue.h"

std::shared_ptr<LabelValue> LabelValue::initWithLabel(std::shared_ptr<platform::Label> label,
                                                      std::shared_ptr<platform::Label> value) {
    auto pair = std::make_shared<LabelValue>();
    pair->label_ = std::move(label);
    pair->value_ = std::move(value);
    return pair;
}
