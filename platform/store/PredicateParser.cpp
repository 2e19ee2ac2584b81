/*
 * Turns a format text and its bound arguments into a tree of Predicate nodes by recursive descent
 * with one token of lookahead. next() cuts the text into tokens, peek() and take() hand them out,
 * and parse() descends from OR through AND and NOT to a comparison, whose two sides come from
 * parseExpression(). Parentheses lead back up to the OR level. Text position, lookahead and
 * argument index are shared by the methods and only move forward, so an instance parses its text
 * once. Errors found on the way go through fail(), which has to leave by exception.
 */
#include "platform/store/PredicateParser.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/foundation/Exception.h"

namespace platform {

namespace {
// `@` counts as a letter so that collection keys such as `@count` can be read. The cast is needed
// because std::isalpha is undefined for negative char values.
bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '@';
}
// The dot belongs to the name, so `subscription.msisdn` arrives as one token and is split only
// later by splitKeyPath().
bool isIdentifierPart(char c) {
    return isIdentifierStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

// Words that can't stand unescaped as an operand. The whole token is compared, so `in` is refused
// as a name while `in.name` and `#in` pass.
bool isKeyword(const std::string& word) {
    static const char* keywords[] = {"AND",        "OR",       "NOT",           "IN",
                                     "BEGINSWITH", "ENDSWITH", "CONTAINS",      "LIKE",
                                     "MATCHES",    "BETWEEN",  "ANY",           "ALL",
                                     "NONE",       "SOME",     "TRUEPREDICATE", "FALSEPREDICATE"};
    for (auto k : keywords)
        if (text::equalsIgnoringCase(word, k)) return true;
    return false;
}

// Splits at each dot and keeps empty pieces: `a.b` gives {a, b}, `a.` gives {a, ""} and an empty
// text gives {""}. The result therefore has at least one entry, which lets parseExpression() call
// front() on it.
std::vector<std::string> splitKeyPath(const std::string& path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (true) {
        auto dot = path.find('.', start);
        keys.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return keys;
}

Predicate::Expression constant(Value value) {
    Predicate::Expression e;
    e.kind = Predicate::Expression::Kind::Constant;
    e.constant = std::move(value);
    return e;
}
}  // namespace

// Must not return: next(), parseExpression() and several switch cases have no return or break
// after calling it. The position is a zero-based offset into the format text.
void PredicateParser::fail(const std::string& why, std::size_t position) const {
    raise("InvalidArgumentException", "Unable to parse the format string \"" + std::string(text_) + "\" at " +
                                          std::to_string(position) + ": " + why);
}

// MARK: tokens

PredicateParser::Token PredicateParser::next() {
    while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) ++position_;
    Token token;
    token.position = position_;
    // The end of the text yields the token as built, so its default type has to be End, on which
    // parse() relies to stop.
    if (position_ >= text_.size()) return token;
    char c = text_[position_];

    // Quoted text is consumed here as a whole, so a `%@` or an operator inside it never becomes a
    // token of its own.
    if (c == '\'' || c == '"') {
        char quote = c;
        ++position_;
        std::string contents;
        while (true) {
            if (position_ >= text_.size()) fail("unterminated quoted text", token.position);
            char d = text_[position_++];
            if (d == quote) break;
            // A backslash takes the next character with it, so `\'` adds a quote without ending
            // the text. Characters other than n, t and r stand for themselves.
            if (d == '\\' && position_ < text_.size()) {
                char e = text_[position_++];
                switch (e) {
                    case 'n': contents += '\n'; break;
                    case 't': contents += '\t'; break;
                    case 'r': contents += '\r'; break;
                    default: contents += e;
                }
                continue;
            }
            contents += d;
        }
        token.type = Token::Type::String;
        token.text = std::move(contents);
        return token;
    }
    // A leading dot starts a number only when a digit follows, so `.5` is read as one. The sign is
    // not part of the token; parseExpression() applies it.
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && position_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_ + 1])))) {
        std::size_t start = position_;
        while (position_ < text_.size() &&
               (std::isdigit(static_cast<unsigned char>(text_[position_])) || text_[position_] == '.'))
            ++position_;
        if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
            ++position_;
            if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
            while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) ++position_;
        }
        token.type = Token::Type::Number;
        token.text = std::string(text_.substr(start, position_ - start));
        return token;
    }
    if (c == '#' || isIdentifierStart(c)) {
        // A leading `#` is dropped from the text but remembered in the flag, which keeps a name
        // such as `#and` from being taken as a keyword.
        token.escaped = c == '#';
        if (token.escaped) ++position_;
        std::size_t start = position_;
        while (position_ < text_.size() && isIdentifierPart(text_[position_])) ++position_;
        if (position_ == start) fail("a name must follow '#'", token.position);
        token.type = Token::Type::Identifier;
        token.text = std::string(text_.substr(start, position_ - start));
        return token;
    }
    if (c == '%') {
        ++position_;
        // Length modifiers are skipped, so `%d`, `%ld` and `%lld` all leave the single conversion
        // character `d`. No argument is claimed yet; that waits for placeholderExpression().
        while (position_ < text_.size() && std::string_view("hlqLzjt").find(text_[position_]) != std::string_view::npos)
            ++position_;
        if (position_ >= text_.size()) fail("incomplete placeholder", token.position);
        char conversion = text_[position_++];
        if (std::string_view("@KdiuxXofFgGe").find(conversion) == std::string_view::npos)
            fail(std::string("unsupported placeholder %") + conversion, token.position);
        token.type = Token::Type::Placeholder;
        token.text = std::string(1, conversion);
        return token;
    }
    // The first match wins, so the two-character symbols must stay ahead of the one-character
    // ones. Otherwise `<=` would be read as `<` followed by `=`.
    static const char* operators[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||", "=", "<",
                                      ">",  "!",  "(",  ")",  "{",  "}",  ",",  "[",  "]",  "-"};
    for (auto op : operators) {
        std::string_view candidate(op);
        if (text_.substr(position_, candidate.size()) == candidate) {
            position_ += candidate.size();
            token.type = Token::Type::Operator;
            token.text = std::string(candidate);
            return token;
        }
    }
    fail(std::string("unexpected character '") + c + "'", token.position);
}

