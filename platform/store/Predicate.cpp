/*
 * Evaluates a predicate tree against a managed object or a JSON value, filters lists with it and
 * prints it back as text. An evaluation wraps its subject in a Root and walks the tree; at a
 * comparison each side is resolved to an Operand, key paths being followed one key at a time, and
 * the two operands are then compared. Operands mostly point into the subject or the predicate
 * instead of copying, so both must stay alive and unchanged until the evaluation returns. Missing
 * keys and mismatched kinds yield nil or false rather than an error.
 */
#include "platform/store/Predicate.h"

#include <unicode/unistr.h>

#include "platform/store/AttributeValues.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PredicateParser.h"

namespace platform {

namespace {

// A resolved operand: none, a value, an object (a to-one relationship, possibly empty) or a collection.
struct Operand {
    enum class Kind { Null, Scalar, Object, Collection } kind = Kind::Null;
    Value owned;
    // When set, this borrowed value wins over `owned`. It never points at this operand's own
    // `owned`, so an Operand can be copied or moved without leaving the pointer behind.
    const Value* ref = nullptr;
    std::shared_ptr<ManagedObject> object;
    std::vector<Operand> items;

    const Value& value() const { return ref ? *ref : owned; }
    // An empty to-one relationship counts as nil, just like a missing value. An empty collection
    // does not, so it is not equal to nil.
    bool isNil() const { return kind == Kind::Null || (kind == Kind::Object && !object); }

