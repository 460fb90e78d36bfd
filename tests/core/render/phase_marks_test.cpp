// The analysis' phases on the curve graph: marked once the analysis was shown, never before.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/simulated_jumps.h"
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
    view.phases = analysisPhaseMarks(test);
    const CurveGraphInput in = curveGraphInput(view, test, settings);
    ASSERT_EQ(in.phases.size(), 4u);
    const JumpPhases phases = analyzeJump(test).phases;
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