// Scans only when no token is waiting, so repeated calls return the same one. The reference is
// good until the token is taken.
const PredicateParser::Token& PredicateParser::peek() {
    if (!peeked_) {
        lookahead_ = next();
        peeked_ = true;
    }
    return lookahead_;
}

// Moves the waiting token out. Clearing the flag first makes the next peek() scan again instead of
// reading the moved-from lookahead.
PredicateParser::Token PredicateParser::take() {
    peek();
    peeked_ = false;
    return std::move(lookahead_);
}

// Consumes the token only on a match, so callers can try one alternative after another on the same
// token.
bool PredicateParser::takeKeyword(const char* keyword) {
    auto& t = peek();
    if (t.type != Token::Type::Identifier || t.escaped || !text::equalsIgnoringCase(t.text, keyword)) return false;
    take();
    return true;
}

bool PredicateParser::takeOperator(const char* op) {
    auto& t = peek();
    if (t.type != Token::Type::Operator || t.text != op) return false;
    take();
    return true;
}

// MARK: grammar

Predicate::Ptr PredicateParser::parse() {
    auto predicate = parseOr();
    // A complete predicate followed by more input is an error: `a == 1 b` stops at `b` instead of
    // silently ignoring the rest.
    if (peek().type != Token::Type::End) fail("unexpected '" + peek().text + "'", peek().position);
    return predicate;
}

// AND is parsed one level below and so binds tighter: `a == 1 OR b == 2 AND c == 3` becomes Or(a,
// And(b, c)). A chain of ORs gives one node with several parts, and a single part is returned
// without a wrapper.
Predicate::Ptr PredicateParser::parseOr() {
    std::vector<Predicate::Ptr> parts{parseAnd()};
    while (takeKeyword("OR") || takeOperator("||")) parts.push_back(parseAnd());
    return parts.size() == 1 ? parts.front() : Predicate::orPredicate(std::move(parts));
}

Predicate::Ptr PredicateParser::parseAnd() {
    std::vector<Predicate::Ptr> parts{parseNot()};
    while (takeKeyword("AND") || takeOperator("&&")) parts.push_back(parseNot());
    return parts.size() == 1 ? parts.front() : Predicate::andPredicate(std::move(parts));
}

// NOT recurses into this level, not into parseAnd(), so it covers just the next term: `NOT a == 1
// AND b == 2` means (NOT a == 1) AND b == 2. Doubled negation nests.
Predicate::Ptr PredicateParser::parseNot() {
    if (takeKeyword("NOT") || takeOperator("!")) return Predicate::notPredicate(parseNot());
    if (takeOperator("(")) {
        // Restarting at the lowest precedence lets a group hold any predicate. The parentheses
        // leave no node of their own.
        auto inner = parseOr();
        if (!takeOperator(")")) fail("missing ')'", peek().position);
        return inner;
    }
    if (takeKeyword("TRUEPREDICATE")) return Predicate::truePredicate();
    if (takeKeyword("FALSEPREDICATE")) return Predicate::falsePredicate();
    return parseComparison();
}

