/*
 * Draws a list of timed values as a line chart with fixed pixel margins around the plot. The
 * samples are scanned once for their ranges of value and time, the value range is rounded to an
 * axis, and two small functions then map time to x and value to y for everything drawn later.
 * Drawing runs from back to front: grid and labels, axes, the joining line, and the squares on
 * top.
 */
#include "core/render/trend_graph.h"

#include "core/reports/start_time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr Rgb kGrid{210, 210, 210};
constexpr Rgb kLine{0, 0, 160};

// Prints as many decimals as the step needs to tell neighbouring labels apart: a step of 5 gives
// none, 0.5 gives one and 0.02 gives two, with six as the limit.
std::string valueText(double v, double step)
{
    const int decimals =
        step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    // The C locale's point, whatever the user's locale, so pictures compare byte for byte.
    std::replace(s.begin(), s.end(), ',', '.');
    // A value that rounds to zero can carry a minus sign or stray digits from the tick arithmetic.
    // Text made only of minus, zeros and point is rewritten, so "-0.00" becomes "0.00".
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos)
        s = decimals ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
    return s;
}

} // namespace

TrendAxis trendValueAxis(double lowest, double highest)
{
    TrendAxis axis;
    if (!std::isfinite(lowest) || !std::isfinite(highest))
        return axis;
    // Equal values leave no range to divide, and the logarithm of a zero step is not finite. 50
    // alone becomes 45 to 55, and 0 alone becomes -1 to 1.
    if (highest - lowest < 1e-9) {
        const double pad = std::max(std::fabs(lowest) * 0.1, 1.0);
        lowest -= pad;
        highest += pad;
    }
    const double rough = (highest - lowest) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // The smallest multiple that keeps the range within five steps wins. For 45 to 55, rough is 2
    // and power 1, so the step is 2 and the axis runs from 44 to 56.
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

void drawTrendGraph(DrawSurface& surface, const TrendGraphInput& input, const SurfaceRect& area)
{
    SurfaceStateSaver saver(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    const int32_t left = area.left + 70, right = area.right - 60;
    const int32_t top = area.top + 40, bottom = area.bottom - 50;
    surface.drawText(input.title, {area.left + 10, area.top + 5, area.right - 10, area.top + 30},
                     TextAlign::Center);
    // Must come before the range scan, which reads the first sample.
    if (input.samples.empty()) {
        surface.drawText("no values", {left, top, right, bottom}, TextAlign::Center);
        return;
    }
    double lo = input.samples.front().value, hi = lo;
    int64_t first = input.samples.front().time, last = first;
    for (const TrendSample& s : input.samples) {
        lo = std::min(lo, s.value);
        hi = std::max(hi, s.value);
        first = std::min(first, s.time);
        last = std::max(last, s.time);
    }
    const TrendAxis axis = trendValueAxis(lo, hi);
    // One day either side of a single day, so its point sits in the middle.
    if (last == first) {
        first -= 86400;
        last += 86400;
    }
    // Room either side, so that no point sits on the axis.
    const int64_t margin = std::max<int64_t>((last - first) / 25, 1);
    // From here on first and last are the plot's edges, not the times of the samples, and both xOf
    // and the date labels rely on that.
    first -= margin;
    last += margin;
    auto xOf = [&](int64_t t) {
        return left + static_cast<int32_t>(std::lround(static_cast<double>(t - first) /
                                                       static_cast<double>(last - first) *
                                                       (right - left)));
    };
    // Subtracts from the bottom because y grows downwards: on an axis of 0 to 50 and a plot 200
    // high, 25 lies 100 above the bottom.
    auto yOf = [&](double v) {
        return bottom - static_cast<int32_t>(
                            std::lround((v - axis.min) / (axis.max - axis.min) * (bottom - top)));
    };

    // Value grid and labels.
    const int ticks = static_cast<int>(std::lround((axis.max - axis.min) / axis.step));
    for (int i = 0; i <= ticks; ++i) {
        // Computed from the index rather than by repeated addition, so rounding errors do not
        // build up along the axis.
        const double v = axis.min + i * axis.step;
        const int32_t y = yOf(v);
        surface.selectPen(kGrid);
        surface.moveTo(left, y);
        surface.lineTo(right, y);
        surface.drawText(valueText(v, axis.step), {area.left, y - 8, left - 6, y + 8},
                         TextAlign::Right);
    }
    surface.drawText(input.unit, {area.left, top - 30, left - 6, top - 12}, TextAlign::Right);
    // Date labels at the first, the last and three between.
    constexpr int kDateTicks = 4;
    for (int i = 0; i <= kDateTicks; ++i) {
        // Multiplying before dividing puts the last label exactly on the right edge.
        const int64_t t = first + (last - first) * i / kDateTicks;
        const int32_t x = xOf(t);
        surface.selectPen(kGrid);
        surface.moveTo(x, top);
        surface.lineTo(x, bottom);
        surface.drawText(startDateText(static_cast<int32_t>(t)),
                         {x - 50, bottom + 8, x + 50, bottom + 26}, TextAlign::Center);
    }
    surface.selectPen(kBlack);
    surface.selectBrush(kWhite);
    surface.moveTo(left, top);
    surface.lineTo(left, bottom);
    surface.lineTo(right, bottom);

    surface.selectPen(kLine);
    // The line follows the order of the samples as given; nothing here sorts them.
    surface.moveTo(xOf(input.samples.front().time), yOf(input.samples.front().value));
    for (const TrendSample& s : input.samples)
        surface.lineTo(xOf(s.time), yOf(s.value));
    surface.selectBrush(kLine);
    for (const TrendSample& s : input.samples) {
        const int32_t x = xOf(s.time), y = yOf(s.value);
        surface.rectangle({x - 3, y - 3, x + 4, y + 4});
    }
}
