#include "core/render/overlay_graph.h"

#include "core/render/history_layout.h"
#include "core/render/round_axis.h"
#include "core/reports/athlete_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

using history_detail::Ruler;

namespace {

constexpr Rgb kGrid{215, 215, 215};
constexpr Rgb kColours[kMaxOverlayCurves] = {{0, 60, 170},  {210, 60, 0},  {0, 140, 60},
                                             {150, 0, 150}, {0, 150, 170}, {120, 90, 0}};

} // namespace

Rgb overlayColour(size_t n)
{
    return kColours[n % kMaxOverlayCurves];
}

bool overlayCurveOf(const TestRecord& test, const std::string& label, int32_t alignIndex,
                    OverlayCurve& curve)
{
    curve.label = label;
    const int32_t n = std::clamp(test.sampleCount, 0, kMaxSamples);
    curve.force.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        curve.force[static_cast<size_t>(i)] =
            test.samples[static_cast<size_t>(i)] * static_cast<double>(test.calibration.gain);
    const bool found = alignIndex >= 0;
    curve.alignIndex = found ? std::clamp(alignIndex, 0, std::max(n - 1, 0)) : 0;
    return found;
}

OverlayLayout drawOverlayGraph(DrawSurface& surface, const OverlayInput& input,
                               const SurfaceRect& area)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    OverlayLayout layout;

    const size_t count = std::min(input.curves.size(), kMaxOverlayCurves);
    const int32_t legendHeight = ru.line * static_cast<int32_t>(std::max<size_t>(count, 1));
    surface.drawUtf8Text(input.title, ru.box(area.left, area.top, area.right, ru.line),
                         TextAlign::Center);
    const int32_t legendTop = ru.below(area.top, ru.line + ru.line / 4);
    for (size_t i = 0; i < count; ++i) {
        const int32_t y = ru.below(legendTop, ru.line * static_cast<int32_t>(i));
        const int32_t mid = ru.below(y, ru.line / 2);
        const int32_t x = area.left + ru.line * 4;
        surface.selectPen(overlayColour(i));
        surface.selectBrush(overlayColour(i));
        surface.rectangle({x, mid - ru.dir * 2, x + ru.line * 2, mid + ru.dir * 2});
        surface.drawUtf8Text(input.curves[i].label,
                             ru.box(x + ru.line * 2 + ru.line / 2, y, area.right, ru.line),
                             TextAlign::Left);
    }
    layout.plot = {area.left + ru.line * 4, ru.below(legendTop, legendHeight + ru.line / 2),
                   area.right - ru.line, ru.below(area.bottom, -ru.line * 2)};
    const SurfaceRect& p = layout.plot;

    // Time window: what the curves hold around their alignment, within limits that keep the
    // movement readable.
    double tMin = 0.0, tMax = 0.0, fLo = std::numeric_limits<double>::infinity(), fHi = -fLo;
    for (size_t i = 0; i < count; ++i) {
        const OverlayCurve& c = input.curves[i];
        if (c.force.empty())
            continue;
        tMin = std::min(tMin, -c.alignIndex / 1000.0);
        tMax = std::max(tMax, (static_cast<double>(c.force.size()) - 1 - c.alignIndex) / 1000.0);
    }
    tMin = std::max(tMin, -3.0);
    tMax = std::min(tMax, 3.0);
    if (tMax - tMin < 0.1)
        tMax = tMin + 0.1;
    for (size_t i = 0; i < count; ++i) {
        const OverlayCurve& c = input.curves[i];
        for (size_t s = 0; s < c.force.size(); ++s) {
            const double t = (static_cast<double>(s) - c.alignIndex) / 1000.0;
            if (t < tMin || t > tMax || !std::isfinite(c.force[s]))
                continue;
            fLo = std::min(fLo, c.force[s]);
            fHi = std::max(fHi, c.force[s]);
        }
    }
    if (!std::isfinite(fLo)) {
        fLo = 0.0;
        fHi = 1.0;
    }
    const RoundAxis fAxis = roundAxis(std::min(fLo, 0.0), fHi);
    const RoundAxis tAxis = roundAxis(tMin, tMax);
    layout.timeMin = tAxis.min;
    layout.timeMax = tAxis.max;
    layout.forceMin = fAxis.min;
    layout.forceMax = fAxis.max;

    auto xOf = [&](double t) {
        return p.left + static_cast<int32_t>(std::lround((t - tAxis.min) / (tAxis.max - tAxis.min) *
                                                         (p.right - p.left)));
    };
    auto yOf = [&](double f) {
        return p.bottom + static_cast<int32_t>(std::lround(
                              (f - fAxis.min) / (fAxis.max - fAxis.min) * (p.top - p.bottom)));
    };
    layout.zeroX = xOf(0.0);

    const int fTicks = static_cast<int>(std::lround((fAxis.max - fAxis.min) / fAxis.step));
    for (int i = 0; i <= fTicks; ++i) {
        const double f = fAxis.min + i * fAxis.step;
        const int32_t y = yOf(f);
        surface.selectPen(kGrid);
        surface.moveTo(p.left, y);
        surface.lineTo(p.right, y);
        surface.drawUtf8Text(
            historyNumber(f, 0),
            {area.left, y - ru.dir * ru.line / 2, p.left - ru.line / 4, y + ru.dir * ru.line / 2},
            TextAlign::Right);
    }
    const int tTicks = static_cast<int>(std::lround((tAxis.max - tAxis.min) / tAxis.step));
    const int tDecimals = tAxis.step >= 1.0 ? 0 : (tAxis.step >= 0.1 - 1e-9 ? 1 : 2);
    for (int i = 0; i <= tTicks; ++i) {
        const double t = tAxis.min + i * tAxis.step;
        const int32_t x = xOf(t);
        surface.selectPen(kGrid);
        surface.moveTo(x, p.top);
        surface.lineTo(x, p.bottom);
        surface.drawUtf8Text(
            historyNumber(t, tDecimals),
            ru.box(x - ru.line * 2, ru.below(p.bottom, ru.line / 4), x + ru.line * 2, ru.line),
            TextAlign::Center);
    }
    surface.drawUtf8Text(
        "N", ru.box(area.left, ru.below(p.top, -ru.line * 2), p.left - ru.line / 4, ru.line),
        TextAlign::Right);
    surface.drawUtf8Text(
        "s",
        ru.box(p.right - ru.line * 3, ru.below(p.bottom, ru.line + ru.line / 4), p.right, ru.line),
        TextAlign::Right);
    surface.selectPen(kBlack);
    surface.moveTo(layout.zeroX, p.top);
    surface.lineTo(layout.zeroX, p.bottom);
    surface.moveTo(p.left, p.top);
    surface.lineTo(p.left, p.bottom);
    surface.lineTo(p.right, p.bottom);

    // Each curve as one vertex per unit of width at most: the lowest and highest force of the
    // samples under it, so that peaks survive.
    const int32_t columns = std::max(std::abs(p.right - p.left), 1);
    const double perColumn = (tAxis.max - tAxis.min) * 1000.0 / columns;
    for (size_t i = 0; i < count; ++i) {
        const OverlayCurve& c = input.curves[i];
        surface.selectPen(overlayColour(i));
        bool started = false;
        for (int32_t col = 0; col < columns; ++col) {
            const double t0 = tAxis.min + col * perColumn / 1000.0;
            const int64_t from = static_cast<int64_t>(std::ceil(t0 * 1000.0)) + c.alignIndex;
            const int64_t to =
                static_cast<int64_t>(std::ceil((t0 + perColumn / 1000.0) * 1000.0)) + c.alignIndex;
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int64_t s = std::max<int64_t>(from, 0);
                 s <
                 std::min<int64_t>(std::max(to, from + 1), static_cast<int64_t>(c.force.size()));
                 ++s) {
                lo = std::min(lo, c.force[static_cast<size_t>(s)]);
                hi = std::max(hi, c.force[static_cast<size_t>(s)]);
            }
            if (!std::isfinite(lo)) {
                started = false;
                continue;
            }
            const int32_t x = p.left + (p.right > p.left ? col : -col);
            if (!started) {
                surface.moveTo(x, yOf(lo));
                started = true;
            } else {
                surface.lineTo(x, yOf(lo));
            }
            if (hi != lo)
                surface.lineTo(x, yOf(hi));
        }
    }
    return layout;
}
