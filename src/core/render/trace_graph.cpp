#include "core/render/trace_graph.h"

#include "core/render/history_layout.h"
#include "core/render/round_axis.h"
#include "core/reports/athlete_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

using history_detail::Ruler;

namespace {

constexpr Rgb kGrid{215, 215, 215};

struct Scale
{
    SurfaceRect plot;
    RoundAxis time, force;

    int32_t x(double t) const
    {
        return plot.left + static_cast<int32_t>(std::lround((t - time.min) / (time.max - time.min) *
                                                            (plot.right - plot.left)));
    }
    // Held to the plot: the noise of an empty plate may read a little below its axis.
    int32_t y(double f) const
    {
        f = std::clamp(f, force.min, force.max);
        return plot.bottom +
               static_cast<int32_t>(std::lround((f - force.min) / (force.max - force.min) *
                                                (plot.top - plot.bottom)));
    }
};

// One curve, one vertex per unit of width at most: the lowest and highest force of the samples
// under it, so that peaks survive a long recording.
void drawCurve(DrawSurface& surface, const Scale& s, const ForceTrace& trace,
               const std::vector<double>& force, Rgb colour)
{
    surface.selectPen(colour);
    const int32_t columns = std::max(std::abs(s.plot.right - s.plot.left), 1);
    const double samplesPerColumn =
        (s.time.max - s.time.min) * trace.rateHz() / static_cast<double>(columns);
    const double first = (s.time.min * 1000.0 - trace.firstSampleMs) * trace.rateHz() / 1000.0;
    bool started = false;
    const int64_t n = static_cast<int64_t>(force.size());
    for (int32_t col = 0; col < columns; ++col) {
        const int64_t from = static_cast<int64_t>(std::ceil(first + col * samplesPerColumn));
        const int64_t to = std::max(
            from + 1, static_cast<int64_t>(std::ceil(first + (col + 1) * samplesPerColumn)));
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int64_t i = std::max<int64_t>(from, 0); i < std::min(to, n); ++i) {
            lo = std::min(lo, force[static_cast<size_t>(i)]);
            hi = std::max(hi, force[static_cast<size_t>(i)]);
        }
        if (!std::isfinite(lo)) {
            started = false;
            continue;
        }
        const int32_t x = s.plot.left + (s.plot.right > s.plot.left ? col : -col);
        if (!started) {
            surface.moveTo(x, s.y(lo));
            started = true;
        } else {
            surface.lineTo(x, s.y(lo));
        }
        if (hi != lo)
            surface.lineTo(x, s.y(hi));
    }
}

} // namespace

