#include "core/render/curve_graph.h"

#include "core/analysis/force_analysis.h"
#include "core/analysis/jump_analysis.h"

#include "core/analysis/kinematics.h"
#include "core/render/graph_axes.h"
#include "core/render/result_texts.h"

#include <algorithm>
#include <array>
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

// Ticks and labels of one value axis; the left axis labels right-aligned left of the frame, the
// right axis left-aligned right of it.
void valueAxis(DrawSurface& s, const SurfaceRect& rect, const Axis& a, double scale, bool leftSide,
               Quantity q)
{
    const bool print = s.isPrinting();
    const int32_t edge = leftSide ? rect.left : rect.right;
    const int32_t out = leftSide ? -1 : 1;
    const int64_t step = tickStep(a.max - a.min, a.step, int64_t{rect.bottom} - rect.top);
    for (int64_t t = a.min; t <= a.max; t += step) {
        const int32_t y = rect.bottom - trunc32(static_cast<double>(t - a.min) * scale);
        s.moveTo(edge, y);
        s.lineTo(edge + out * (print ? 15 : 3), y);
        SurfaceRect box;
        if (leftSide)
            box = print ? SurfaceRect{edge - 120, y + 20, edge - 20, y - 20}
                        : SurfaceRect{edge - 40, y - 10, edge - 5, y + 10};
        else
            box = print ? SurfaceRect{edge + 20, y + 20, edge + 200, y - 20}
                        : SurfaceRect{edge + 5, y - 10, edge + 40, y + 10};
        s.drawText(integerText(t), box, leftSide ? TextAlign::Right : TextAlign::Left);
    }
    const SurfaceRect title =
        print ? SurfaceRect{edge - 200, rect.top + 60, edge + 200, rect.top + 20}
              : SurfaceRect{edge - 30, rect.top - 25, edge + 30, rect.top - 10};
    s.drawText(kAxisLabels[static_cast<size_t>(q)], title, TextAlign::Center);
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
    if (view.showPhases && view.reportKind == ReportKind::CurveGraph)
        in.phases = analysisPhaseMarks(test);
    return in;
}

std::vector<PhaseMark> analysisPhaseMarks(const TestRecord& test)
{
    std::vector<PhaseMark> marks;
    const auto add = [&](int32_t index, const char* label) {
        if (index != kNoIndex)
            marks.push_back({index, label});
    };
    if (test.kind == TestKind::Power) {
        const JumpPhases p = analyzeJump(test).phases;
        add(p.onset, "onset");
        add(p.lowest, "lowest");
        add(p.takeoff, "take-off");
        add(p.landing, "landing");
    } else {
        const ForceEffort e = analyzeForceTest(test).whole;
        add(e.onset, "onset");
        add(e.peak, "peak");
    }
    return marks;
}

void keepLayout(ViewState& view, const CurveGraphLayout& layout)
{
    view.xScale = layout.xScale;
    view.y1Scale = layout.y1Scale;
    view.y2Scale = layout.y2Scale;
    view.forceScale = layout.forceScale;
    view.y2 = layout.y2;
}

