#include "core/render/curve_graph.h"

#include "core/analysis/kinematics.h"
#include "core/render/graph_axes.h"
#include "core/render/result_texts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace graph_detail;

namespace {

constexpr std::array<const char*, kQuantityCount> kAxisLabels = {"F (N)", "a (m/s2)", "v (m/s)",
                                                                 "h (cm)", "P (W)"};

std::string integerText(int64_t v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
    return buffer;
}

// A box given relative to an anchor point; the page's y axis points up, so its boxes have
// their "top" above their "bottom" in numbers too.
struct Offsets
{
    int32_t left, top, right, bottom;
    SurfaceRect at(int32_t x, int32_t y) const
    {
        return {x + left, y + top, x + right, y + bottom};
    }
};

// Where the screen and the page differ: the page has finer units and y pointing up, and puts the
// results under the graph rather than beside it.
struct CurveGraphStyle
{
    int32_t timeTick;        // end of a time tick, from the bottom edge
    Offsets timeLabel;       // from (tick, bottom)
    Offsets timeTitle;       // from (left, bottom); its right edge from right
    int32_t valueTick;       // length of a value tick, outward
    Offsets leftValueLabel;  // from (left edge, tick)
    Offsets rightValueLabel; // from (right edge, tick)
    Offsets axisTitle;       // from (edge, top)
    bool resultsBelow;       // under the graph (page) or right of it (screen)
    Offsets resultRow;       // row 0: beside, from (right, top); below, from (left, bottom)
    int32_t resultStep;      // from one row to the next
    Offsets phaseLabel;      // from (mark, top): inside the graph, under its top edge
    int32_t phaseLaneStep;   // from one row of phase labels to the next, downwards
};

constexpr CurveGraphStyle kScreenStyle{.timeTick = 3,
                                       .timeLabel = {-20, 10, 20, 25},
                                       .timeTitle = {0, 25, 0, 40},
                                       .valueTick = 3,
                                       .leftValueLabel = {-40, -10, -5, 10},
                                       .rightValueLabel = {5, -10, 40, 10},
                                       .axisTitle = {-30, -25, 30, -10},
                                       .resultsBelow = false,
                                       .resultRow = {50, 0, 250, 30},
                                       .resultStep = 30,
                                       .phaseLabel = {-32, 2, 32, 16},
                                       .phaseLaneStep = 15};
constexpr CurveGraphStyle kPageStyle{.timeTick = -20,
                                     .timeLabel = {-200, -20, 200, -60},
                                     .timeTitle = {0, -80, 0, -120},
                                     .valueTick = 15,
                                     .leftValueLabel = {-120, 20, -20, -20},
                                     .rightValueLabel = {20, 20, 200, -20},
                                     .axisTitle = {-200, 60, 200, 20},
                                     .resultsBelow = true,
                                     .resultRow = {0, -150, 0, -190},
                                     .resultStep = -40,
                                     .phaseLabel = {-150, -15, 150, -55},
                                     .phaseLaneStep = -45};

// Ticks and labels of one value axis; the left axis labels right-aligned left of the frame, the
// right axis left-aligned right of it.
void valueAxis(DrawSurface& s, const SurfaceRect& rect, const CurveGraphStyle& style, const Axis& a,
               double scale, bool leftSide, Quantity q)
{
    const int32_t edge = leftSide ? rect.left : rect.right;
    const int32_t out = leftSide ? -1 : 1;
    const int64_t step = tickStep(a.max - a.min, a.step, int64_t{rect.bottom} - rect.top);
    for (int64_t t = a.min; t <= a.max; t += step) {
        const int32_t y = rect.bottom - trunc32(static_cast<double>(t - a.min) * scale);
        s.moveTo(edge, y);
        s.lineTo(edge + out * style.valueTick, y);
        const Offsets& label = leftSide ? style.leftValueLabel : style.rightValueLabel;
        s.drawText(integerText(t), label.at(edge, y),
                   leftSide ? TextAlign::Right : TextAlign::Left);
    }
    s.drawText(kAxisLabels[static_cast<size_t>(q)], style.axisTitle.at(edge, rect.top),
               TextAlign::Center);
}

// A horizontal line across the graph at the value 0 of an axis that spans it.
void zeroLine(DrawSurface& s, const SurfaceRect& rect, const Axis& a, double scale)
{
    if (a.min < 0 && a.max > 0) {
        const int32_t y0 = rect.bottom + trunc32(static_cast<double>(a.min) * scale);
        s.moveTo(rect.left, y0);
        s.lineTo(rect.right, y0);
    }
}

} // namespace

