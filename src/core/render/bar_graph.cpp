/*
 * Draws the force axes and two bars per repetition, then hands back the geometry needed to click
 * on them. barGraphInput gathers view, test and settings, drawBarGraph turns them into a layout,
 * and keepLayout stores its scales and rectangles in the view, where barAt searches them. One code
 * path serves screen and page: barScale takes its sign from the rect, while ticks and text boxes
 * have separate offsets.
 */
#include "core/render/bar_graph.h"

#include "core/render/graph_axes.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace graph_detail;

namespace {

// fmt must hold exactly one %lld; the parameter widens int32_t forces to the type it reads.
std::string format(const char* fmt, long long value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

} // namespace

// The input keeps pointers to test and settings, so both must outlive it.
BarGraphInput barGraphInput(const ViewState& view, const TestRecord& test,
                            const AppSettings& settings)
{
    BarGraphInput in;
    in.test = &test;
    in.settings = &settings;
    in.selectedRepetition = view.selectedRepetition;
    in.shownRepetitions = view.shownRepetitions;
    in.reportKind = view.reportKind;
    return in;
}

// Needed after each screen drawing, or barAt tests clicks against old rectangles. barCount is not
// kept; barAt takes its count from the caller.
void keepLayout(ViewState& view, const BarGraphLayout& layout)
{
    view.xScale = layout.xScale;
    view.barScale = layout.barScale;
    view.barRects = layout.barRects;
}

BarGraphLayout drawBarGraph(DrawSurface& s, const SurfaceRect& rect, const BarGraphInput& in)
{
    const TestRecord& test = *in.test;
    const AppSettings& settings = *in.settings;
    const bool print = s.isPrinting();
    const bool running = in.reportKind == ReportKind::ForceRunning;
    const int32_t left = rect.left;
    const int32_t top = rect.top;
    const int32_t right = rect.right;
    const int32_t bottom = rect.bottom;

    // Only the tables' 25 pairs exist, whatever a count says.
    const int32_t count = std::clamp<int32_t>(test.repetitions.count, 0, kMaxRepetitions);
    // A running test reserves room for forceTestLimit repetitions from the start, so the bars keep
    // their places as new ones appear.
    const int64_t slots = std::max<int64_t>(running ? settings.forceTestLimit : count, 0);
    const int64_t labelStep = tickStep(slots, slots < 15 ? 1 : 2, int64_t{right} - left);
    // The bars always use the F row of the axis table: the command and every test start set y1
    // to F.
    const Axis a = drawnAxis(settings.axes[Quantity::F]);

    BarGraphLayout layout;
    // The extra slot keeps the pairs' centres off both side edges and the divisor above zero
    // without repetitions. With 5 slots on a width of 600 a slot is 100 units, so the centres run
    // from left + 100 to left + 500.
    layout.xScale = static_cast<double>(right - left) / static_cast<double>(slots + 1);
    layout.barScale = static_cast<double>(bottom - top) / a.range();

    const SurfaceStateSaver saver(s);
    s.selectPen(kBlack);
    s.selectBrush(kWhite);

    s.moveTo(left, top);
    s.lineTo(left, bottom);
    s.lineTo(right, bottom);
    s.lineTo(right, top);
    if (a.min < 0 && a.max > 0) {
        const int32_t y0 = bottom + trunc32(static_cast<double>(a.min) * layout.barScale);
        s.moveTo(left, y0);
        s.lineTo(right, y0);
    }

    const auto xOf = [&](int64_t slot) {
        return left + trunc32(static_cast<double>(slot) * layout.xScale);
    };
    for (int64_t k = 1; k <= slots; k += labelStep) {
        const int32_t x = xOf(k);
        s.moveTo(x, bottom);
        s.lineTo(x, print ? bottom - 20 : bottom + 3);
        s.drawText(format("%lld", k),
                   print ? SurfaceRect{x - 200, bottom - 20, x + 200, bottom - 60}
                         : SurfaceRect{x - 20, bottom + 3, x + 20, bottom + 18},
                   TextAlign::Center);
    }
    s.drawText("REP (no)",
               print ? SurfaceRect{left, bottom - 80, right, bottom - 120}
                     : SurfaceRect{left, bottom + 18, right, bottom + 33},
               TextAlign::Center);

    s.setTextColor(kBlue);
    s.selectPen(kBlue);
    // Works for both y directions because barScale has the sign of bottom - top. For an axis of 0
    // to 3000, a screen rect with top 0 and bottom 300 gives 0.1, so 1000 lands at y 200; a page
    // with bottom -3000 gives -1, so 1000 lands at -2000.
    const auto yOf = [&](double value) {
        return bottom - trunc32((value - static_cast<double>(a.min)) * layout.barScale);
    };
    const int64_t step = tickStep(a.max - a.min, a.step, int64_t{bottom} - top);
    for (int64_t t = a.min; t <= a.max; t += step) {
        const int32_t y = yOf(static_cast<double>(t));
        const std::string label = format("%lld", t);
        s.moveTo(left, y);
        s.lineTo(left - (print ? 15 : 3), y);
        s.drawText(label,
                   print ? SurfaceRect{left - 120, y + 20, left - 20, y - 20}
                         : SurfaceRect{left - 40, y - 10, left - 5, y + 10},
                   TextAlign::Right);
        s.moveTo(right, y);
        s.lineTo(right + (print ? 15 : 3), y);
        s.drawText(label,
                   print ? SurfaceRect{right + 20, y + 20, right + 120, y - 20}
                         : SurfaceRect{right + 5, y - 10, right + 40, y + 10},
                   TextAlign::Right);
    }
    for (int32_t edge : {left, right})
        s.drawText("F (N)",
                   print ? SurfaceRect{edge - 200, top + 60, edge + 200, top + 20}
                         : SurfaceRect{edge - 30, top - 25, edge + 30, top - 10},
                   TextAlign::Center);

    s.selectBrush(kBlue);
    s.selectPen(kBlack);
    const int32_t bars = running ? std::clamp<int32_t>(in.shownRepetitions, 0, count) : count;
    layout.barCount = bars;
    // Bars start at 0 or, when the axis leaves 0 out, at the limit nearest to it: an axis of 500
    // to 3000 gives 500, the bottom edge.
    const double base = a.min > 0   ? static_cast<double>(a.min)
                        : a.max < 0 ? static_cast<double>(a.max)
                                    : 0.0;
    const int32_t w = print ? 30 : 10;
    for (int32_t j = 0; j < bars; ++j) {
        const int32_t peak = test.repetitions.peak[static_cast<size_t>(j)];
        const int32_t mean = test.repetitions.mean[static_cast<size_t>(j)];
        const int32_t x = xOf(j + 1);
        const int32_t yP = yOf(clampTo(peak, a));
        const int32_t yM = yOf(clampTo(mean, a));
        const int32_t yB = yOf(base);
        const bool selected = j == in.selectedRepetition;
        s.selectBrush(selected ? kRed : kBlue);
        s.rectangle({x - w, yP, x, yB});
        s.rectangle({x, yM, x + w, yB});
        if (selected) {
            s.drawText(format("Force max: %lld", peak),
                       print ? SurfaceRect{100, -350, 1700, -400} : SurfaceRect{100, 70, 640, 85},
                       TextAlign::Center);
            s.drawText(format("Force avrage: %lld", mean),
                       print ? SurfaceRect{100, -400, 1700, -450} : SurfaceRect{100, 85, 640, 110},
                       TextAlign::Center);
        }
        // As wide as a pair on screen and as high as the peak bar on both halves, so a click just
        // above a lower mean bar still selects the pair.
        layout.barRects[static_cast<size_t>(j)] = {x - 10, yP, x + 10, yB};
    }
    return layout;
}