CurveGraphLayout drawCurveGraph(DrawSurface& s, const SurfaceRect& rect, const CurveGraphInput& in)
{
    const TestRecord& test = *in.test;
    const AppSettings& settings = *in.settings;
    const bool print = s.isPrinting();
    const bool power = test.kind == TestKind::Power;
    const int32_t left = rect.left;
    const int32_t top = rect.top;
    const int32_t right = rect.right;
    const int32_t bottom = rect.bottom;

    // A visible range below one sample is drawn as one sample wide.
    const int64_t visibleStart = in.visibleStart;
    const int64_t visibleEnd = in.visibleEnd;
    const int64_t span = std::max<int64_t>(visibleEnd - visibleStart, 1);
    const int64_t timeStep = std::max<int64_t>(span / 10, 1);

    const Quantity y1 = validQuantity(in.y1);
    const Quantity y2 = power ? validQuantity(in.y2) : y1;
    const Axis a1 = drawnAxis(settings.axes[y1]);
    const Axis a2 = drawnAxis(settings.axes[y2]);
    const Axis aF = drawnAxis(settings.axes[Quantity::F]);

    CurveGraphLayout layout;
    layout.y2 = y2;
    const double height = bottom - top;
    layout.xScale = static_cast<double>(right - left) / static_cast<double>(span);
    layout.y1Scale = height / a1.range();
    layout.y2Scale = height / a2.range();
    layout.forceScale = height / aF.range();

    // Texts not given a colour (time labels, "TIME (ms)", results) keep the entry text colour.
    const SurfaceStateSaver saver(s);
    s.selectPen(kBlack);

    // Frame without a top edge.
    s.moveTo(left, top);
    s.lineTo(left, bottom);
    s.lineTo(right, bottom);
    s.lineTo(right, top);

    zeroLine(s, rect, a1, layout.y1Scale);
    if (power) {
        s.selectPen(kRed);
        zeroLine(s, rect, a2, layout.y2Scale);
        s.selectPen(kBlue);
    }

    const auto xOf = [&](int64_t index) {
        return left + trunc32(static_cast<double>(index - visibleStart) * layout.xScale);
    };

    for (int64_t t = visibleStart; t <= visibleEnd; t += timeStep) {
        const int32_t x = xOf(t);
        s.moveTo(x, bottom);
        s.lineTo(x, print ? bottom - 20 : bottom + 3);
        const SurfaceRect box = print ? SurfaceRect{x - 200, bottom - 20, x + 200, bottom - 60}
                                      : SurfaceRect{x - 20, bottom + 10, x + 20, bottom + 25};
        s.drawText(integerText(t), box, TextAlign::Center);
    }

    if (test.resultsValid) {
        const auto rows = resultRowTexts(test.results, test.kind);
        for (int32_t k = 0; k < kResultRows; ++k) {
            const SurfaceRect box =
                print ? SurfaceRect{left, bottom - 150 - 40 * k, right, bottom - 190 - 40 * k}
                      : SurfaceRect{right + 50, top + 30 * k, right + 250, top + 30 * (k + 1)};
            s.drawText(rows[static_cast<size_t>(k)], box, TextAlign::Left);
        }
    }

    s.drawText("TIME (ms)",
               print ? SurfaceRect{left, bottom - 80, right, bottom - 120}
                     : SurfaceRect{left, bottom + 25, right, bottom + 40},
               TextAlign::Center);

    s.setTextColor(kBlue);
    s.selectPen(kBlue);
    valueAxis(s, rect, a1, layout.y1Scale, true, y1);
    if (power) {
        s.selectPen(kRed);
        s.setTextColor(kRed);
    }
    valueAxis(s, rect, a2, layout.y2Scale, false, y2);

    // Curves. Each pen's segments are consecutive, so the surface can draw them as one polyline;
    // the red curve still lies over the blue one, as when both are drawn sample by sample.
    const bool running =
        in.reportKind == ReportKind::ForceRunning || in.reportKind == ReportKind::PowerRunning;
    // The last index never leaves the tables: n = 61000 is the spare cell.
    const int64_t last = std::min<int64_t>(running ? test.sampleCount : visibleEnd, kMaxSamples);
    const int64_t first = std::max<int64_t>(visibleStart, 0);

    const auto curve = [&](Quantity q, const Axis& axis, double scale, Rgb pen) {
        s.selectPen(pen);
        // Locals, so the loop does not reload them after every call.
        const Axis a = axis;
        const double xScale = layout.xScale;
        const int64_t start = visibleStart;
        const int32_t x0 = left;
        const int32_t y0 = bottom;
        const auto pointAt = [&](int64_t i, int32_t& x, int32_t& y) {
            const double v = clampTo(QuantityAt(test, static_cast<int32_t>(i), q), a);
            x = x0 + trunc32(static_cast<double>(i - start) * xScale);
            y = y0 - trunc32((v - static_cast<double>(a.min)) * scale);
        };
        int32_t x = 0;
        int32_t y = 0;
        pointAt(first, x, y);
        s.moveTo(x, y);
        for (int64_t i = first + 1; i <= last; ++i) {
            pointAt(i, x, y);
            s.lineTo(x, y);
        }
    };
    curve(y1, a1, layout.y1Scale, kBlue);
    curve(y2, a2, layout.y2Scale, kRed);

    if (test.resultsValid && settings.forceGradientGraphics == GradientGraphics::On) {
        // The steepest-rise line on the F scale: segments above the axis are left out, those
        // below it run one unit under the axis minimum.
        s.selectPen(kBlack);
        const double slope = test.results.gradientSlope;
        const double intercept = test.results.gradientIntercept;
        const double maxF = static_cast<double>(aF.max);
        const double minF = static_cast<double>(aF.min);
        const double scale = layout.forceScale;
        const double xScale = layout.xScale;
        const int64_t start = visibleStart;
        const int32_t x0 = left;
        const int32_t y0 = bottom;
        const auto xAt = [=](int64_t i) {
            return x0 + trunc32(static_cast<double>(i - start) * xScale);
        };
        const auto yAt = [=](double v) { return y0 - trunc32((v - minF) * scale); };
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
    if (!in.phases.empty()) {
        constexpr Rgb kPhaseGreen{0, 140, 0};
        s.selectPen(kPhaseGreen);
        s.setTextColor(kPhaseGreen);
        const int32_t labelTop = print ? top + 60 : top - 14;
        const int32_t labelBottom = print ? top + 20 : top - 2;
        const int32_t halfWidth = print ? 150 : 30;
        for (const PhaseMark& mark : in.phases) {
            if (mark.index < visibleStart || mark.index > visibleEnd)
                continue;
            const int32_t x = xOf(mark.index);
            s.moveTo(x, top);
            s.lineTo(x, bottom);
            s.drawText(mark.label, {x - halfWidth, labelTop, x + halfWidth, labelBottom},
                       TextAlign::Center);
        }
    }

    s.selectPen(kBlack);
    for (int32_t cursor : {in.cursorLeft, in.cursorRight}) {
        const int32_t x = xOf(cursor);
        s.moveTo(x, top);
        s.lineTo(x, bottom);
    }
    return layout;
}