    static Operand null() { return {}; }
    // Keeps only the address of `v`, which must outlive the operand; a temporary needs scalarCopy.
    // A JSON null becomes the Null kind, so a Scalar operand never holds null.
    static Operand scalar(const Value& v) {
        Operand o;
        if (v.is_null()) return o;
        o.kind = Kind::Scalar;
        o.ref = &v;
        return o;
    }
    static Operand scalarCopy(Value v) {
        Operand o;
        if (v.is_null()) return o;
        o.kind = Kind::Scalar;
        o.owned = std::move(v);
        return o;
    }
    static Operand objectOf(std::shared_ptr<ManagedObject> object) {
        Operand o;
        o.kind = Kind::Object;
        o.object = std::move(object);
        return o;
    }
};

// The subject of one evaluation. Either `object` or `value` is set, never both, and `object` is
// looked at first.
struct Root {
    const ManagedObject* object = nullptr;
    const Value* value = nullptr;
};

Operand step(const Operand& from, const std::string& key);

// Attributes are looked up before relationships. A to-many relationship becomes a collection of
// Object operands in the order toMany gives them.
Operand stepObject(const ManagedObject& object, const std::string& key) {
    auto& entity = object.entity();
    if (entity.attribute(key)) return Operand::scalar(object.value(key));
    if (auto r = entity.relationship(key)) {
        if (!r->toMany) return Operand::objectOf(object.toOne(key));
        Operand list;
        list.kind = Operand::Kind::Collection;
        for (auto& o : object.toMany(key)) list.items.push_back(Operand::objectOf(o));
        return list;
    }
    // A key the entity does not have reads as nil, so `unknown == nil` holds and `unknown > 1`
    // does not.
    return Operand::null();
}

// Follows one key. Over an array or a collection the key is applied to each member, and a member
// that itself yields a collection is flattened into the result: key `b` on [[{b:1},{b:2}],{b:3}]
// gives 1, 2, 3. A member without the key stays in the result as nil, so a later @count still
// counts it. An array found as the value of a key is a Scalar and is kept as one member.
Operand step(const Operand& from, const std::string& key) {
    switch (from.kind) {
        case Operand::Kind::Null: return Operand::null();
        case Operand::Kind::Object: return from.object ? stepObject(*from.object, key) : Operand::null();
        case Operand::Kind::Scalar: {
            auto& v = from.value();
            // Has to come before the object and array branches, which would take @count for a key
            // to look up in the object or in each element.
            if (key == "@count" && (v.is_array() || v.is_object())) return Operand::scalarCopy(v.size());
            if (v.is_object()) {
                auto found = values::find(v, key);
                if (!found) return Operand::null();
                // `found` points into the value of `from`. If `from` only borrows that value, the
                // result may borrow too; if it owns it, the value goes away when the caller
                // replaces `from` with the next step, so the result has to be a copy.
                if (from.ref) return Operand::scalar(*found);
                return Operand::scalarCopy(*found);
            }
            if (v.is_array()) {
                Operand list;
                list.kind = Operand::Kind::Collection;
                for (auto& item : v) {
                    // The elements are copied because `v` may belong to `from`, which need not
                    // outlive the list built here.
                    auto sub = step(Operand::scalarCopy(item), key);
                    if (sub.kind == Operand::Kind::Collection)
                        for (auto& s : sub.items) list.items.push_back(std::move(s));
                    else
                        list.items.push_back(std::move(sub));
                }
                return list;
            }
            return Operand::null();
        }
        case Operand::Kind::Collection: {
            if (key == "@count") return Operand::scalarCopy(from.items.size());
            Operand list;
            list.kind = Operand::Kind::Collection;
            for (auto& item : from.items) {
                auto sub = step(item, key);
                if (sub.kind == Operand::Kind::Collection)
                    for (auto& s : sub.items) list.items.push_back(std::move(s));
                else
                    list.items.push_back(std::move(sub));
            }
            return list;
        }
    }
    return Operand::null();
}

Operand resolve(const Predicate::Expression& e, const Root& root) {
    using K = Predicate::Expression::Kind;
    switch (e.kind) {
        case K::Constant: return Operand::scalar(e.constant);
        case K::Object: return Operand::objectOf(e.object);
        case K::Self:
            // Operand holds a shared pointer to a non-const object, hence the casts; the object is
            // only read and compared by identity. It must already be owned by a shared_ptr, or
            // shared_from_this throws.
            if (root.object)
                return Operand::objectOf(std::const_pointer_cast<ManagedObject>(
                    std::static_pointer_cast<const ManagedObject>(root.object->shared_from_this())));
            return root.value ? Operand::scalar(*root.value) : Operand::null();
        case K::List: {
            Operand list;
            list.kind = Operand::Kind::Collection;
            for (auto& item : e.items) list.items.push_back(resolve(item, root));
            return list;
        }
        // The path needs at least one key, since the first is read without a check. That key
        // starts from the root, and each later one from the result of the key before it.
        case K::KeyPath: {
            Operand current;
            if (root.object) {
                current = stepObject(*root.object, e.keyPath.front());
            } else if (root.value) {
                current = step(Operand::scalar(*root.value), e.keyPath.front());
            }
            for (std::size_t i = 1; i < e.keyPath.size(); ++i) current = step(current, e.keyPath[i]);
            return current;
        }
    }
    return Operand::null();
}

struct Options {
    bool caseInsensitive = false;
    bool diacriticInsensitive = false;
    std::string fold(const std::string& s) const {
        return attributevalues::folded(s, caseInsensitive, diacriticInsensitive);
    }
};

// Booleans take the numeric path, so a flag can be compared with a number as well as with another
// flag.
bool isNumeric(const Value& v) { return v.is_number() || v.is_boolean(); }

// Nil equals only nil, and objects are equal only when they are the same instance. A collection
// equals nothing, not even a collection with the same members, so != between two of them is true.
bool equalOperands(const Operand& a, const Operand& b, const Options& options) {
    if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
    if (a.kind == Operand::Kind::Object || b.kind == Operand::Kind::Object)
        return a.kind == b.kind && a.object == b.object;
    if (a.kind != Operand::Kind::Scalar || b.kind != Operand::Kind::Scalar) return false;
    auto& x = a.value();
    auto& y = b.value();
    if (x.is_string() && y.is_string()) {
        if (!options.caseInsensitive && !options.diacriticInsensitive)
            return x.get_ref<const std::string&>() == y.get_ref<const std::string&>();
        return options.fold(x.get<std::string>()) == options.fold(y.get<std::string>());
    }
    if (isNumeric(x) && isNumeric(y)) return attributevalues::compare(x, y) == 0;
    // What is left is JSON equality: arrays and objects by content, while values of different
    // types, such as the text "1" and the number 1, are unequal.
    return x == y;
}

// Ordering of two scalars of the same kind (numbers or texts); nullopt when they do not compare.
std::optional<int> order(const Operand& a, const Operand& b, const Options& options) {
    if (a.kind != Operand::Kind::Scalar || b.kind != Operand::Kind::Scalar) return std::nullopt;
    auto& x = a.value();
    auto& y = b.value();
    if (isNumeric(x) && isNumeric(y)) return attributevalues::compare(x, y);
    if (x.is_string() && y.is_string())
        return attributevalues::compare(options.fold(x.get<std::string>()), options.fold(y.get<std::string>()));
    return std::nullopt;
}

// Matches the whole text from `t` on, not just a part of it: `*` stands for any run, even an empty
// one, and `?` for exactly one character. For "abcd" and "a*d", `a` matches, the star then tries
// the rest "d" at places 1, 2 and 3, and place 3 ends both text and pattern.
bool likeMatch(const std::u32string& text, std::size_t t, const std::u32string& pattern, std::size_t p) {
    while (p < pattern.size()) {
        if (pattern[p] == U'*') {
            while (p < pattern.size() && pattern[p] == U'*') ++p;
            if (p == pattern.size()) return true;
            for (std::size_t k = t; k <= text.size(); ++k)
                if (likeMatch(text, k, pattern, p)) return true;
            return false;
        }
        if (t >= text.size()) return false;
        if (pattern[p] != U'?' && pattern[p] != text[t]) return false;
        ++p;
        ++t;
    }
    return t == text.size();
}

// LIKE works on code points so that `?` takes one whole character, not one byte of its UTF-8 form.
// A character outside the basic plane fills two UTF-16 units, and U16_LENGTH steps over both.
std::u32string utf32(const std::string& s) {
    auto u = icu::UnicodeString::fromUTF8(s);
    std::u32string out;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

// Members of a collection-like operand: a collection's items, or a list value's elements.
std::optional<std::vector<Operand>> membersOf(const Operand& o) {
    if (o.kind == Operand::Kind::Collection) return o.items;
    if (o.kind == Operand::Kind::Scalar && o.value().is_array()) {
        std::vector<Operand> items;
        // These operands point into the array held by `o`, so the result must not be used after
        // `o` is gone.
        for (auto& v : o.value()) items.push_back(Operand::scalar(v));
        return items;
    }
    // Not a collection at all, which callers tell apart from an empty one.
    return std::nullopt;
}

// Takes its operands by value because it may replace one with nil below. That replacement covers
// whole operands only: a 0 inside an IN list is still a number and does not match an empty
// relationship.
bool compareOperands(Operand a, Operand b, Predicate::Operator op, const Options& options) {
    using Op = Predicate::Operator;
    // A relationship compared with the number 0 is compared with none.
    auto isZero = [](const Operand& o) {
        return o.kind == Operand::Kind::Scalar && isNumeric(o.value()) && attributevalues::compare(o.value(), 0) == 0;
    };
    if (a.kind == Operand::Kind::Object && isZero(b)) b = Operand::null();
    if (b.kind == Operand::Kind::Object && isZero(a)) a = Operand::null();

    switch (op) {
        case Op::Equal: return equalOperands(a, b, options);
        case Op::NotEqual: return !equalOperands(a, b, options);
        case Op::Less:
        case Op::LessEqual:
        case Op::Greater:
        case Op::GreaterEqual: {
            auto c = order(a, b, options);
            // Nil, or a number against a text, has no order and fails all four operators. `x < 5`
            // and `x >= 5` can therefore both be false, and `NOT (x < 5)` is true for a nil x.
            if (!c) return false;
            if (op == Op::Less) return *c < 0;
            if (op == Op::LessEqual) return *c <= 0;
            if (op == Op::Greater) return *c > 0;
            return *c >= 0;
        }
        case Op::Between: {
            // Both ends are included and the lower bound must come first: 5 is between {1, 5}, but
            // nothing is between {10, 1}.
            auto bounds = membersOf(b);
            if (!bounds || bounds->size() != 2) return false;
            auto low = order(a, (*bounds)[0], options);
            auto high = order(a, (*bounds)[1], options);
            return low && high && *low >= 0 && *high <= 0;
        }
        case Op::In: {
            if (auto members = membersOf(b)) {
                for (auto& m : *members)
                    if (equalOperands(a, m, options)) return true;
                return false;
            }
            // With two texts, IN asks whether the left one occurs in the right one: "bc" IN "abcd"
            // is true. CONTAINS asks the same with the sides swapped.
            if (a.kind == Operand::Kind::Scalar && b.kind == Operand::Kind::Scalar && a.value().is_string() &&
                b.value().is_string())
                return options.fold(b.value().get<std::string>()).find(options.fold(a.value().get<std::string>())) !=
                       std::string::npos;
            return false;
        }
        case Op::Contains: {
            // A collection or JSON array is searched for an equal member; any other left side
            // falls through to the text search below.
            if (auto members = membersOf(a)) {
                for (auto& m : *members)
                    if (equalOperands(m, b, options)) return true;
                return false;
            }
            [[fallthrough]];
        }
        case Op::BeginsWith:
        case Op::EndsWith:
        case Op::Like: {
            if (a.kind != Operand::Kind::Scalar || b.kind != Operand::Kind::Scalar || !a.value().is_string() ||
                !b.value().is_string())
                return false;
            auto x = options.fold(a.value().get<std::string>());
            auto y = options.fold(b.value().get<std::string>());
            if (op == Op::Contains) return x.find(y) != std::string::npos;
            if (op == Op::BeginsWith) return x.compare(0, y.size(), y) == 0 && x.size() >= y.size();
            // The size test must come first: with a longer `y` the subtraction would wrap around
            // and compare would throw for a start past the end.
            if (op == Op::EndsWith) return x.size() >= y.size() && x.compare(x.size() - y.size(), y.size(), y) == 0;
            return likeMatch(utf32(x), 0, utf32(y), 0);
        }
    }
    return false;
}

// AND and OR stop at the first part that decides them. With no parts, AND is true and OR is false.
bool evaluateNode(const Predicate& p, const Root& root) {
    using Kind = Predicate::Kind;
    switch (p.kind) {
        case Kind::True: return true;
        case Kind::False: return false;
        case Kind::And:
            for (auto& s : p.subpredicates)
                if (!evaluateNode(*s, root)) return false;
            return true;
        case Kind::Or:
            for (auto& s : p.subpredicates)
                if (evaluateNode(*s, root)) return true;
            return false;
        case Kind::Not: return !evaluateNode(*p.subpredicates.front(), root);
        case Kind::Comparison: {
            Options options{p.caseInsensitive, p.diacriticInsensitive};
            auto left = resolve(p.left, root);
            auto right = resolve(p.right, root);
            // Without a quantifier a collection on the left is compared as a whole, which suits
            // CONTAINS but makes == and < false.
            if (p.quantifier == Predicate::Quantifier::None_) return compareOperands(left, right, p.op, options);
            auto members = membersOf(left);
            // A quantifier ranges over the left side only, and a left side that is no collection
            // counts as empty: ANY is then false, ALL and NONE true. For members 3 and 7 with `>
            // 5` there is one match out of two, so ANY holds while ALL and NONE do not.
            if (!members) members = std::vector<Operand>{};
            std::size_t matches = 0;
            for (auto& m : *members)
                if (compareOperands(m, right, p.op, options)) ++matches;
            if (p.quantifier == Predicate::Quantifier::Any) return matches > 0;
            if (p.quantifier == Predicate::Quantifier::All) return matches == members->size();
            return matches == 0;
        }
    }
    return false;
}

// Working byte by byte is fine for UTF-8, as no byte of a multi-byte character equals a quote or a
// backslash.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string formatExpression(const Predicate::Expression& e) {
    using K = Predicate::Expression::Kind;
    switch (e.kind) {
        case K::Constant:
            if (e.constant.is_string()) return quoted(e.constant.get<std::string>());
            if (e.constant.is_null()) return "nil";
            if (e.constant.is_boolean()) return e.constant.get<bool>() ? "YES" : "NO";
            if (e.constant.is_array()) {
                std::string out = "{";
                for (std::size_t i = 0; i < e.constant.size(); ++i) {
                    // Each element is wrapped in an expression of its own so that nested arrays
                    // and texts print by the same rules. This relies on a new Expression being a
                    // Constant by default.
                    Predicate::Expression item;
                    item.constant = e.constant[i];
                    out += (i ? ", " : "") + formatExpression(item);
                }
                return out + "}";
            }
            return e.constant.dump();
        case K::Object: return e.object ? e.object->objectID().uriRepresentation() : "nil";
        case K::Self: return "SELF";
        case K::KeyPath: {
            std::string out;
            for (std::size_t i = 0; i < e.keyPath.size(); ++i) out += (i ? "." : "") + e.keyPath[i];
            return out;
        }
        case K::List: {
            std::string out = "{";
            for (std::size_t i = 0; i < e.items.size(); ++i) out += (i ? ", " : "") + formatExpression(e.items[i]);
            return out + "}";
        }
    }
    return "";
}

const char* operatorText(Predicate::Operator op) {
    using Op = Predicate::Operator;
    switch (op) {
        case Op::Equal: return "==";
        case Op::NotEqual: return "!=";
        case Op::Less: return "<";
        case Op::LessEqual: return "<=";
        case Op::Greater: return ">";
        case Op::GreaterEqual: return ">=";
        case Op::In: return "IN";
        case Op::BeginsWith: return "BEGINSWITH";
        case Op::EndsWith: return "ENDSWITH";
        case Op::Contains: return "CONTAINS";
        case Op::Like: return "LIKE";
        case Op::Between: return "BETWEEN";
    }
    return "?";
}

// Builds the nodes that are not comparisons, including the constant true and false ones, which
// have no parts.
Predicate::Ptr compound(Predicate::Kind kind, std::vector<Predicate::Ptr> parts) {
    auto p = std::make_shared<Predicate>();
    p->kind = kind;
    p->subpredicates = std::move(parts);
    return p;
}

}  // namespace

Predicate::Ptr Predicate::formatWithArguments(std::string_view format, const std::vector<Argument>& arguments) {
    return PredicateParser(format, arguments).parse();
}

Predicate::Ptr Predicate::truePredicate() { return compound(Kind::True, {}); }
Predicate::Ptr Predicate::falsePredicate() { return compound(Kind::False, {}); }
Predicate::Ptr Predicate::andPredicate(std::vector<Ptr> subpredicates) {
    return compound(Kind::And, std::move(subpredicates));
}
Predicate::Ptr Predicate::orPredicate(std::vector<Ptr> subpredicates) {
    return compound(Kind::Or, std::move(subpredicates));
}
Predicate::Ptr Predicate::notPredicate(Ptr subpredicate) { return compound(Kind::Not, {std::move(subpredicate)}); }

bool Predicate::evaluate(const ManagedObject& object) const { return evaluateNode(*this, Root{&object, nullptr}); }
bool Predicate::evaluate(const Value& object) const { return evaluateNode(*this, Root{nullptr, &object}); }

// Keeps the order and shares the objects with the input; null entries are dropped without being
// evaluated.
std::vector<std::shared_ptr<ManagedObject>> Predicate::filter(
    const std::vector<std::shared_ptr<ManagedObject>>& objects) const {
    std::vector<std::shared_ptr<ManagedObject>> kept;
    for (auto& o : objects)
        if (o && evaluate(*o)) kept.push_back(o);
    return kept;
}

// Anything but an array gives an empty array. The kept items are copies.
Value Predicate::filter(const Value& list) const {
    Value kept = Value::array();
    if (!list.is_array()) return kept;
    for (auto& item : list)
        if (evaluate(item)) kept.push_back(item);
    return kept;
}

std::string Predicate::predicateFormat() const {
    switch (kind) {
        case Kind::True: return "TRUEPREDICATE";
        case Kind::False: return "FALSEPREDICATE";
        case Kind::Not: return "NOT (" + subpredicates.front()->predicateFormat() + ")";
        case Kind::And:
        case Kind::Or: {
            std::string out;
            for (std::size_t i = 0; i < subpredicates.size(); ++i) {
                auto& s = *subpredicates[i];
                auto text = s.predicateFormat();
                // A nested AND or OR is put in parentheses even when it is of the same kind, so
                // the text shows the tree's grouping: `a == 1 AND (b == 2 OR c == 3)`.
                if (s.kind == Kind::And || s.kind == Kind::Or) text = "(" + text + ")";
                out += (i ? (kind == Kind::And ? " AND " : " OR ") : "") + text;
            }
            return out;
        }
        case Kind::Comparison: {
            std::string out;
            if (quantifier == Quantifier::Any) out = "ANY ";
            if (quantifier == Quantifier::All) out = "ALL ";
            if (quantifier == Quantifier::NoneOf) out = "NONE ";
            out += formatExpression(left) + " " + operatorText(op);
            // The flags follow the operator directly, as in `name BEGINSWITH[cd] "a"`.
            if (caseInsensitive || diacriticInsensitive)
                out += std::string("[") + (caseInsensitive ? "c" : "") + (diacriticInsensitive ? "d" : "") + "]";
            return out + " " + formatExpression(right);
        }
    }
    return "";
}

}  // namespace platform
