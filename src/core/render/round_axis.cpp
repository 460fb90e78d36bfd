/*
 * Widens a range of values outwards to whole multiples of a step that is easy to read.
 */
#include "core/render/round_axis.h"

#include <algorithm>
#include <cmath>

RoundAxis roundAxis(double lowest, double highest)
{
    RoundAxis axis;
    if (!std::isfinite(lowest) || !std::isfinite(highest))
        return axis;
    if (highest - lowest < 1e-9) {
        const double pad = std::max(std::fabs(lowest) * 0.1, 1.0);
        lowest -= pad;
        highest += pad;
    }
    const double rough = (highest - lowest) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // For 3 to 47, rough is 8.8 and power 1, so 1, 2 and 5 are too small: the step is 10 and the
    // axis 0 to 50.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough)
            break;
    }
    axis.step = step;
    axis.min = std::floor(lowest / step) * step;
    axis.max = std::ceil(highest / step) * step;
    if (axis.max <= axis.min)
        axis.max = axis.min + step;
    return axis;
}
