// The analysis' phases on the curve graph: marked once the analysis was shown, never before.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/simulated_jumps.h"
#include "core/analysis/test_analysis.h"
#include "core/render/curve_graph.h"
#include "core/render/recording_surface.h"

#include <gtest/gtest.h>

TEST(PhaseMarks, TheCurveGraphMarksTheJumpsPhasesOnceTheAnalysisWasShown)
{
    const SimulatedTest sim = simulateJump(JumpTrial{});
    ASSERT_TRUE(sim.recorded);
    const TestRecord& test = *sim.test;
    const AppSettings settings;
    ViewState view;
    view.reportKind = ReportKind::CurveGraph;
    view.visibleEnd = test.sampleCount;
    view.cursorRight = test.sampleCount;

    EXPECT_TRUE(curveGraphInput(view, test, settings).phases.empty());
    view.phases = analyzeTest(test, defaultReportTestType(test), AnalysisOptions{}).phases;
    const CurveGraphInput in = curveGraphInput(view, test, settings);
    ASSERT_EQ(in.phases.size(), 4u);
    const JumpPhases phases = analyzeJump(test, AnalysisOptions{}).phases;
    EXPECT_EQ(in.phases[2].index, phases.takeoff);

    RecordingSurface surface;
    const CurveGraphLayout layout = drawCurveGraph(surface, kGraphRect, in);
    for (const char* label : {"onset", "lowest", "take-off", "landing"})
        EXPECT_NE(surface.findText(label), nullptr) << label;
    // The take-off line runs through the graph at its sample.
    const int32_t x = kGraphRect.left + static_cast<int32_t>(phases.takeoff * layout.xScale);
    bool found = false;
    for (const DrawOp& op : surface.opsOf(DrawOp::Kind::Line))
        found = found || (op.rect == SurfaceRect{x, kGraphRect.top, x, kGraphRect.bottom} &&
                          op.pen == Rgb{0, 140, 0});
    EXPECT_TRUE(found);
}

namespace {

bool intersects(const SurfaceRect& a, const SurfaceRect& b)
{
    const auto [aTop, aBottom] = std::minmax(a.top, a.bottom);
    const auto [bTop, bBottom] = std::minmax(b.top, b.bottom);
    return a.left < b.right && b.left < a.right && aTop < bBottom && bTop < aBottom;
}

} // namespace

// Phases close together ("lowest" and "take-off" of a quick jump, an onset at the start of the
// view): their names never overlap each other nor any other text, on screen or on the page.
TEST(PhaseMarks, NamesNeverOverlapText)
{
    const SimulatedTest sim = simulateJump(JumpTrial{});
    ASSERT_TRUE(sim.recorded);
    const TestRecord& test = *sim.test;
    const AppSettings settings;
    ViewState view;
    view.reportKind = ReportKind::CurveGraph;
    view.visibleEnd = test.sampleCount;
    view.cursorRight = test.sampleCount;
    const JumpPhases p = analyzeJump(test, AnalysisOptions{}).phases;
    // Two marks a few samples apart, and one on the first sample, under the axis title.
    view.phases = {{0, "onset"},
                   {p.lowest, "lowest"},
                   {p.lowest + 5, "take-off"},
                   {p.takeoff, "take-off"},
                   {p.landing, "landing"}};
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "page" : "screen");
        RecordingSurface surface(printing);
        const SurfaceRect rect = printing ? SurfaceRect{120, -700, 1700, -1250} : kGraphRect;
        (void)drawCurveGraph(surface, rect, curveGraphInput(view, test, settings));
        const std::vector<DrawOp> texts = surface.opsOf(DrawOp::Kind::Text);
        size_t labels = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string& label = texts[i].text;
            if (label != "onset" && label != "lowest" && label != "take-off" && label != "landing")
                continue;
            ++labels;
            for (size_t j = 0; j < texts.size(); ++j) {
                if (j != i && !texts[j].text.empty()) {
                    EXPECT_FALSE(intersects(texts[i].rect, texts[j].rect))
                        << label << " overlaps " << texts[j].text;
                }
            }
        }
        EXPECT_EQ(labels, 5u);
    }
}