Predicate::Ptr PredicateParser::parseComparison() {
    auto predicate = std::make_shared<Predicate>();
    predicate->kind = Predicate::Kind::Comparison;
    if (takeKeyword("ANY") || takeKeyword("SOME")) predicate->quantifier = Predicate::Quantifier::Any;
    else if (takeKeyword("ALL"))
        predicate->quantifier = Predicate::Quantifier::All;
    else if (takeKeyword("NONE"))
        predicate->quantifier = Predicate::Quantifier::NoneOf;
    predicate->left = parseExpression();
    if (!parseOperator(*predicate)) fail("expected a comparison operator", peek().position);
    // Noted before the right side is consumed, so that the BETWEEN error points at the start of
    // the operand and not past it.
    auto at = peek().position;
    predicate->right = parseExpression();
    // Two forms of bounds pass: a written list with two items, as in `{1, 10}`, or a bound array
    // value of size two. A key path or `{1, 2, 3}` is refused at parse time.
    if (predicate->op == Predicate::Operator::Between &&
        !(predicate->right.kind == Predicate::Expression::Kind::List && predicate->right.items.size() == 2) &&
        !(predicate->right.kind == Predicate::Expression::Kind::Constant && predicate->right.constant.is_array() &&
          predicate->right.constant.size() == 2))
        fail("BETWEEN needs a list of two values", at);
    return predicate;
}

// Sets the operator and its options on the predicate. Returns false, with the token still waiting,
// when no operator is found, and leaves the error message to parseComparison().
bool PredicateParser::parseOperator(Predicate& predicate) {
    using Op = Predicate::Operator;
    static const std::pair<const char*, Op> symbols[] = {{"==", Op::Equal},        {"=", Op::Equal},
                                                         {"!=", Op::NotEqual},     {"<>", Op::NotEqual},
                                                         {"<=", Op::LessEqual},    {"=<", Op::LessEqual},
                                                         {">=", Op::GreaterEqual}, {"=>", Op::GreaterEqual},
                                                         {"<", Op::Less},          {">", Op::Greater}};
    static const std::pair<const char*, Op> words[] = {
        {"IN", Op::In},     {"BEGINSWITH", Op::BeginsWith}, {"ENDSWITH", Op::EndsWith}, {"CONTAINS", Op::Contains},
        {"LIKE", Op::Like}, {"BETWEEN", Op::Between}};
    // Once set, the flag stops the remaining entries from being tried, so exactly one operator is
    // consumed. Without it, `a < > 5` would pass, with `>` overwriting `<`.
    bool found = false;
    for (auto& [symbol, op] : symbols)
        if (!found && takeOperator(symbol)) predicate.op = op, found = true;
    for (auto& [word, op] : words)
        if (!found && takeKeyword(word)) predicate.op = op, found = true;
    if (!found) {
        if (peek().type == Token::Type::Identifier && text::equalsIgnoringCase(peek().text, "MATCHES"))
            fail("MATCHES is not supported", peek().position);
        return false;
    }
    if (takeOperator("[")) {
        auto options = take();
        if (options.type != Token::Type::Identifier) fail("expected comparison options", options.position);
        // Each letter is an option of its own, in either case and any order, so `[cd]` and `[DC]`
        // set both flags. An `n` is accepted without effect.
        for (char o : text::lowercased(options.text)) {
            if (o == 'c') predicate.caseInsensitive = true;
            else if (o == 'd')
                predicate.diacriticInsensitive = true;
            else if (o != 'n')
                fail("unknown comparison option", options.position);
        }
        if (!takeOperator("]")) fail("missing ']'", peek().position);
    }
    return true;
}

