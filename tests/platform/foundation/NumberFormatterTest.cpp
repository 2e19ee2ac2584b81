/*
 * Checks number formatting and parsing under several locales. A formatter takes a locale and a
 * style, and explicit settings then replace what those two would give. Currency texts are compared
 * both with ICU's other number API and with forms written out by hand. Parsing must use up the
 * whole text or give nothing, and the fixed helpers must ignore both the platform's current locale
 * and the C library's.
 */
#include "platform/foundation/NumberFormatter.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>

#include <clocale>

#include "platform/foundation/Value.h"
#include "tests/support/PlatformTest.h"

using namespace platform;

class NumberFormatterTest : public testsupport::PlatformTest {
protected:
    static std::string currency(const char* locale, double amount) {
        NumberFormatter formatter;
        formatter.setLocale(Locale(locale));
        formatter.setNumberStyle(NumberFormatter::Style::Currency);
        return formatter.stringFromNumber(amount);
    }
    // The same amount through ICU's other number API, as the reference of "what ICU says".
    static std::string icuCurrency(const char* locale, const char16_t* code, double amount) {
        UErrorCode status = U_ZERO_ERROR;
        auto text = icu::number::NumberFormatter::withLocale(icu::Locale(locale))
                        .unit(icu::CurrencyUnit(code, status))
                        .formatDouble(amount, status)
                        .toString(status);
        std::string out;
        text.toUTF8String(out);
        return out;
    }
};

TEST_F(NumberFormatterTest, CurrencyFollowsTheLocaleAsIcuSays) {
    const std::string nbsp = "\xC2\xA0";
    EXPECT_EQ(currency("da_DK", 1234.5), icuCurrency("da_DK", u"DKK", 1234.5));
    EXPECT_EQ(currency("de_DE", 1234.5), icuCurrency("de_DE", u"EUR", 1234.5));
    // The known forms, so that a wrong locale or currency is caught whatever the ICU data says.
    EXPECT_EQ(currency("da_DK", 1234.5), "1.234,50" + nbsp + "kr.");
    EXPECT_EQ(currency("de_DE", 1234.5), "1.234,50" + nbsp + "\xE2\x82\xAC");
    EXPECT_EQ(currency("en_US", 1234.5), "$1,234.50");

    NumberFormatter euroInDenmark;
    euroInDenmark.setLocale(Locale("da_DK"));
    euroInDenmark.setNumberStyle(NumberFormatter::Style::Currency);
    // An explicit code replaces the locale's currency but not its layout: the separators and the
    // place of the symbol stay Danish, and only the symbol changes.
    euroInDenmark.setCurrencyCode("EUR");
    EXPECT_EQ(euroInDenmark.stringFromNumber(1234.5), "1.234,50" + nbsp + "\xE2\x82\xAC");
}

TEST_F(NumberFormatterTest, StylesPatternsAndSettings) {
    auto make = [](const char* locale, NumberFormatter::Style style) {
        auto f = NumberFormatter::create();
        f->setLocale(Locale(locale));
        f->setNumberStyle(style);
        return f;
    };
    EXPECT_EQ(make("en_US", NumberFormatter::Style::None)->stringFromNumber(1234.5), "1234");  // half-even
    EXPECT_EQ(make("en_US", NumberFormatter::Style::None)->stringFromNumber(1235.5), "1236");
    EXPECT_EQ(make("en_US", NumberFormatter::Style::Decimal)->stringFromNumber(1234.5), "1,234.5");
    EXPECT_EQ(make("da_DK", NumberFormatter::Style::Decimal)->stringFromNumber(1234.5), "1.234,5");
    EXPECT_EQ(make("en_US", NumberFormatter::Style::Percent)->stringFromNumber(0.25), "25%");

    // The amount pattern "0.00": two decimals, no grouping, the locale's decimal mark.
    auto amount = make("da_DK", NumberFormatter::Style::Decimal);
    amount->setFormat("0.00");
    EXPECT_EQ(amount->stringFromNumber(1234.5), "1234,50");
    // The pattern outlives a change of locale: two decimals without grouping remain, while the
    // decimal mark turns from comma to point. With the default half-even rounding, -0.005 is a tie
    // that goes to zero and keeps its minus sign.
    amount->setLocale(Locale("en_US"));
    EXPECT_EQ(amount->stringFromNumber(-0.005), "-0.00");
    // The double nearest to 2.675 lies slightly below it, so rounding the stored value would give
    // 2.67. Taken as decimal text it is a true tie, which HalfUp raises to 2.68.
    amount->setRounding(NumberFormatter::Rounding::HalfUp);
    EXPECT_EQ(amount->stringFromNumber(2.675), "2.68");  // rounded from the decimal text, not the binary value

    auto grouped = make("de_DE", NumberFormatter::Style::Decimal);
    grouped->setUsesGroupingSeparator(false);
    grouped->setMinimumFractionDigits(2);
    grouped->setMaximumFractionDigits(2);
    EXPECT_EQ(grouped->stringFromNumber(1234567.891), "1234567,89");
    grouped->setUsesGroupingSeparator(true);
    // Separators set by hand win over the locale's: the point, which groups digits in de_DE,
    // serves here as the decimal mark.
    grouped->setGroupingSeparator(" ");
    grouped->setDecimalSeparator(".");
    EXPECT_EQ(grouped->stringFromNumber(1234567.891), "1 234 567.89");
}

TEST_F(NumberFormatterTest, ParsingReadsTheWholeText) {
    NumberFormatter point;
    point.setLocale(Locale("da_DK"));
    point.setNumberStyle(NumberFormatter::Style::Decimal);
    // Danish uses the point to group digits, so 12.5 reads as twelve and a half only with this
    // override.
    point.setDecimalSeparator(".");
    struct Case {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", 12.5}, {"-3", -3.0}, {"0", 0.0}, {"12.5x", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(point.numberFromString(c.text), c.expected) << c.text;

    NumberFormatter danish;
    danish.setLocale(Locale("da_DK"));
    danish.setNumberStyle(NumberFormatter::Style::Decimal);
    EXPECT_EQ(danish.numberFromString("1.234,5"), 1234.5);
}

TEST_F(NumberFormatterTest, FixedHelpersStayLocaleFree) {
    Locale::setCurrent(Locale("de_DE"));
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the text that previous points
    // to.
    std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore in the C
    // library.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(text::formatFixed(1234.5, 2), "1234.50");
    EXPECT_EQ(text::formatFixed(-0.001, 2), "-0.00");
    EXPECT_DOUBLE_EQ(text::doubleValue("2.75"), 2.75);
    // The C locale belongs to the whole process. The checks above don't return on failure, so this
    // line is reached even when one of them fails.
    std::setlocale(LC_ALL, saved.c_str());
}
