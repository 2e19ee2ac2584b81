#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Locale.h"
#include "platform/foundation/Object.h"

namespace platform {

// Numbers as texts through ICU, in a locale (the current one by default).
// Styles: None (whole number, no grouping: "1235"), Decimal ("1,234.5" in en_US), Currency ("1.234,50 kr." in
// da_DK; ICU may put no-break spaces U+00A0 in it) and Percent. A format pattern ("0.00", "#,##0.###") replaces
// the style's pattern; the settings made afterwards (grouping, fraction digits, separators) refine it.
// Rounding is half-even unless set otherwise. Parsing must read the whole text, else none.
// For locale-free "%.2f" texts use text::formatFixed instead.
class NumberFormatter : public Object {
public:
    enum class Style { None, Decimal, Currency, Percent };
    enum class Rounding { HalfEven, HalfUp, Down, Up, Floor, Ceiling };

    NumberFormatter();
    static std::shared_ptr<NumberFormatter> create() { return std::make_shared<NumberFormatter>(); }

    Style numberStyle() const { return style_; }
    void setNumberStyle(Style style) { style_ = style; }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }
    void setFormat(std::string pattern) { pattern_ = std::move(pattern); }
    void setUsesGroupingSeparator(bool uses) { grouping_ = uses; }
    void setMinimumFractionDigits(int digits) { minimumFractionDigits_ = digits; }
    void setMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits; }
    void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }
    void setGroupingSeparator(std::string separator) { groupingSeparator_ = std::move(separator); }
    // ISO 4217 code ("DKK", "EUR"); the locale's currency when unset.
    void setCurrencyCode(std::string code) { currencyCode_ = std::move(code); }
    void setCurrencySymbol(std::string symbol) { currencySymbol_ = std::move(symbol); }
    void setRounding(Rounding rounding) { rounding_ = rounding; }

    std::string stringFromNumber(double number) const;
    std::optional<double> numberFromString(std::string_view text) const;

private:
    friend struct NumberFormatterIcu;

    Style style_ = Style::None;
    Locale locale_;
    std::string pattern_;
    std::optional<bool> grouping_;
    std::optional<int> minimumFractionDigits_;
    std::optional<int> maximumFractionDigits_;
    std::optional<std::string> decimalSeparator_;
    std::optional<std::string> groupingSeparator_;
    std::string currencyCode_;
    std::optional<std::string> currencySymbol_;
    Rounding rounding_ = Rounding::HalfEven;
};

}  // namespace platform
