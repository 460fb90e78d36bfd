#pragma once

// What the curve graph, the cursor panel and the bar graph share: the axis rows as drawn, the
// clamping of values to an axis and the conversion of scaled values to coordinates.

#include "core/model/settings.h"

#include <algorithm>
#include <cstdint>

namespace graph_detail {

// An axis as drawn. The graph setup dialog accepts any integers, so the row is made drawable:
// max ≤ min is drawn as the one-unit axis min … min + 1, and a step that would not advance the
// tick loop becomes (max − min) / 10, at least 1. 64-bit so the tick loop never overflows.
struct Axis
{
    int64_t min = 0;
    int64_t max = 1;
    int64_t step = 1;

    double range() const { return static_cast<double>(max - min); }
};

inline Axis drawnAxis(const AxisRange& r)
{
    Axis a;
    a.min = r.min;
    a.max = r.max > r.min ? int64_t{r.max} : int64_t{r.min} + 1;
    a.step = r.step;
    if (a.step < 1)
        a.step = (a.max - a.min) / 10;
    if (a.step < 1)
        a.step = 1;
    return a;
}

// The step of an axis's ticks over a length of the given logical units: the axis's own, or
// larger when that would put more than one tick on every unit (a setting of 0 … 2000000000 in
// steps of 1 would otherwise keep the drawing busy for minutes).
inline int64_t tickStep(int64_t range, int64_t step, int64_t length)
{
    const int64_t units = length < 0 ? -length : length;
    return std::max<int64_t>(step, range / std::max<int64_t>(units, 1));
}

// A quantity from a setting or a file that may hold anything; outside F … P it reads as F so
// no table is indexed out of its bounds.
inline Quantity validQuantity(Quantity q)
{
    const auto i = static_cast<int32_t>(q);
    return i >= 0 && i < kQuantityCount ? q : Quantity::F;
}

// min(max(x, min), max); a value that is not a number lies on the minimum.
inline double clampTo(double x, const Axis& a)
{
    const auto lo = static_cast<double>(a.min);
    const auto hi = static_cast<double>(a.max);
    if (!(x >= lo))
        return lo;
    return x <= hi ? x : hi;
}

// Truncation toward zero of a scaled value; values no drawing produces from a sound record are
// held inside the 32-bit range so the conversion is always defined.
inline int32_t trunc32(double v)
{
    if (!(v > -1e9))
        return v != v ? 0 : -1000000000;
    if (v > 1e9)
        return 1000000000;
    return static_cast<int32_t>(v);
}

} // namespace graph_detail
