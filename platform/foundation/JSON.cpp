#include "platform/foundation/JSON.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace {

// What the pieces of a value take at most (64-bit, the list growth's slack counted in full).
constexpr std::size_t kSlotBytes = 2 * sizeof(Value);  // a value in its list or member, the list at twice its use
constexpr std::size_t kMemberBytes =                   // a member beside its value's slot: key text, room, index
    2 * sizeof(Value::object_t::value_type) + 4 * sizeof(std::uint32_t) - kSlotBytes;
constexpr std::size_t kContainerBytes = 64;  // the list or member table itself, with the allocator's header
constexpr std::size_t kShortText = 15;       // texts up to this long live inside the value
constexpr std::size_t kTextOverhead = 32;    // a longer text's own block: its end and the allocator's header
// The most any one character of a text adds to the bound: a text no longer than the limit over this cannot be
// refused as too large, whatever it holds.
constexpr std::size_t kMostBytesPerChar =
    std::max({kSlotBytes + kContainerBytes, kMemberBytes, kSlotBytes + kTextOverhead + 1});

struct Shape {
    int deepest = 0;
    std::size_t bytes = 0;  // bound on the value's memory
};

// One pass over the text outside and inside strings: the deepest nesting of arrays and objects, and the bound on
// the value's memory. Exact in depth for JSON text; any text that is not JSON is refused by the parser whatever
// this answers.
Shape measure(std::string_view text, std::size_t stopAbove) {
    Shape shape;
    int depth = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n && shape.bytes <= stopAbove; ++i) {
        char c = text[i];
        switch (c) {
            case '"': {
                std::size_t start = ++i;
                while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
                std::size_t length = std::min(i, n) - start;  // escapes only shorten it
                shape.bytes += kSlotBytes;
                if (length > kShortText) shape.bytes += length + kTextOverhead;
                break;
            }
            case '[':
            case '{':
                shape.bytes += kSlotBytes + kContainerBytes;
                shape.deepest = std::max(shape.deepest, ++depth);
                if (shape.deepest > kMaxJSONDepth) return shape;
                break;
            case ']':
            case '}': --depth; break;
            case ':': shape.bytes += kMemberBytes; break;
            case ',':
            case ' ':
            case '\t':
            case '\n':
            case '\r': break;
            default:
                // A number, true, false or null: one slot, however long its text.
                shape.bytes += kSlotBytes;
                while (i + 1 < n) {
                    char next = text[i + 1];
                    if (next == ',' || next == ']' || next == '}' || next == ':' || next == '"' || next == '[' ||
                        next == '{' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
                        break;
                    ++i;
                }
                break;
        }
    }
    return shape;
}

// Builds the value from the parser's events. What a list or dictionary holds waits on two stacks until it is
// closed, and is then moved into a list or member table made at its final size: no list or table grows (and moves
// its members) while it is read. The same value as the library's own reader: a key met twice keeps its first place
// and takes its last value. The stacks are the thread's own, kept from one text to the next (a reply's hardly
// reach a hundred entries; larger ones are let go of).
class ValueBuilder {
    struct Stacks;

public:
    explicit ValueBuilder(Value& result)
        : result_(result), stacks_(threadStacks()), open_(stacks_.open), values_(stacks_.values), keys_(stacks_.keys) {}
    ~ValueBuilder() { stacks_.clear(); }
    ValueBuilder(const ValueBuilder&) = delete;
    ValueBuilder& operator=(const ValueBuilder&) = delete;

    bool null() { return add(Value(nullptr)); }
    bool boolean(bool value) { return add(Value(value)); }
    bool number_integer(Value::number_integer_t value) { return add(Value(value)); }
    bool number_unsigned(Value::number_unsigned_t value) { return add(Value(value)); }
    bool number_float(Value::number_float_t value, const std::string&) { return add(Value(value)); }
    bool string(std::string& value) { return add(Value(value)); }
    bool string(std::string_view value) { return add(Value(std::string(value))); }
    bool binary(Value::binary_t&) { return false; }  // not in JSON text

    bool start_object(std::size_t) {
        open_.push_back({values_.size(), keys_.size()});
        return true;
    }
    bool key(std::string& key) {
        keys_.push_back(key);
        return true;
    }
    bool key(std::string_view key) {
        keys_.emplace_back(key);
        return true;
    }
    bool end_object() {
        const Open open = open_.back();
        open_.pop_back();
        Value dictionary(Value::value_t::object);
        auto& members = dictionary.get_ref<Value::object_t&>();
        members.reserve(keys_.size() - open.keys);
        for (std::size_t k = open.keys, v = open.values; k < keys_.size(); ++k, ++v) {
            auto [member, added] = members.emplace(std::move(keys_[k]), std::move(values_[v]));
            if (added) continue;
            objects_ -= jsonObjectCount(member->second);
            member->second = std::move(values_[v]);
        }
        ++objects_;
        keys_.resize(open.keys);
        values_.resize(open.values);
        return add(std::move(dictionary));
    }

