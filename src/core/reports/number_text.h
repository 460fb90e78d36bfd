#pragma once

// printf-style number texts for the reports, fast enough for a report of 61000 rows and the
// same characters as "%*d", "%*.*f" and "%*s" would give.

#include <cstdint>
#include <string>
#include <string_view>

// The decimal separator the report texts use. The program shows numbers the way the user's
// numeric locale writes them; the CSV export asks for a point whatever the locale.
struct NumberStyle
{
    std::string decimalPoint = ".";

    // The separator of the C library's current LC_NUMERIC locale.
    static NumberStyle fromLocale();
};

// Conversion toward zero. A value outside the int32 range gives the nearest end of the range,
// and a value that is not a number gives 0, so a broken input cannot make the conversion
// undefined.
int32_t truncateToInt(double value);

// "%*d"
void appendInt(std::string& out, int64_t value, int width);
// "%*.*f", with style.decimalPoint in place of the point.
void appendFixed(std::string& out, double value, int width, int precision,
                 const NumberStyle& style);
// "%*s"
void appendPadded(std::string& out, std::string_view text, int width);
