// The predicate parser: a format with a few bound values, written back and evaluated over a dictionary and a list.
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Exception.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/Predicate.h"

using platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view format = fuzzsupport::text(data, size);
    static const Value object = Value::parse(R"({"msisdn": "4520000001", "Priority": 3, "name": "Ærø",
        "products": [{"ID": "P1", "price": 9.5}, {"ID": "P2"}], "RelatedLocation": {"Page": "top"}, "flag": true,
        "none": null})");
    static const Value list = Value::array({object, Value::object(), Value("text"), Value(7)});
    platform::Predicate::Ptr predicate;
    try {
        predicate =
            platform::Predicate::formatWithArguments(format, {Value("4520000001"), Value(3), Value::array({"P1", 2}),
                                                              Value(true), Value(), Value(2.5), Value("ID")});
    } catch (const platform::Exception&) {
        return 0;  // a malformed format is refused: formats are written in code
    }
    if (!predicate) return 0;
    (void)predicate->predicateFormat();
    (void)predicate->evaluate(object);
    (void)predicate->filter(list);
    return 0;
}