CurveGraphInput curveGraphInput(const ViewState& view, const TestRecord& test,
                                const AppSettings& settings)
{
    CurveGraphInput in;
    in.test = &test;
    in.settings = &settings;
    in.y1 = view.y1;
    in.y2 = view.y2;
    in.visibleStart = view.visibleStart;
    in.visibleEnd = view.visibleEnd;
    in.cursorLeft = view.cursorLeft;
    in.cursorRight = view.cursorRight;
    in.reportKind = view.reportKind;
    if (view.reportKind == ReportKind::CurveGraph)
        in.phases = view.phases;
    if (view.axesFitted)
        in.axes = &view.fittedAxes;
    return in;
}

void keepLayout(ViewState& view, const CurveGraphLayout& layout)
{
    view.xScale = layout.xScale;
    view.y1Scale = layout.y1Scale;
    view.y2Scale = layout.y2Scale;
    view.forceScale = layout.forceScale;
    view.y2 = layout.y2;
}

CurveGraphLayout layoutCurveGraph(const SurfaceRect& rect, const CurveGraphInput& in)
{
    const bool power = in.test->kind == TestKind::Power;
    // A visible range below one sample is drawn as one sample wide.
    const int64_t span = std::max<int64_t>(int64_t{in.visibleEnd} - in.visibleStart, 1);
    const Quantity y1 = validQuantity(in.y1);
    const Quantity y2 = power ? validQuantity(in.y2) : y1;
    const double height = rect.bottom - rect.top;

    CurveGraphLayout layout;
    layout.y2 = y2;
    layout.xScale = static_cast<double>(rect.right - rect.left) / static_cast<double>(span);
    const AxisTable& axes = drawnAxes(in);
    layout.y1Scale = height / drawnAxis(axes[y1]).range();
    layout.y2Scale = height / drawnAxis(axes[y2]).range();
    layout.forceScale = height / drawnAxis(axes[Quantity::F]).range();
    return layout;
}

namespace {

// What every part of the drawing shares.
// Rows of phase names; more marks than fit would sit on the last row.
constexpr int kMaxPhaseLanes = 6;

struct CurvePainter
{
    DrawSurface& s;
    const SurfaceRect& rect;
    const CurveGraphInput& in;
    const CurveGraphLayout& layout;
    const CurveGraphStyle& style;

    const TestRecord& test() const { return *in.test; }
    bool power() const { return in.test->kind == TestKind::Power; }
    Quantity y1() const { return validQuantity(in.y1); }
    Axis axis(Quantity q) const { return drawnAxis(drawnAxes(in)[q]); }
    int32_t xOf(int64_t index) const
    {
        return rect.left + trunc32(static_cast<double>(index - in.visibleStart) * layout.xScale);
    }

    // Frame without a top edge, and the zero lines of the axes that span 0.
    void frame() const
    {
        s.selectPen(kBlack);
        s.moveTo(rect.left, rect.top);
        s.lineTo(rect.left, rect.bottom);
        s.lineTo(rect.right, rect.bottom);
        s.lineTo(rect.right, rect.top);
        zeroLine(s, rect, axis(y1()), layout.y1Scale);
        if (power()) {
            s.selectPen(kRed);
            zeroLine(s, rect, axis(layout.y2), layout.y2Scale);
            s.selectPen(kBlue);
        }
    }