    bool start_array(std::size_t) {
        open_.push_back({values_.size(), kList});
        return true;
    }
    bool end_array() {
        const Open open = open_.back();
        open_.pop_back();
        Value::array_t items;
        items.reserve(values_.size() - open.values);
        for (std::size_t v = open.values; v < values_.size(); ++v) items.push_back(std::move(values_[v]));
        values_.resize(open.values);
        return add(Value(std::move(items)));
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The objects the value holds (as jsonObjectCount counts them).
    std::size_t objects() const { return objects_; }

private:
    static constexpr std::size_t kList = SIZE_MAX;
    struct Open {
        std::size_t values;  // where its values start on values_
        std::size_t keys;    // where its keys start on keys_; kList for a list
    };

    bool add(Value&& value) {
        if (open_.empty()) result_ = std::move(value);
        else
            values_.push_back(std::move(value));
        return true;
    }

    struct Stacks {
        static constexpr std::size_t kKept = 256;
        std::vector<Open> open;
        std::vector<Value> values;
        std::vector<std::string> keys;

        void clear() {
            open.clear();
            values.clear();
            keys.clear();
            if (open.capacity() > kKept) std::vector<Open>().swap(open);
            if (values.capacity() > kKept) std::vector<Value>().swap(values);
            if (keys.capacity() > kKept) std::vector<std::string>().swap(keys);
        }
    };
    static Stacks& threadStacks() {
        thread_local Stacks stacks;
        return stacks;
    }

    Value& result_;
    std::size_t objects_ = 0;
    Stacks& stacks_;  // one builder at a time on a thread
    std::vector<Open>& open_;
    std::vector<Value>& values_;
    std::vector<std::string>& keys_;
};

// A reader for the plain JSON that replies are made of: texts without escapes (UTF-8 checked), integers, true,
// false, null, lists and dictionaries. It answers false as soon as it meets anything else (a fraction or exponent, an
// escape, a byte order mark, an integer out of range, any text that is not JSON) and the library's reader then reads
// the text from the start: what this one accepts it reads as that one would, and nothing more. It does without the
// library reader's work per byte (each byte kept twice: in the token and in the token's text for error messages).
// It goes no deeper than kMaxJSONDepth.
class PlainReader {
public:
    PlainReader(std::string_view text, ValueBuilder& builder)
        : at_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    bool read() {
        skipBlanks();
        if (!value()) return false;
        skipBlanks();
        return at_ == end_;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // What may follow a number or a literal.
    bool atDelimiter() const {
        if (at_ == end_) return true;
        const char c = *at_;
        return isBlank(c) || c == ',' || c == ']' || c == '}';
    }
    void skipBlanks() {
        while (at_ != end_ && isBlank(*at_)) ++at_;
    }

    bool value() {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return object();
            case '[': return array();
            case '"': {
                std::string_view text;
                return string(text) && builder_.string(text);
            }
            case 't': return literal("true") && builder_.boolean(true);
            case 'f': return literal("false") && builder_.boolean(false);
            case 'n': return literal("null") && builder_.null();
            default: return number();
        }
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return atDelimiter();
    }

    // -?(0|[1-9][0-9]*), then a delimiter: a negative one as a signed integer, any other as an unsigned one, as
    // the library's reader makes them. Those out of range are left to it (it reads them as floating point).
    bool number() {
        const bool negative = *at_ == '-';
        if (negative) ++at_;
        if (at_ == end_ || *at_ < '0' || *at_ > '9') return false;
        std::uint64_t magnitude = 0;
        if (*at_ == '0') {
            ++at_;
        } else {
            for (; at_ != end_ && *at_ >= '0' && *at_ <= '9'; ++at_) {
                const auto digit = static_cast<std::uint64_t>(*at_ - '0');
                if (magnitude > (UINT64_MAX - digit) / 10) return false;
                magnitude = magnitude * 10 + digit;
            }
        }
        if (!atDelimiter()) return false;
        if (!negative) return builder_.number_unsigned(magnitude);
        if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
        return builder_.number_integer(
            magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude));
    }

