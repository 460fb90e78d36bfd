#pragma once

// Float-to-integer conversion for values that come from outside (a configuration, a data file,
// an option): truncated toward zero like every conversion of the program, but held to the int32
// range instead of overflowing, and 0 for a value that is not a number. Sane values convert
// exactly as a plain cast does.

#include <cmath>
#include <cstdint>
#include <limits>

[[nodiscard]] inline int32_t saturatingInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

[[nodiscard]] inline int32_t saturatingInt32(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
