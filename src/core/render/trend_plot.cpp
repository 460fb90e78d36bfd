#include "core/render/trend_plot.h"

#include "core/render/history_layout.h"
#include "core/render/round_axis.h"
#include "core/reports/athlete_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

using history_detail::Ruler;

namespace {

constexpr Rgb kGrid{215, 215, 215};
constexpr Rgb kLine{0, 60, 170};
constexpr Rgb kOther{160, 185, 235};
constexpr Rgb kHollow{120, 120, 120};
constexpr Rgb kBand{210, 238, 210};
constexpr Rgb kBaseline{0, 130, 0};
constexpr Rgb kSelected{220, 0, 0};

int axisDecimals(double step)
{
    return step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

TrendPlotInput athleteTrendInput(const AthleteHistory& history, std::optional<TestType> testType,
                                 const std::string& metric, const SwcSettings& swc)
{
    TrendPlotInput in;
    in.title = history.shownName();
    if (metric.empty())
        return in;
    // A key of another test's main metrics keeps its own name: a countermovement jump's
    // flight-time height is no "Jump height" of its own.
    if (const MainMetric* m = testType ? mainMetric(*testType, metric) : mainMetric(metric)) {
        in.title += std::string(": ") + m->label;
        in.unit = m->unit;
        in.decimals = m->decimals;
    } else {
        in.title += ": " + metric;
        for (const HistoryTrial& t : history.trials) {
            const HistoryMetric* found = t.metric(metric);
            if (found != nullptr && (!testType || t.testType == *testType)) {
                in.unit = found->unit;
                in.decimals = found->decimals;
                break;
            }
        }
    }
    // A drop jump's trend keeps to one box, and says which.
    std::optional<double> box;
    in.values = metricValues(sameBoxHistory(history, testType, metric, std::nullopt, &box),
                             testType, metric);
    if (box)
        in.title += " (" + boxHeightText(*box) + " box)";
    in.options = baselineOptionsFor(metric, swc);
    return in;
}

SurfaceRect trendPictureArea(int32_t width, int32_t height)
{
    constexpr int32_t kMargin = 8;
    return {kMargin, kMargin, std::max(width - kMargin, kMargin + 1),
            std::max(height - kMargin, kMargin + 1)};
}

TrendPlotMetrics trendPlotMetrics(const DrawSurface& surface)
{
    const Ruler ru(surface);
    return {ru.dir, ru.line, ru.dot};
}

namespace {

Ruler rulerOf(const TrendPlotMetrics& m)
{
    Ruler ru(false);
    ru.dir = m.dir;
    ru.line = m.line;
    ru.dot = m.dot;
    return ru;
}

} // namespace

TrendPlotLayout layoutTrendPlot(const TrendPlotInput& input, const SurfaceRect& area,
                                const TrendPlotMetrics& metrics)
{
    const Ruler ru = rulerOf(metrics);
    TrendPlotLayout layout;
    const int32_t width = std::abs(area.right - area.left);
    const int32_t labelWidth = std::min(ru.line * 4, width / 4);
    layout.plot = {area.left + labelWidth, ru.below(area.top, ru.line * 2),
                   area.right - ru.line / 2, ru.below(area.bottom, -ru.line * 3 / 2)};
    const SurfaceRect& p = layout.plot;

    std::vector<HistoryValue> values;
    for (const HistoryValue& v : input.values)
        if (std::isfinite(v.value))
            values.push_back(v);
    std::stable_sort(values.begin(), values.end(),
                     [](const HistoryValue& a, const HistoryValue& b) { return a.time < b.time; });
    if (values.empty())
        return layout;
    const HistorySummary summary = summariseHistory(values, input.options);

    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const HistoryValue& v : values) {
        lo = std::min(lo, v.value);
        hi = std::max(hi, v.value);
    }
    const Baseline& base = summary.current;
    if (base.sessions > 0) {
        layout.hasBaseline = true;
        layout.baseline = base.mean;
        layout.hasBand = base.hasBand;
        layout.swc = base.swc;
        lo = std::min(lo, base.mean - base.swc);
        hi = std::max(hi, base.mean + base.swc);
    }
    // A little room above and below, so that no point sits on the frame.
    const double pad = (hi - lo) * 0.04;
    const RoundAxis axis = roundAxis(lo - pad, hi + pad);
    layout.valueMin = axis.min;
    layout.valueMax = axis.max;
    int64_t first = values.front().time, last = values.back().time;
    if (last == first) {
        first -= 86400;
        last += 86400;
    }
    const int64_t margin = std::max<int64_t>((last - first) / 25, 1);
    layout.timeMin = first - margin;
    layout.timeMax = last + margin;

    auto xOf = [&](int64_t t) {
        return p.left +
               static_cast<int32_t>(std::lround(
                   static_cast<double>(t - layout.timeMin) /
                   static_cast<double>(layout.timeMax - layout.timeMin) * (p.right - p.left)));
    };
    auto yOf = [&](double v) {
        return p.bottom + static_cast<int32_t>(std::lround((v - axis.min) / (axis.max - axis.min) *
                                                           (p.top - p.bottom)));
    };
    if (layout.hasBaseline) {
        layout.baselineY = yOf(base.mean);
        layout.bandUpperY = yOf(base.mean + base.swc);
        layout.bandLowerY = yOf(base.mean - base.swc);
    }

    const int ticks = static_cast<int>(std::lround((axis.max - axis.min) / axis.step));
    const int decimals = axisDecimals(axis.step);
    for (int i = 0; i <= ticks; ++i) {
        const double v = axis.min + i * axis.step;
        layout.valueTicks.push_back({yOf(v), historyNumber(v, decimals)});
    }
    // Dates: as many as fit, at least the first and the last, no day twice.
    const int64_t days = std::max<int64_t>(1, (last - first) / 86400);
    const int dateTicks = static_cast<int>(std::clamp<int64_t>(
        std::abs(p.right - p.left) / (ru.line * 6), 1, std::min<int64_t>(5, days)));
    std::string previousDate;
    for (int i = 0; i <= dateTicks; ++i) {
        const int64_t t = first + (last - first) * i / dateTicks;
        std::string date = historyDate(t);
        if (date == previousDate)
            continue;
        previousDate = date;
        layout.dateTicks.push_back({xOf(t), std::move(date)});
    }

    for (const SessionSummary& s : summary.sessions) {
        TrendPlotPoint point;
        point.trialId = s.bestTrialId;
        point.x = xOf(s.time);
        point.y = yOf(s.best);
        point.filled = true;
        layout.sessionLine.push_back(point);
    }
    for (const HistoryValue& v : values) {
        TrendPlotPoint point;
        point.trialId = v.trialId;
        point.x = xOf(v.time);
        point.y = yOf(v.value);
        point.hollow = !v.usable();
        point.filled = std::find(summary.bestTrialIds.begin(), summary.bestTrialIds.end(),
                                 v.trialId) != summary.bestTrialIds.end();
        layout.points.push_back(point);
    }
    return layout;
}

TrendPlotLayout drawTrendPlot(DrawSurface& surface, const TrendPlotInput& input,
                              const SurfaceRect& area)
{
    SurfaceStateSaver saver(surface);
    const Ruler ru(surface);
    surface.setBackgroundMode(BackgroundMode::Transparent);
    surface.setTextColor(kBlack);

    TrendPlotLayout layout = layoutTrendPlot(input, area, trendPlotMetrics(surface));
    const SurfaceRect& p = layout.plot;

    surface.drawUtf8Text(input.title, ru.box(area.left, area.top, area.right, ru.line),
                         TextAlign::Center);
    // The unit on the title's line, clear of the top value label.
    surface.drawUtf8Text(input.unit, ru.box(area.left, area.top, p.left, ru.line), TextAlign::Left);

    if (layout.points.empty()) {
        surface.selectPen(kBlack);
        surface.moveTo(p.left, p.top);
        surface.lineTo(p.left, p.bottom);
        surface.lineTo(p.right, p.bottom);
        surface.drawUtf8Text("no values", p, TextAlign::Center);
        return layout;
    }

    // The band first, so that grid, line and points lie on it.
    if (layout.hasBaseline && layout.hasBand && layout.swc > 0.0) {
        surface.selectPen(kBand);
        surface.selectBrush(kBand);
        surface.rectangle({p.left + 1, layout.bandUpperY, p.right, layout.bandLowerY});
    }
    for (const TrendPlotTick& tick : layout.valueTicks) {
        const int32_t y = tick.at;
        surface.selectPen(kGrid);
        surface.moveTo(p.left, y);
        surface.lineTo(p.right, y);
        surface.drawUtf8Text(
            tick.label,
            {area.left, y - ru.dir * ru.line / 2, p.left - ru.line / 4, y + ru.dir * ru.line / 2},
            TextAlign::Right);
    }
    for (const TrendPlotTick& tick : layout.dateTicks) {
        const int32_t x = tick.at;
        surface.selectPen(kGrid);
        surface.moveTo(x, p.top);
        surface.lineTo(x, p.bottom);
        // Inside the area, so that the last date is not cut at the edge.
        const int32_t shift =
            std::max(0, x + ru.line * 3 - area.right) - std::max(0, area.left - (x - ru.line * 3));
        surface.drawUtf8Text(tick.label,
                             ru.box(x - ru.line * 3 - shift, ru.below(p.bottom, ru.line / 4),
                                    x + ru.line * 3 - shift, ru.line),
                             TextAlign::Center);
    }
    if (layout.hasBaseline) {
        surface.selectPen(kBaseline);
        surface.moveTo(p.left, layout.baselineY);
        surface.lineTo(p.right, layout.baselineY);
    }
    surface.selectPen(kBlack);
    surface.moveTo(p.left, p.top);
    surface.lineTo(p.left, p.bottom);
    surface.lineTo(p.right, p.bottom);

    // The line through the best of each day.
    surface.selectPen(kLine);
    for (size_t i = 0; i < layout.sessionLine.size(); ++i) {
        const TrendPlotPoint& s = layout.sessionLine[i];
        if (i == 0)
            surface.moveTo(s.x, s.y);
        else
            surface.lineTo(s.x, s.y);
    }

    const int32_t d = ru.dot;
    // Hollow points under the others, the best of each day on top.
    for (int pass = 0; pass < 3; ++pass) {
        for (const TrendPlotPoint& pt : layout.points) {
            const int rank = pt.hollow ? 0 : (pt.filled ? 2 : 1);
            if (rank != pass)
                continue;
            surface.selectPen(pt.hollow ? kHollow : kLine);
            surface.selectBrush(pt.hollow ? kWhite : (pt.filled ? kLine : kOther));
            surface.rectangle({pt.x - d, pt.y - d, pt.x + d + 1, pt.y + d + 1});
        }
    }
    if (input.selectedTrialId != 0) {
        for (const TrendPlotPoint& pt : layout.points) {
            if (pt.trialId != input.selectedTrialId)
                continue;
            surface.selectPen(kSelected);
            const int32_t r = d * 2;
            surface.moveTo(pt.x - r, pt.y - r);
            surface.lineTo(pt.x + r, pt.y - r);
            surface.lineTo(pt.x + r, pt.y + r);
            surface.lineTo(pt.x - r, pt.y + r);
            surface.lineTo(pt.x - r, pt.y - r);
        }
    }
    return layout;
}

std::optional<size_t> trendPointAt(const TrendPlotLayout& layout, int32_t x, int32_t y,
                                   int32_t radius)
{
    std::optional<size_t> best;
    int64_t bestDistance = static_cast<int64_t>(radius) * radius;
    for (size_t i = 0; i < layout.points.size(); ++i) {
        const int64_t dx = layout.points[i].x - x, dy = layout.points[i].y - y;
        const int64_t distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::string trendHoverText(const TrendPlotInput& input, int64_t trialId)
{
    for (const HistoryValue& v : input.values) {
        if (v.trialId != trialId)
            continue;
        std::string text = historyDateTime(v.time) + "  " + historyNumber(v.value, input.decimals);
        if (!input.unit.empty())
            text += " " + input.unit;
        if (v.excluded)
            text += " (excluded)";
        else if (v.flagged)
            text += " (flagged)";
        return text;
    }
    return {};
}
