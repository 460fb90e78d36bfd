/*
 * Checks the number formatting of the reports against the C library. A list of awkward and random
 * values is formatted both by appendFixed and by snprintf, and the two texts must be equal. The
 * same comparison runs in the default locale and in one with a decimal comma. Separate tests cover
 * integers, padding and the conversion to 32-bit integers.
 */
#include "core/reports/number_text.h"

#include "locale_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// The format must take width and precision through two stars before the value, as %*.*f does.
std::string printed(const char* format, double value, int width, int precision)
{
    // Large enough for the longest value here: 1e300 prints 301 digits, a point and at most four
    // decimals.
    char text[512];
    std::snprintf(text, sizeof text, format, width, precision, value);
    return text;
}

std::vector<double> sampleValues()
{
    // Mostly rounding traps: 0.125 is an exact tie at two decimals, 2.675 is stored slightly below
    // its written value, and -1e-7 rounds to zero but keeps its minus sign.
    std::vector<double> values = {0.0,    -0.0,  0.005,   -0.005,  0.125,   2.675,     -3.7,
                                  1e-7,   -1e-7, 999.995, 1e6,     -2.5e9,  123456.78, 1e300,
                                  0.0499, 9.995, -9.995,  0.00005, -0.00005};
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> spread(-5000.0f, 5000.0f);
    for (int i = 0; i < 2000; ++i)
        values.push_back(spread(random)); // float values, as the reports print them
    return values;
}

// The report texts must be the C library's, character for character, in any locale.
void expectSameAsPrintf(const NumberStyle& style)
{
    for (double value : sampleValues()) {
        // Pairs of width and precision; a width of 0 means no padding.
        for (auto [width, precision] : {std::pair{6, 2}, {6, 4}, {5, 1}, {6, 1}, {0, 3}}) {
            std::string text;
            appendFixed(text, value, width, precision, style);
            EXPECT_EQ(text, printed("%*.*f", value, width, precision)) << value;
        }
    }
    // The sign of a NaN may show in the library's text, so both signs are compared with what
    // snprintf really prints.
    for (double value : {std::nan(""), -std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        std::string text;
        appendFixed(text, value, 6, 2, style);
        EXPECT_EQ(text, printed("%*.*f", value, 6, 2));
    }
}

TEST(NumberText, FixedMatchesPrintfInTheCLocale)
{
    // A program starts in the C locale, so this relies on earlier tests having put the locale
    // back.
    const NumberStyle style = NumberStyle::fromLocale();
    EXPECT_EQ(style.decimalPoint, ".");
    expectSameAsPrintf(style);
}

TEST(NumberText, FixedMatchesPrintfWithADecimalComma)
{
    const char* name = decimalCommaLocale();
    if (name == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma (run scripts/setup.sh)";
    // Has to stand before fromLocale and last to the end of the test: the style and snprintf must
    // see the same decimal comma.
    NumericLocale locale(name);
    ASSERT_TRUE(locale.ok());
    const NumberStyle style = NumberStyle::fromLocale();
    EXPECT_EQ(style.decimalPoint, ",");
    expectSameAsPrintf(style);
    std::string text;
    appendFixed(text, -0.25, 6, 2, style);
    EXPECT_EQ(text, " -0,25");
}

TEST(NumberText, IntegersAndPaddedTexts)
{
    struct Case
    {
        int64_t value;
        int width;
        const char* expected;
    };
    // The width is a minimum: 123456789 needs nine characters and is printed whole although the
    // width is 6.
    for (const Case& c : {Case{-3, 6, "    -3"}, Case{0, 6, "     0"}, Case{1, 8, "       1"},
                          Case{123456789, 6, "123456789"}, Case{-2147483648, 0, "-2147483648"}}) {
        std::string text;
        appendInt(text, c.value, c.width);
        EXPECT_EQ(text, c.expected);
    }
    std::string text;
    appendPadded(text, "(N)", 6);
    // This text has 38 characters, two more than the width, and is appended uncut and without
    // padding.
    appendPadded(text, "Center of gravity dip before take off:", 36);
    EXPECT_EQ(text, "   (N)Center of gravity dip before take off:");
}

TEST(NumberText, TruncationGoesTowardZeroAndStaysInRange)
{
    struct Case
    {
        double value;
        int32_t expected;
    };
    // Values beyond the 32-bit range stop at its ends, NaN becomes 0, and -0.99 becomes 0 and not
    // -1.
    for (const Case& c : {Case{-3.7, -3}, Case{3.7, 3}, Case{-0.99, 0}, Case{1e12, 2147483647},
                          Case{-1e12, -2147483647 - 1}, Case{std::nan(""), 0},
                          Case{std::numeric_limits<double>::infinity(), 2147483647}})
        EXPECT_EQ(truncateToInt(c.value), c.expected) << c.value;
}

} // namespace