    // A text without escapes or control characters, its bytes well-formed UTF-8; `at_` on its opening quote.
    bool string(std::string_view& text) {
        const char* start = ++at_;
        while (at_ != end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                text = std::string_view(start, static_cast<std::size_t>(at_ - start));
                ++at_;
                return true;
            }
            if (c < 0x20 || c == '\\') return false;
            if (c < 0x80) {
                ++at_;
                continue;
            }
            if (!utf8Sequence()) return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence at `at_`: the well-formed ones only (no overlong forms, no surrogates, nothing
    // above U+10FFFF).
    bool utf8Sequence() {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(at_[i]); };
        const auto left = end_ - at_;
        const unsigned char lead = byte(0);
        std::ptrdiff_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (left < length || byte(1) < low || byte(1) > high) return false;
        for (std::ptrdiff_t i = 2; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
        at_ += length;
        return true;
    }

    bool object() {
        if (++depth_ > kMaxJSONDepth) return false;
        ++at_;
        builder_.start_object(static_cast<std::size_t>(-1));
        skipBlanks();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            --depth_;
            return builder_.end_object();
        }
        for (;;) {
            if (at_ == end_ || *at_ != '"') return false;
            std::string_view key;
            if (!string(key)) return false;
            builder_.key(key);
            skipBlanks();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skipBlanks();
            if (!value()) return false;
            skipBlanks();
            if (at_ == end_) return false;
            if (*at_ == '}') {
                ++at_;
                --depth_;
                return builder_.end_object();
            }
            if (*at_ != ',') return false;
            ++at_;
            skipBlanks();
        }
    }

    bool array() {
        if (++depth_ > kMaxJSONDepth) return false;
        ++at_;
        builder_.start_array(static_cast<std::size_t>(-1));
        skipBlanks();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            --depth_;
            return builder_.end_array();
        }
        for (;;) {
            if (!value()) return false;
            skipBlanks();
            if (at_ == end_) return false;
            if (*at_ == ']') {
                ++at_;
                --depth_;
                return builder_.end_array();
            }
            if (*at_ != ',') return false;
            ++at_;
            skipBlanks();
        }
    }

    const char* at_;
    const char* end_;
    ValueBuilder& builder_;
    int depth_ = 0;
};

}  // namespace

std::size_t jsonValueBytesBound(std::string_view text, std::size_t stopAbove) { return measure(text, stopAbove).bytes; }

Value parseJSON(std::string_view text, std::string* error, JSONRefusal* refusal, std::size_t* objects) {
    auto refuse = [&](JSONRefusal why, std::string words) {
        if (error) *error = std::move(words);
        if (refusal) *refusal = why;
        if (objects) *objects = 0;
        return Value(Value::value_t::discarded);
    };
    if (refusal) *refusal = JSONRefusal::None;
    Value parsed;
    auto readPlain = [&] {
        ValueBuilder builder(parsed);
        if (!PlainReader(text, builder).read()) return false;
        if (objects) *objects = builder.objects();
        return true;
    };
    // A text too short to be refused as too large needs no measuring where the plain reader takes it (it keeps to
    // the depth allowed).
    const bool shortText = text.size() <= kMaxJSONValueBytes / kMostBytesPerChar;
    if (shortText && readPlain()) return parsed;
    Shape shape = measure(text, kMaxJSONValueBytes);
    if (shape.deepest > kMaxJSONDepth)
        return refuse(JSONRefusal::TooDeep, "JSON nested deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    if (shape.bytes > kMaxJSONValueBytes)
        return refuse(JSONRefusal::TooLarge, "JSON of more values than are read (" + std::to_string(text.size()) +
                                                 " bytes of text would take more than " +
                                                 std::to_string(kMaxJSONValueBytes / (1024 * 1024)) + " MB)");
    if (!shortText && readPlain()) return parsed;
    // Anything the plain reader leaves: the library's reader, from the start.
    parsed = Value();
    ValueBuilder builder(parsed);
    if (!Value::sax_parse(text, &builder)) return refuse(JSONRefusal::NotJSON, "not JSON");
    if (objects) *objects = builder.objects();
    return parsed;
}

std::size_t jsonObjectCount(const Value& value) {
    if (!value.is_object() && !value.is_array()) return 0;
    std::size_t count = value.is_object() ? 1 : 0;
    for (auto& child : value) count += jsonObjectCount(child);
    return count;
}

bool sameJSONValue(const Value& a, const Value& b) {
    if (a.is_discarded() || b.is_discarded()) return a.is_discarded() && b.is_discarded();
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        auto other = b.items().begin();
        for (auto& [key, value] : a.items()) {
            if (key != other.key() || !sameJSONValue(value, other.value())) return false;
            ++other;
        }
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJSONValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

}  // namespace platform
