/*
 * Turns numbers into texts and back through an ICU DecimalFormat built from the formatter's
 * settings. Both directions build a new one on each call, so a changed setting counts from the
 * next call on and no ICU object is kept. The settings are applied in a fixed order, from general
 * to specific: style, currency code, pattern, symbols, then grouping, digits and rounding.
 */
#include "platform/foundation/NumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/numfmt.h>

#include <memory>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

// The modes differ in how they treat the sign: with no fraction digits, -1.5 gives -1 for Down and
// Ceiling, but -2 for Up and Floor. HalfEven turns 2.5 into 2 and 3.5 into 4.
icu::DecimalFormat::ERoundingMode icuRounding(NumberFormatter::Rounding rounding) {
    switch (rounding) {
        case NumberFormatter::Rounding::HalfEven: return icu::DecimalFormat::kRoundHalfEven;
        case NumberFormatter::Rounding::HalfUp: return icu::DecimalFormat::kRoundHalfUp;
        case NumberFormatter::Rounding::Down: return icu::DecimalFormat::kRoundDown;
        case NumberFormatter::Rounding::Up: return icu::DecimalFormat::kRoundUp;
        case NumberFormatter::Rounding::Floor: return icu::DecimalFormat::kRoundFloor;
        case NumberFormatter::Rounding::Ceiling: return icu::DecimalFormat::kRoundCeiling;
    }
    return icu::DecimalFormat::kRoundHalfEven;
}

UNumberFormatStyle icuStyle(NumberFormatter::Style style) {
    switch (style) {
        case NumberFormatter::Style::Currency: return UNUM_CURRENCY;
        case NumberFormatter::Style::Percent: return UNUM_PERCENT;
        // None shares the decimal style with Decimal; make() then takes away its fraction digits
        // and grouping.
        default: return UNUM_DECIMAL;
    }
}

}  // namespace

// The current locale is read once, here: a later Locale::setCurrent does not change an existing
// formatter.
NumberFormatter::NumberFormatter() : locale_(Locale::current()) {}

// The ICU formatter for a formatter's settings; none when ICU refuses them (logged).
struct NumberFormatterIcu {
    static std::unique_ptr<icu::DecimalFormat> make(const NumberFormatter& f);
};

std::unique_ptr<icu::DecimalFormat> NumberFormatterIcu::make(const NumberFormatter& f) {
    const auto style = f.style_;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale(f.locale_.identifier().c_str());
    std::unique_ptr<icu::NumberFormat> base(icu::NumberFormat::createInstance(icuLocale, icuStyle(style), status));
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(base.get());
    if (U_FAILURE(status) || !decimal) return nullptr;
    // Ownership passes from base to format. Nothing may return or throw before the release below,
    // or both would delete the same object.
    std::unique_ptr<icu::DecimalFormat> format(decimal);
    base.release();

    if (style == NumberFormatter::Style::None) {
        format->setMaximumFractionDigits(0);
        format->setGroupingUsed(false);
    }
    if (!f.currencyCode_.empty()) {
        auto code = icu::UnicodeString::fromUTF8(f.currencyCode_);
        format->setCurrency(code.getTerminatedBuffer(), status);
    }
    // A pattern brings its own grouping and fraction digits, so it has to come before the explicit
    // settings further down, which would otherwise be overwritten.
    if (!f.pattern_.empty()) format->applyPattern(icu::UnicodeString::fromUTF8(f.pattern_), status);
    // One check covers both calls above, since ICU functions do nothing when handed a status that
    // already holds a failure.
    if (U_FAILURE(status)) {
        Log::error("NumberFormatter: ICU refused the settings (" + std::string(u_errorName(status)) + ")");
        return nullptr;
    }
    const auto& decimalSeparator = f.decimalSeparator_;
    const auto& groupingSeparator = f.groupingSeparator_;
    const auto& currencySymbol = f.currencySymbol_;
    if (decimalSeparator || groupingSeparator || currencySymbol) {
        icu::DecimalFormatSymbols symbols(*format->getDecimalFormatSymbols());
        if (decimalSeparator) {
            auto text = icu::UnicodeString::fromUTF8(*decimalSeparator);
            symbols.setSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, text);
            // Currency formats use the monetary separators instead of the plain ones, so both are
            // set for the chosen text to show in every style.
            symbols.setSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol, text);
        }
        if (groupingSeparator) {
            auto text = icu::UnicodeString::fromUTF8(*groupingSeparator);
            symbols.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, text);
            symbols.setSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol, text);
        }
        if (currencySymbol)
            symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol,
                              icu::UnicodeString::fromUTF8(*currencySymbol));
        format->setDecimalFormatSymbols(symbols);
    }
    if (f.grouping_) format->setGroupingUsed(*f.grouping_);
    if (f.minimumFractionDigits_) format->setMinimumFractionDigits(*f.minimumFractionDigits_);
    // Applied after the minimum, so the maximum wins a conflict: ICU lowers a larger minimum to
    // it, and a minimum of 2 with a maximum of 0 ends as no fraction digits.
    if (f.maximumFractionDigits_) format->setMaximumFractionDigits(*f.maximumFractionDigits_);
    format->setRoundingMode(icuRounding(f.rounding_));
    return format;
}

std::string NumberFormatter::stringFromNumber(double number) const {
    auto format = NumberFormatterIcu::make(*this);
    // An empty text means that no ICU formatter could be made.
    if (!format) return "";
    icu::UnicodeString text;
    format->format(number, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    auto format = NumberFormatterIcu::make(*this);
    if (!format) return std::nullopt;
    // The whole-number style limits output only. Parsing integers alone would stop "12.5" (en_US)
    // at index 2, and the whole-text check below would then refuse it.
    if (style_ == Style::None) format->setParseIntegerOnly(false);
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    format->parse(input, result, position);
    // The error index stays -1 when parsing succeeds. ICU also accepts a text that merely starts
    // with a number: "12abc" stops at index 2 of 5 and is refused here.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU may hold a whole number as an integer; getDouble converts it.
    double value = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace platform
