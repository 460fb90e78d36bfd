/*
 * Builds the number texts of the reports by appending to a string the caller owns, so one buffer
 * can be reused for many cells. Digits come from std::to_chars, which ignores the locale;
 * appendFixed then puts the separator of the given NumberStyle in place of the point. A width is a
 * minimum, as in printf: shorter texts get spaces on the left and longer ones are never cut.
 */
#include "core/reports/number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

NumberStyle NumberStyle::fromLocale()
{
    const std::lconv* conv = std::localeconv();
    NumberStyle style;
    // An empty separator from the locale keeps the default point, so a fraction can't run into the
    // whole part.
    if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != '\0')
        style.decimalPoint = conv->decimal_point;
    return style;
}

int32_t truncateToInt(double value)
{
    // This test must come first: a NaN fails both range comparisons below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void appendPadded(std::string& out, std::string_view text, int width)
{
    // Width counts bytes, not characters. Zero or a negative width adds nothing.
    if (width > 0 && text.size() < static_cast<size_t>(width))
        out.append(static_cast<size_t>(width) - text.size(), ' ');
    out.append(text);
}

void appendInt(std::string& out, int64_t value, int width)
{
    // The longest int64_t text has 20 characters with its sign, so the conversion can't run out of
    // room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendPadded(out, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)), width);
}

void appendFixed(std::string& out, double value, int width, int precision, const NumberStyle& style)
{
    // Room for the longest finite double in fixed notation (309 digits) and any precision used.
    char buffer[512];
    // The error is set beforehand so that a value that isn't finite, for which to_chars is
    // skipped, takes the same branch as a failed conversion.
    std::to_chars_result result{buffer, std::errc::value_too_large};
    if (std::isfinite(value))
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                               precision);
    if (result.ec != std::errc{}) {
        // Not a number or infinite: the C library's own text ("nan", "-inf", ...).
        const int size = std::snprintf(nullptr, 0, "%*.*f", width, precision, value);
        if (size <= 0)
            return;
        std::string text(static_cast<size_t>(size), '\0');
        // The size passed is one more than the text, for the terminating zero, which lands on the
        // string's own terminator.
        std::snprintf(text.data(), text.size() + 1, "%*.*f", width, precision, value);
        out.append(text);
        return;
    }
    const std::string_view digits(buffer, static_cast<size_t>(result.ptr - buffer));
    // The padding is worked out from the final length, with the separator at its real size: 12.5
    // with a comma is 4 - 1 + 1 = 4 bytes, so width 6 adds two spaces.
    const size_t point = digits.find('.');
    const size_t length = point == std::string_view::npos
                              ? digits.size()
                              : digits.size() - 1 + style.decimalPoint.size();
    if (width > 0 && length < static_cast<size_t>(width))
        out.append(static_cast<size_t>(width) - length, ' ');
    if (point == std::string_view::npos) {
        out.append(digits);
    } else {
        out.append(digits.substr(0, point));
        out.append(style.decimalPoint);
        out.append(digits.substr(point + 1));
    }
}