    void timeAxis() const
    {
        const int64_t start = in.visibleStart;
        const int64_t end = in.visibleEnd;
        const int64_t step = std::max<int64_t>(std::max<int64_t>(end - start, 1) / 10, 1);
        for (int64_t t = start; t <= end; t += step) {
            const int32_t x = xOf(t);
            s.moveTo(x, rect.bottom);
            s.lineTo(x, rect.bottom + style.timeTick);
            s.drawText(integerText(t), style.timeLabel.at(x, rect.bottom), TextAlign::Center);
        }
    }

    void results() const
    {
        if (!test().resultsValid)
            return;
        const auto rows = resultRowTexts(test().results, test().kind);
        for (int32_t k = 0; k < kResultRows; ++k) {
            const Offsets& r = style.resultRow;
            const int32_t dy = style.resultStep * k;
            const SurfaceRect box =
                style.resultsBelow ? SurfaceRect{rect.left + r.left, rect.bottom + r.top + dy,
                                                 rect.right + r.right, rect.bottom + r.bottom + dy}
                                   : r.at(rect.right, rect.top + dy);
            s.drawText(rows[static_cast<size_t>(k)], box, TextAlign::Left);
        }
    }

    void timeTitle() const
    {
        const Offsets& t = style.timeTitle;
        s.drawText(
            "TIME (ms)",
            {rect.left + t.left, rect.bottom + t.top, rect.right + t.right, rect.bottom + t.bottom},
            TextAlign::Center);
    }

    void valueAxes() const
    {
        s.setTextColor(kBlue);
        s.selectPen(kBlue);
        valueAxis(s, rect, style, axis(y1()), layout.y1Scale, true, y1());
        if (power()) {
            s.selectPen(kRed);
            s.setTextColor(kRed);
        }
        valueAxis(s, rect, style, axis(layout.y2), layout.y2Scale, false, layout.y2);
    }

    // The samples drawn: the visible range, or what a running test has recorded. The last index
    // never leaves the tables: n = 61000 is the spare cell.
    int64_t firstSample() const { return std::max<int64_t>(in.visibleStart, 0); }
    int64_t lastSample() const
    {
        const bool running =
            in.reportKind == ReportKind::ForceRunning || in.reportKind == ReportKind::PowerRunning;
        return std::min<int64_t>(running ? test().sampleCount : in.visibleEnd, kMaxSamples);
    }

    // Each pen's segments are consecutive, so the surface can draw them as one polyline; the red
    // curve still lies over the blue one, as when both are drawn sample by sample.
    void curve(Quantity q, double scale, Rgb pen) const
    {
        s.selectPen(pen);
        // Locals, so the loop does not reload them after every call.
        const Axis a = axis(q);
        const double xScale = layout.xScale;
        const int64_t start = in.visibleStart;
        const int32_t x0 = rect.left;
        const int32_t y0 = rect.bottom;
        const TestRecord& t = test();
        const auto pointAt = [&](int64_t i, int32_t& x, int32_t& y) {
            const double v = clampTo(quantityAt(t, static_cast<int32_t>(i), q), a);
            x = x0 + trunc32(static_cast<double>(i - start) * xScale);
            y = y0 - trunc32((v - static_cast<double>(a.min)) * scale);
        };
        const int64_t first = firstSample();
        const int64_t last = lastSample();
        int32_t x = 0;
        int32_t y = 0;
        pointAt(first, x, y);
        s.moveTo(x, y);
        for (int64_t i = first + 1; i <= last; ++i) {
            pointAt(i, x, y);
            s.lineTo(x, y);
        }
    }

