#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An ICU regular expression, as used by "SELF MATCHES %@" predicates: matches() is true only when the pattern
// matches the whole text (not a part of it). Texts are UTF-8. A compiled expression may be shared between threads.
class RegularExpression {
public:
    // Absent when the pattern is not valid; `error` then says why.
    static std::optional<RegularExpression> compile(std::string_view pattern, std::string* error = nullptr);
    // The predicate form: false for an invalid pattern (logged).
    static bool textMatches(std::string_view text, std::string_view pattern);

    bool matches(std::string_view text) const;
    // True when the pattern matches somewhere in the text.
    bool containsMatch(std::string_view text) const;
    const std::string& pattern() const { return pattern_; }

private:
    struct Compiled;
    RegularExpression(std::string pattern, std::shared_ptr<const Compiled> compiled);

    std::string pattern_;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform
