#pragma once
#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

class ManagedObject;

// A condition on objects, parsed from a format text whose placeholders are filled with bound values:
//   Predicate::format("RelatedLocation.Page == %@ AND Priority == %@", page, "open")
// Grammar: comparisons `==` `=` `!=` `<>` `<` `<=` `>` `>=`, BEGINSWITH, ENDSWITH, CONTAINS, LIKE (wildcards
// * and ?), IN (a list `{...}` or a list value), BETWEEN {low, high}, each optionally with [c] (case), [d]
// (diacritics) or [cd]; AND/&&, OR/||, NOT/!, parentheses; ANY/ALL/NONE over to-many key paths;
// TRUEPREDICATE, FALSEPREDICATE. Operands: key paths through relationships ("subscription.msisdn",
// "products.@count"), SELF, quoted texts ('...' or "...", taken literally: no placeholder inside quotes),
// numbers, TRUE/YES, FALSE/NO, NIL/NULL, and the placeholders %@ (any value or a managed object), %d %i
// %ld %lld %u %lu (whole numbers), %f %lf %g (numbers) and %K (a key path). A to-one relationship compared
// with 0 is compared with none ("RelatedQuota != 0").
//
// Arguments are values: they are never parsed, so a text holding quotes or operators is just a text.
// A malformed format raises platform::Exception ("InvalidArgumentException"); formats are written in code.
class Predicate {
public:
    using Ptr = std::shared_ptr<const Predicate>;

    // An argument for a placeholder: any value, or a managed object.
    class Argument {
    public:
        template <class T>
        requires std::constructible_from<Value, T> Argument(T&& value) : value_(std::forward<T>(value)) {}
        Argument(std::shared_ptr<ManagedObject> object) : object_(std::move(object)) {}
        template <class T>
        requires std::derived_from<T, ManagedObject> Argument(std::shared_ptr<T> object) : object_(std::move(object)) {}

        const Value& value() const { return value_; }
        const std::shared_ptr<ManagedObject>& object() const { return object_; }

    private:
        Value value_;
        std::shared_ptr<ManagedObject> object_;
    };

    template <class... Args>
    static Ptr format(std::string_view format, Args&&... arguments) {
        return formatWithArguments(format, std::vector<Argument>{Argument(std::forward<Args>(arguments))...});
    }
    static Ptr formatWithArguments(std::string_view format, const std::vector<Argument>& arguments);

    static Ptr truePredicate();
    static Ptr falsePredicate();
    static Ptr andPredicate(std::vector<Ptr> subpredicates);
    static Ptr orPredicate(std::vector<Ptr> subpredicates);
    static Ptr notPredicate(Ptr subpredicate);

    bool evaluate(const ManagedObject& object) const;
    // Over a dictionary value: key paths walk its keys.
    bool evaluate(const Value& object) const;

    // The objects (or list items) that satisfy the predicate, in their order.
    std::vector<std::shared_ptr<ManagedObject>> filter(
        const std::vector<std::shared_ptr<ManagedObject>>& objects) const;
    Value filter(const Value& list) const;

    // The predicate written back as a format text with its values in place (for logs).
    std::string predicateFormat() const;

    // Parsed form. Public so that the parser can build it; not meant for callers.
    enum class Kind { True, False, And, Or, Not, Comparison };
    enum class Operator {
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        In,
        BeginsWith,
        EndsWith,
        Contains,
        Like,
        Between
    };
    enum class Quantifier { None_, Any, All, NoneOf };
    struct Expression {
        enum class Kind { Constant, Object, KeyPath, Self, List } kind = Kind::Constant;
        Value constant;
        std::shared_ptr<ManagedObject> object;
        std::vector<std::string> keyPath;
        std::vector<Expression> items;
    };

    Kind kind = Kind::True;
    std::vector<Ptr> subpredicates;
    Expression left, right;
    Operator op = Operator::Equal;
    Quantifier quantifier = Quantifier::None_;
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
};

}  // namespace platform