    // The steepest-rise line on the F scale: segments above the axis are left out, those below it
    // run one unit under the axis minimum.
    void steepestRise() const
    {
        if (!test().resultsValid || in.settings->forceGradientGraphics != GradientGraphics::On)
            return;
        s.selectPen(kBlack);
        const Axis aF = axis(Quantity::F);
        const double slope = test().results.gradientSlope;
        const double intercept = test().results.gradientIntercept;
        const double maxF = static_cast<double>(aF.max);
        const double minF = static_cast<double>(aF.min);
        const double scale = layout.forceScale;
        const double xScale = layout.xScale;
        const int64_t start = in.visibleStart;
        const int32_t x0 = rect.left;
        const int32_t y0 = rect.bottom;
        const auto xAt = [=](int64_t i) {
            return x0 + trunc32(static_cast<double>(i - start) * xScale);
        };
        const auto yAt = [=](double v) { return y0 - trunc32((v - minF) * scale); };
        const int64_t first = firstSample();
        const int64_t last = lastSample();
        double previous =
            clampTo(static_cast<float>(static_cast<double>(first) * slope + intercept), aF);
        bool drawing = false; // the surface stands at the previous point
        for (int64_t i = first + 1; i <= last; ++i) {
            double current = static_cast<float>(static_cast<double>(i) * slope + intercept);
            if (current > maxF || current != current)
                current = maxF + 1;
            else if (current < minF)
                current = minF - 1;
            if (current <= maxF) {
                if (!drawing)
                    s.moveTo(xAt(i - 1), yAt(previous));
                s.lineTo(xAt(i), yAt(current));
                drawing = true;
            } else {
                drawing = false;
            }
            previous = current;
        }
    }

    // The analysis' phases: a green line through the graph, its name above it.
    void phases() const
    {
        if (in.phases.empty())
            return;
        constexpr Rgb kPhaseGreen{0, 140, 0};
        s.selectPen(kPhaseGreen);
        s.setTextColor(kPhaseGreen);
        // The names go inside the graph, under its top edge, away from the axis titles above
        // it; a name that would touch one already placed goes a row further down.
        std::vector<SurfaceRect> placed;
        const auto overlaps = [](const SurfaceRect& a, const SurfaceRect& b) {
            const auto [aTop, aBottom] = std::minmax(a.top, a.bottom);
            const auto [bTop, bBottom] = std::minmax(b.top, b.bottom);
            return a.left < b.right && b.left < a.right && aTop < bBottom && bTop < aBottom;
        };
        for (const PhaseMark& mark : in.phases) {
            if (mark.index < in.visibleStart || mark.index > in.visibleEnd)
                continue;
            const int32_t x = xOf(mark.index);
            s.moveTo(x, rect.top);
            s.lineTo(x, rect.bottom);
            SurfaceRect box = style.phaseLabel.at(x, rect.top);
            // Within the frame, clear of the value labels beside it.
            const int32_t width = style.phaseLabel.right - style.phaseLabel.left;
            const int32_t centre =
                std::clamp(x, rect.left + width / 2 + 1,
                           std::max(rect.left + width / 2 + 1, rect.right - width / 2 - 1));
            for (int lane = 0; lane < kMaxPhaseLanes; ++lane) {
                box = style.phaseLabel.at(centre, rect.top + lane * style.phaseLaneStep);
                if (std::none_of(placed.begin(), placed.end(),
                                 [&](const SurfaceRect& other) { return overlaps(box, other); }))
                    break;
            }
            placed.push_back(box);
            s.drawText(mark.label, box, TextAlign::Center);
        }
    }

    void cursors() const
    {
        s.selectPen(kBlack);
        for (int32_t cursor : {in.cursorLeft, in.cursorRight}) {
            const int32_t x = xOf(cursor);
            s.moveTo(x, rect.top);
            s.lineTo(x, rect.bottom);
        }
    }
};

} // namespace

CurveGraphLayout drawCurveGraph(DrawSurface& s, const SurfaceRect& rect, const CurveGraphInput& in)
{
    const CurveGraphLayout layout = layoutCurveGraph(rect, in);
    const CurvePainter p{s, rect, in, layout, s.isPrinting() ? kPageStyle : kScreenStyle};
    // Texts not given a colour (time labels, "TIME (ms)", results) keep the entry text colour.
    const SurfaceStateSaver saver(s);
    p.frame();
    p.timeAxis();
    p.results();
    p.timeTitle();
    p.valueAxes();
    p.curve(p.y1(), layout.y1Scale, kBlue);
    p.curve(layout.y2, layout.y2Scale, kRed);
    p.steepestRise();
    p.phases();
    p.cursors();
    return layout;
}