TraceGraphLayout drawTraceGraph(DrawSurface& surface, const TraceGraphInput& input,
                                const SurfaceRect& area)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);
    TraceGraphLayout layout;
    if (input.trace == nullptr)
        return layout;
    const ForceTrace& trace = *input.trace;

    surface.drawUtf8Text(input.title, ru.box(area.left, area.top, area.right, ru.line),
                         TextAlign::Center);
    surface.drawUtf8Text(input.subtitle,
                         ru.box(area.left, ru.below(area.top, ru.line), area.right, ru.line),
                         TextAlign::Center);
    // The legend: the total, and the plates apart where there are two.
    const int32_t legendTop = ru.below(area.top, ru.line * 2 + ru.line / 4);
    struct Entry
    {
        const char* label;
        Rgb colour;
    };
    std::vector<Entry> legend = {{"Total force", kTraceTotalColour}};
    if (trace.twoPlates()) {
        legend.push_back({"Left plate", kTraceLeftColour});
        legend.push_back({"Right plate", kTraceRightColour});
    }
    int32_t x = area.left + ru.line * 4;
    for (const Entry& e : legend) {
        const int32_t mid = ru.below(legendTop, ru.line / 2);
        surface.selectPen(e.colour);
        surface.selectBrush(e.colour);
        surface.rectangle({x, mid - ru.dir * 2, x + ru.line * 2, mid + ru.dir * 2});
        surface.drawUtf8Text(
            e.label, ru.box(x + ru.line * 2 + ru.line / 4, legendTop, x + ru.line * 10, ru.line),
            TextAlign::Left);
        x += ru.line * 10;
    }

    Scale s;
    s.plot = {area.left + ru.line * 4, ru.below(legendTop, ru.line + ru.line / 2),
              area.right - ru.line, ru.below(area.bottom, -ru.line * 2)};
    layout.plot = s.plot;
    const double t0 = trace.firstSampleMs / 1000.0;
    const double t1 =
        (trace.firstSampleMs + trace.timebase.ms(std::max(trace.size() - 1, 1))) / 1000.0;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const std::vector<double>* f : {&trace.total, &trace.left, &trace.right})
        for (double v : *f)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    if (!std::isfinite(lo)) {
        lo = 0.0;
        hi = 1.0;
    }
    s.time = roundAxis(t0, t1);
    // Zero at the bottom unless the force goes clearly below it.
    s.force = roundAxis(lo < -0.05 * (hi - lo) ? lo : 0.0, hi);
    layout.timeMin = s.time.min;
    layout.timeMax = s.time.max;
    layout.forceMin = s.force.min;
    layout.forceMax = s.force.max;

    const int fTicks = static_cast<int>(std::lround((s.force.max - s.force.min) / s.force.step));
    for (int i = 0; i <= fTicks; ++i) {
        const double f = s.force.min + i * s.force.step;
        const int32_t y = s.y(f);
        surface.selectPen(kGrid);
        surface.moveTo(s.plot.left, y);
        surface.lineTo(s.plot.right, y);
        surface.drawUtf8Text(historyNumber(f, 0),
                             {area.left, y - ru.dir * ru.line / 2, s.plot.left - ru.line / 4,
                              y + ru.dir * ru.line / 2},
                             TextAlign::Right);
    }
    const int tTicks = static_cast<int>(std::lround((s.time.max - s.time.min) / s.time.step));
    const int tDecimals = s.time.step >= 1.0 ? 0 : (s.time.step >= 0.1 - 1e-9 ? 1 : 2);
    for (int i = 0; i <= tTicks; ++i) {
        const double t = s.time.min + i * s.time.step;
        const int32_t tx = s.x(t);
        surface.selectPen(kGrid);
        surface.moveTo(tx, s.plot.top);
        surface.lineTo(tx, s.plot.bottom);
        surface.drawUtf8Text(historyNumber(t, tDecimals),
                             ru.box(tx - ru.line * 2, ru.below(s.plot.bottom, ru.line / 4),
                                    tx + ru.line * 2, ru.line),
                             TextAlign::Center);
    }
    surface.drawUtf8Text("N",
                         ru.box(area.left, ru.below(s.plot.top, -ru.line - ru.line / 2),
                                s.plot.left - ru.line / 4, ru.line),
                         TextAlign::Right);
    surface.drawUtf8Text("s",
                         ru.box(s.plot.right - ru.line * 3,
                                ru.below(s.plot.bottom, ru.line + ru.line / 4), s.plot.right,
                                ru.line),
                         TextAlign::Right);
    surface.selectPen(kBlack);
    surface.moveTo(s.plot.left, s.plot.top);
    surface.lineTo(s.plot.left, s.plot.bottom);
    surface.lineTo(s.plot.right, s.plot.bottom);

    if (trace.twoPlates()) {
        drawCurve(surface, s, trace, trace.left, kTraceLeftColour);
        drawCurve(surface, s, trace, trace.right, kTraceRightColour);
    }
    drawCurve(surface, s, trace, trace.total, kTraceTotalColour);

    // Each phase a line across the plot with its name at the top, names of phases close
    // together one line lower so that they do not overlap.
    surface.selectPen(kTracePhaseColour);
    surface.setTextColor(kTracePhaseColour);
    int32_t lastLabelX = std::numeric_limits<int32_t>::min() / 2;
    int32_t row = 0;
    for (const PhaseMark& phase : input.phases) {
        if (phase.index < 0 || phase.index >= trace.size())
            continue;
        const double t = (trace.firstSampleMs + trace.timebase.ms(phase.index)) / 1000.0;
        const int32_t px = s.x(t);
        surface.moveTo(px, s.plot.top);
        surface.lineTo(px, s.plot.bottom);
        row = std::abs(px - lastLabelX) < ru.line * 5 ? (row + 1) % 3 : 0;
        lastLabelX = px;
        surface.drawUtf8Text(phase.label,
                             ru.box(px + ru.line / 4, ru.below(s.plot.top, ru.line * row),
                                    px + ru.line * 8, ru.line),
                             TextAlign::Left);
    }
    return layout;
}
