/*
 * Compiles regular expressions with ICU and runs them over UTF-8 text. A pattern is compiled once
 * into a holder that copies of the expression share, and both match methods go through run(),
 * which differs only in whether the whole text must match. The static textMatches joins the two
 * steps for a single use and turns a bad pattern into a logged false.
 */
#include "platform/foundation/RegularExpression.h"

#include <unicode/regex.h>

#include "platform/foundation/Log.h"

namespace platform {

// Defined here so that the header can name the holder without including ICU.
struct RegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

RegularExpression::RegularExpression(std::string pattern, std::shared_ptr<const Compiled> compiled)
    : pattern_(std::move(pattern)), compiled_(std::move(compiled)) {}

std::optional<RegularExpression> RegularExpression::compile(std::string_view pattern, std::string* error) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error) *error = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
        return std::nullopt;
    }
    auto holder = std::make_shared<Compiled>();
    holder->pattern = std::move(compiled);
    return RegularExpression(std::string(pattern), std::move(holder));
}

namespace {

// The matcher refers to `input` instead of copying it, so `input` is declared first and destroyed
// last. Match state lives in this local matcher, which leaves the shared pattern unchanged.
bool run(const icu::RegexPattern& pattern, std::string_view text, bool whole) {
    UErrorCode status = U_ZERO_ERROR;
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) return false;
    // With pattern "b" and text "abc", matches() answers false and find() true.
    bool found = whole ? matcher->matches(status) : matcher->find(0, status);
    return U_SUCCESS(status) && found;
}

}  // namespace

bool RegularExpression::matches(std::string_view text) const { return run(*compiled_->pattern, text, true); }
bool RegularExpression::containsMatch(std::string_view text) const { return run(*compiled_->pattern, text, false); }

bool RegularExpression::textMatches(std::string_view text, std::string_view pattern) {
    std::string error;
    auto expression = compile(pattern, &error);
    if (!expression) {
        Log::error("RegularExpression: invalid pattern (" + error + ")");
        return false;
    }
    return expression->matches(text);
}

}  // namespace platform
