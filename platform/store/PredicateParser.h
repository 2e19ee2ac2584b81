#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/Predicate.h"

namespace platform {

// Reads a predicate format text into its parsed form, taking placeholder values from the arguments in order.
// Arguments are only ever placed as operands; their text is never read as format.
class PredicateParser {
public:
    PredicateParser(std::string_view format, const std::vector<Predicate::Argument>& arguments)
        : text_(format), arguments_(arguments) {}

    // Raises platform::Exception ("InvalidArgumentException") on a malformed format or missing arguments.
    Predicate::Ptr parse();

private:
    struct Token {
        enum class Type { End, Identifier, String, Number, Operator, Placeholder } type = Type::End;
        std::string text;  // identifier, string contents, operator, number text, placeholder conversion
        std::size_t position = 0;
        bool escaped = false;  // an identifier written with a leading '#': never a keyword
    };

    Token next();
    const Token& peek();
    Token take();
    bool takeKeyword(const char* keyword);
    bool takeOperator(const char* op);
    [[noreturn]] void fail(const std::string& why, std::size_t position) const;

    Predicate::Ptr parseOr();
    Predicate::Ptr parseAnd();
    Predicate::Ptr parseNot();
    Predicate::Ptr parseComparison();
    bool parseOperator(Predicate& predicate);
    Predicate::Expression parseExpression();
    Predicate::Expression placeholderExpression(const Token& token);

    std::string_view text_;
    const std::vector<Predicate::Argument>& arguments_;
    std::size_t position_ = 0;
    std::size_t nextArgument_ = 0;
    bool peeked_ = false;
    Token lookahead_;
};

}  // namespace platform