Predicate::Expression PredicateParser::parseExpression() {
    auto token = take();
    switch (token.type) {
        case Token::Type::End: fail("expected a value or key path", token.position);
        case Token::Type::String: return constant(token.text);
        case Token::Type::Placeholder: return placeholderExpression(token);
        case Token::Type::Number: {
            std::int64_t integer = 0;
            auto [end, ec] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), integer);
            // The number stays an integer only if from_chars consumed all of it without overflow.
            // `42` passes; `1.5` stops at the dot, and `9223372036854775808` exceeds int64, so
            // both become doubles.
            if (ec == std::errc() && end == token.text.data() + token.text.size()) return constant(integer);
            double number = text::doubleValue(token.text);
            return constant(number);
        }
        case Token::Type::Operator: {
            if (token.text == "-") {
                // The operand is parsed recursively, so the minus also works before a numeric
                // placeholder: `-%d` bound to 5 gives -5.
                auto number = parseExpression();
                if (number.kind != Predicate::Expression::Kind::Constant || !number.constant.is_number())
                    fail("'-' must precede a number", token.position);
                // Whole numbers are negated as integers so that they don't turn into doubles.
                if (number.constant.is_number_integer()) number.constant = -number.constant.get<std::int64_t>();
                else
                    number.constant = -number.constant.get<double>();
                return number;
            }
            if (token.text == "{") {
                Predicate::Expression list;
                list.kind = Predicate::Expression::Kind::List;
                // `{}` is a valid empty list. It needs this check because the loop below expects
                // an item first, which is also why `{1,}` fails.
                if (takeOperator("}")) return list;
                do {
                    list.items.push_back(parseExpression());
                } while (takeOperator(","));
                if (!takeOperator("}")) fail("missing '}'", peek().position);
                return list;
            }
            fail("unexpected '" + token.text + "'", token.position);
        }
        case Token::Type::Identifier: {
            // Literals and reserved words are recognised only without `#`, so `#true` names a key
            // called `true`.
            if (!token.escaped) {
                auto& w = token.text;
                if (text::equalsIgnoringCase(w, "TRUE") || text::equalsIgnoringCase(w, "YES")) return constant(true);
                if (text::equalsIgnoringCase(w, "FALSE") || text::equalsIgnoringCase(w, "NO")) return constant(false);
                if (text::equalsIgnoringCase(w, "NIL") || text::equalsIgnoringCase(w, "NULL")) return constant(nullptr);
                if (isKeyword(w)) fail("unexpected keyword " + w, token.position);
            }
            auto keys = splitKeyPath(token.text);
            // Only a leading SELF is dropped: `SELF.name` becomes {name}, and SELF alone leaves no
            // keys, which selects the Self kind below.
            if (!token.escaped && text::equalsIgnoringCase(keys.front(), "SELF")) keys.erase(keys.begin());
            for (auto& k : keys)
                if (k.empty()) fail("empty key in key path " + token.text, token.position);
            Predicate::Expression e;
            e.kind = keys.empty() ? Predicate::Expression::Kind::Self : Predicate::Expression::Kind::KeyPath;
            e.keyPath = std::move(keys);
            return e;
        }
    }
    fail("unexpected input", token.position);
}

// Arguments are claimed as the operands are parsed, which follows the order of the placeholders in
// the text from left to right.
Predicate::Expression PredicateParser::placeholderExpression(const Token& token) {
    if (nextArgument_ >= arguments_.size()) fail("not enough arguments for the placeholders", token.position);
    auto& argument = arguments_[nextArgument_++];
    char conversion = token.text[0];
    auto& value = argument.value();
    switch (conversion) {
        case '@': {
            // Managed objects keep their own expression kind. An argument without one, a null
            // object pointer included, becomes a constant from its value.
            if (argument.object()) {
                Predicate::Expression e;
                e.kind = Predicate::Expression::Kind::Object;
                e.object = argument.object();
                return e;
            }
            return constant(value);
        }
        case 'K': {
            if (!value.is_string() || value.get<std::string>().empty())
                fail("%K needs a key path text", token.position);
            Predicate::Expression e;
            e.kind = Predicate::Expression::Kind::KeyPath;
            // The bound text is only split at dots. It skips the keyword, literal and SELF
            // handling of written names, so a key called `in` needs no `#` here.
            e.keyPath = splitKeyPath(value.get<std::string>());
            return e;
        }
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'e': {
            // Booleans become 1.0 or 0.0 and texts are converted to numbers; other kinds of value
            // give a null constant.
            if (value.is_number()) return constant(value.get<double>());
            if (value.is_boolean()) return constant(value.get<bool>() ? 1.0 : 0.0);
            if (value.is_string()) return constant(text::doubleValue(value.get<std::string>()));
            return constant(nullptr);
        }
        default: {  // whole numbers
            if (value.is_number_float()) {
                double d = value.get<double>();
                // The cast drops the fraction, so 3.9 becomes 3 and -3.9 becomes -3. Converting a
                // double outside the int64 range is undefined, so the bound lies just under 2^63
                // (about 9.22e18), and larger, infinite or NaN values become 0.
                return constant(std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0);
            }
            if (value.is_number_integer()) return constant(value.get<std::int64_t>());
            if (value.is_boolean()) return constant(value.get<bool>() ? 1 : 0);
            if (value.is_string()) return constant(text::integerValue(value.get<std::string>()));
            return constant(nullptr);
        }
    }
}

}  // namespace platform
