/*
 * Checks the curve graph by drawing it on a RecordingSurface and searching the logged lines and
 * texts by colour, position and order. A test fills the shared record, adjusts the view or the
 * axes, and calls input() to turn both into the drawing's input; the drawing returns a layout with
 * the scales it used. Most expected positions follow from the screen rectangle, which spans x 60
 * to 680 and y 150 to 350, so 620 px of time and 200 px of value. The last test covers how those
 * scales reach the view, and that a print does not disturb them.
 */
#include "graph_fixture.h"

#include "core/analysis/kinematics.h"
#include "core/render/curve_graph.h"
#include "core/render/view_drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CurveGraph : public ::testing::Test
{
  protected:
    // Sets the visible range in the shared view and puts the cursors on its two ends. Quantities
    // chosen in r.view before the call are kept, so tests set y1 and y2 first. A test that wants
    // other cursors or another report kind changes the returned input, not the view.
    CurveGraphInput input(int32_t visibleStart, int32_t visibleEnd)
    {
        r.view.visibleStart = visibleStart;
        r.view.visibleEnd = visibleEnd;
        r.view.cursorLeft = visibleStart;
        r.view.cursorRight = visibleEnd;
        r.view.reportKind = ReportKind::CurveGraph;
        return curveGraphInput(r.view, *r.test, r.settings);
    }

    GraphRecords r;
    RecordingSurface screen;
};

// Labels carry no tag of their kind, so these three filters tell them apart by place alone. Time
// labels fill the band from y 360 to 375 on the screen.
bool timeLabel(const DrawOp& op)
{
    return op.rect.top == kGraphRect.bottom + 10 && op.rect.bottom == kGraphRect.bottom + 25;
}

// Left labels share their right edge, x 55, whatever their text.
bool leftAxisLabel(const DrawOp& op)
{
    return op.rect.right == kGraphRect.left - 5;
}

// Right labels share their left edge, x 685.
bool rightAxisLabel(const DrawOp& op)
{
    return op.rect.left == kGraphRect.right + 5;
}

// The step is the span divided by ten in whole numbers: 25 / 10 gives 2, so the last label is 24,
// and 5 / 10 gives 0, which has to be raised to 1 or the tick loop would not advance.
TEST_F(CurveGraph, TimeTicksStepATenthOfTheSpanAndNeverZero)
{
    struct Case
    {
        int32_t span;
        int32_t step;
    };
    for (const Case c : {Case{25, 2}, Case{5, 1}, Case{5000, 500}}) {
        SCOPED_TRACE(c.span);
        r.fill(TestKind::Force, c.span, [](int32_t) { return 100; });
        screen.clear();
        const CurveGraphLayout layout = drawCurveGraph(screen, kGraphRect, input(0, c.span));
        EXPECT_EQ(textsWhere(screen, timeLabel), numbers(0, c.span, c.step));
        EXPECT_DOUBLE_EQ(layout.xScale, 620.0 / c.span);
        // Each label sits under its tick, 3 pixels long below the time axis.
        const DrawOp* second = screen.findText(std::to_string(c.step));
        ASSERT_NE(second, nullptr);
        // The offset is cut to a whole pixel before the left edge is added. For span 25 and step 2
        // it is 2 * 24.8 = 49.6, so the tick stands at 60 + 49 = 109.
        const int32_t x = 60 + static_cast<int32_t>(c.step * (620.0 / c.span));
        EXPECT_EQ(second->rect, (SurfaceRect{x - 20, 360, x + 20, 375}));
        bool tick = false;
        for (const DrawOp& op : screen.opsOf(DrawOp::Kind::Line))
            tick = tick || op.rect == SurfaceRect{x, 350, x, 353};
        EXPECT_TRUE(tick);
    }
}

// A step of zero or less is replaced by a tenth of the range, at least 1, and an empty or reversed
// range by one unit from the minimum. A step too fine for the height is widened: 2000000000 units
// on 200 px allow 10000000 per tick.
TEST_F(CurveGraph, AxesThatCannotBeDrawnAsSetStillDrawWithoutEndlessTicks)
{
    struct Case
    {
        AxisRange axis;
        std::vector<std::string> labels;
        double scale;
    };
    const Case cases[] = {
        {{0, 4000, 0}, numbers(0, 4000, 400), 200.0 / 4000}, // step from the range
        {{0, 5, 0}, numbers(0, 5, 1), 200.0 / 5},            // range below 10: step 1
        {{0, 100, -20}, numbers(0, 100, 10), 200.0 / 100},
        {{300, 300, 10}, {"300"}, 200.0}, // max = min: one unit
        {{500, 100, 50}, {"500"}, 200.0}, // max < min: one unit from min
        {{0, 2000000000, 1},
         numbers(0, 2000000000, 10000000),
         200.0 / 2000000000}}; // a tick per pixel at most
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis.min);
        // The values climb to 4000, beyond most of the axes above, so the edge checks below also
        // exercise the clamping of the curve.
        r.fill(TestKind::Force, 100, [](int32_t i) { return i * 40; });
        r.settings.axes.set(Quantity::F, c.axis);
        screen.clear();
        const CurveGraphLayout layout = drawCurveGraph(screen, kGraphRect, input(0, 100));
        EXPECT_EQ(textsWhere(screen, leftAxisLabel), c.labels);
        EXPECT_DOUBLE_EQ(layout.y1Scale, c.scale);
        for (const DrawOp& op : linesOf(screen, kRed)) {
            EXPECT_GE(op.rect.bottom, kGraphRect.top);
            EXPECT_LE(op.rect.bottom, kGraphRect.bottom);
        }
    }
}

// A span of zero or less would make the scale infinite or negative, so it counts as one sample and
// all 620 px go to it. Only the scale is widened: the labels still run from start to end, which
// gives one label for 40 to 40 and none for 50 to 40.
TEST_F(CurveGraph, VisibleSpanBelowOneIsOneSampleWide)
{
    r.fill(TestKind::Force, 100, [](int32_t) { return 1000; });
    const CurveGraphLayout same = drawCurveGraph(screen, kGraphRect, input(40, 40));
    EXPECT_DOUBLE_EQ(same.xScale, 620.0);
    EXPECT_EQ(textsWhere(screen, timeLabel), std::vector<std::string>{"40"});
    screen.clear();
    const CurveGraphLayout reversed = drawCurveGraph(screen, kGraphRect, input(50, 40));
    EXPECT_DOUBLE_EQ(reversed.xScale, 620.0);
    EXPECT_TRUE(textsWhere(screen, timeLabel).empty());
}

// An axis gets a zero line across the graph when zero lies inside its range. Both axes here are
// symmetric, so both lines fall halfway down, at y = 150 + 100 = 250, and only the pen tells them
// apart.
TEST_F(CurveGraph, ZeroLinesOnlyForAxesThatSpanZero)
{
    // Power test: v on -3 … 3 (black zero line), h on -50 … 50 (red zero line).
    r.fill(TestKind::Power, 1000, [](int32_t) { return 700; });
    r.view.y1 = Quantity::v;
    r.view.y2 = Quantity::h;
    drawCurveGraph(screen, kGraphRect, input(0, 1000));
    const SurfaceRect zero{60, 250, 680, 250};
    const auto has = [&](Rgb pen) {
        for (const DrawOp& op : linesOf(screen, pen))
            if (op.rect == zero)
                return true;
        return false;
    };
    EXPECT_TRUE(has(kBlack));
    EXPECT_TRUE(has(kRed));

    // F on 0 … 4000 and a on 0 … 10: no horizontal line but the frame's bottom edge.
    r.view.y1 = Quantity::F;
    r.view.y2 = Quantity::a;
    screen.clear();
    drawCurveGraph(screen, kGraphRect, input(0, 1000));
    for (Rgb pen : {kBlack, kRed})
        for (const DrawOp& op : linesOf(screen, pen)) {
            // A zero line would run the full width from 60 to 680. The frame's bottom edge has the
            // same ends, so y 350 is exempt.
            EXPECT_FALSE(op.rect.left == 60 && op.rect.right == 680 && op.rect.top != 350);
        }
}

// Values are clamped to the axis before they are turned into pixels, so a curve out of range runs
// along the edge instead of leaving the graph.
TEST_F(CurveGraph, ValuesOutsideTheAxisLieOnTheEdges)
{
    // 5000 N above a 0 … 4000 axis, -300 N below it.
    r.fill(TestKind::Force, 10, [](int32_t i) { return i < 5 ? 5000 : -300; });
    drawCurveGraph(screen, kGraphRect, input(0, 10));
    const auto curve = curveLines(screen, kRed);
    ASSERT_EQ(curve.size(), 10u);
    EXPECT_EQ(curve[0].rect.top, 150);
    EXPECT_EQ(curve[0].rect.bottom, 150);
    EXPECT_EQ(curve[9].rect.bottom, 350);
    // Segment 4 joins sample 4, clamped to the top, with sample 5, clamped to the bottom. At 62 px
    // per sample it runs from 60 + 248 to 60 + 310.
    EXPECT_EQ(curve[4].rect, (SurfaceRect{60 + 248, 150, 60 + 310, 350}));
}

// A force test has no second quantity: P is set as Y2 on purpose, and the layout must still report
// F with the scale of Y1.
TEST_F(CurveGraph, ForceTestShowsFOnBothBlueAxesAndTheRedCurveOverTheBlue)
{
    r.fill(TestKind::Force, 200, [](int32_t i) { return 10 * i; });
    r.view.y2 = Quantity::P;
    const CurveGraphLayout layout = drawCurveGraph(screen, kGraphRect, input(0, 200));
    EXPECT_EQ(layout.y2, Quantity::F);
    EXPECT_EQ(layout.y2Scale, layout.y1Scale);

    const DrawOp* leftTitle = nullptr;
    const DrawOp* rightTitle = nullptr;
    // The title pointers below point into this copy, so it has to stay alive until they have been
    // checked.
    const auto texts = screen.opsOf(DrawOp::Kind::Text);
    for (const DrawOp& op : texts) {
        // Both titles read the same, so the left edge decides: each is 60 px wide and centred on
        // its axis, at x 60 or x 680.
        if (op.text == "F (N)" && op.rect.left == 30)
            leftTitle = &op;
        if (op.text == "F (N)" && op.rect.left == 650)
            rightTitle = &op;
    }
    ASSERT_TRUE(leftTitle && rightTitle);
    EXPECT_EQ(leftTitle->rect, (SurfaceRect{30, 125, 90, 140}));
    EXPECT_EQ(rightTitle->textColor, kBlue);
    for (const DrawOp& op : screen.opsOf(DrawOp::Kind::Text))
        if (rightAxisLabel(op)) {
            EXPECT_EQ(op.textColor, kBlue) << op.text;
        }
    // Right axis ticks are blue too.
    bool blueRightTick = false;
    for (const DrawOp& op : linesOf(screen, kBlue))
        blueRightTick = blueRightTick || op.rect == SurfaceRect{680, 350, 683, 350};
    EXPECT_TRUE(blueRightTick);

    // The red curve repeats every blue segment and is drawn after it.
    const auto blue = curveLines(screen, kBlue);
    const auto red = curveLines(screen, kRed);
    ASSERT_EQ(red.size(), 200u);
    ASSERT_EQ(blue.size(), red.size());
    for (size_t k = 0; k < red.size(); ++k)
        EXPECT_EQ(blue[k].rect, red[k].rect);
    // Order matters because the two curves cover the same pixels and the later one stays visible.
    // All blue lines count here, ticks included. Index 0 means that no red line was found yet, and
    // if none were found the final comparison would fail.
    const auto& ops = screen.ops();
    size_t lastBlue = 0;
    size_t firstRed = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind == DrawOp::Kind::Line && ops[i].pen == kBlue)
            lastBlue = i;
        if (ops[i].kind == DrawOp::Kind::Line && ops[i].pen == kRed && firstRed == 0)
            firstRed = i;
    }
    EXPECT_LT(lastBlue, firstRed);
}

// In a power test the right axis belongs to Y2: it takes the range and step of h and the red of
// that curve, where a force test repeats F in blue.
TEST_F(CurveGraph, PowerTestRightAxisIsRedWithItsOwnQuantity)
{
    r.fill(TestKind::Power, 100, [](int32_t) { return 700; });
    r.view.y1 = Quantity::F;
    r.view.y2 = Quantity::h;
    drawCurveGraph(screen, kGraphRect, input(0, 100));
    EXPECT_EQ(textsWhere(screen, rightAxisLabel), numbers(-50, 50, 10));
    for (const DrawOp& op : screen.opsOf(DrawOp::Kind::Text))
        if (rightAxisLabel(op) || op.text == "h (cm)") {
            EXPECT_EQ(op.textColor, kRed);
        }
    // Power test time ticks are blue.
    bool blueTimeTick = false;
    for (const DrawOp& op : linesOf(screen, kBlue))
        blueTimeTick = blueTimeTick || op.rect == SurfaceRect{60, 350, 60, 353};
    EXPECT_TRUE(blueTimeTick);
}

// Prepares a record with valid results and a steepest-rise line that crosses the whole F axis. At
// i = 20 the line is at 0 N, y 350; at i = 120 it is at 100 N, y 150. The slope, intercept and
// maximum are set by hand, so the tests do not depend on the analysis.
class SteepestRise : public CurveGraph
{
  protected:
    void SetUp() override
    {
        // F axis 0 … 100 (2 px per N); the line F = i - 20 leaves the axis at both ends.
        r.fill(TestKind::Force, 200, [](int32_t) { return 50; });
        r.settings.axes.set(Quantity::F, {0, 100, 10});
        r.test->resultsValid = true;
        r.test->results.gradientSlope = 1.0f;
        r.test->results.gradientIntercept = -20.0f;
        r.test->results.forceMax = 1234.5f;
    }
};

TEST_F(SteepestRise, SegmentsAboveTheAxisAreLeftOutAndBelowItRunUnderTheMinimum)
{
    drawCurveGraph(screen, kGraphRect, input(0, 200));
    // i = 1 … 120 have cL ≤ 100; i = 121 … 200 lie above and are left out.
    auto segments = curveLines(screen, kBlack);
    // The cursors are drawn last and in the same black, so they are the final two entries: 122
    // lines become 120.
    segments.resize(segments.size() - 2); // the cursors
    ASSERT_EQ(segments.size(), 120u);
    // Below the axis (cL = -19 … -1 → minF - 1): one unit, 2 px, under the bottom.
    EXPECT_EQ(segments[0].rect.top, 350); // pL starts clamped to the axis
    EXPECT_EQ(segments[0].rect.bottom, 352);
    EXPECT_EQ(segments[18].rect.bottom, 352);
    EXPECT_EQ(segments[19].rect.bottom, 350);  // i = 20: F = 0
    EXPECT_EQ(segments[119].rect.bottom, 150); // i = 120: F = 100
    // Result texts start at x 730, right of the graph. Row 0 is blank in a force test, so the
    // maximum is row 1.
    EXPECT_EQ(textsWhere(screen, [](const DrawOp& op) { return op.rect.left == 730; })[1],
              "F_max: 1234.5 (N)");
}

// The switch governs only the drawn line. The six result rows depend on valid results and stay,
// each 30 px high from y 150 down, which puts row 1 at 180 to 210.
TEST_F(SteepestRise, OffHidesTheLineButNotTheResults)
{
    r.settings.forceGradientGraphics = GradientGraphics::Off;
    drawCurveGraph(screen, kGraphRect, input(0, 200));
    // After the texts only the two cursors are black.
    EXPECT_EQ(curveLines(screen, kBlack).size(), 2u);
    const auto rows = textsWhere(screen, [](const DrawOp& op) { return op.rect.left == 730; });
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1], "F_max: 1234.5 (N)");
    const DrawOp* row = screen.findText("F_max: 1234.5 (N)");
    EXPECT_EQ(row->rect, (SurfaceRect{730, 180, 930, 210}));
    EXPECT_EQ(row->align, TextAlign::Left);
}

// On paper the distances are larger and their vertical signs flip, because down means a smaller y.
// The same formula, bottom minus top over the range, then gives a negative scale: (-1300 + 300) /
// 4000 = -0.25.
TEST_F(CurveGraph, PrintModeUsesThePrintOffsets)
{
    RecordingSurface paper(true);
    // A printed rectangle: y grows upwards, so top is the larger value.
    const SurfaceRect rect{200, -300, 1800, -1300};
    r.fill(TestKind::Power, 1000, [](int32_t) { return 700; });
    r.test->resultsValid = true;
    r.view.y1 = Quantity::F;
    r.view.y2 = Quantity::h;
    const CurveGraphLayout layout = drawCurveGraph(paper, rect, input(0, 1000));
    EXPECT_DOUBLE_EQ(layout.y1Scale, -1000.0 / 4000);

    const auto lines = paper.opsOf(DrawOp::Kind::Line);
    const auto hasLine = [&](SurfaceRect want) {
        for (const DrawOp& op : lines)
            if (op.rect == want)
                return true;
        return false;
    };
    EXPECT_TRUE(hasLine({200, -1300, 200, -1320}));   // time tick 20 units down
    EXPECT_TRUE(hasLine({200, -1300, 185, -1300}));   // Y1 tick 15 units out
    EXPECT_TRUE(hasLine({1800, -1300, 1815, -1300})); // Y2 tick 15 units out
    EXPECT_EQ(paper.findText("0")->rect, (SurfaceRect{0, -1320, 400, -1360}));
    EXPECT_EQ(paper.findText("TIME (ms)")->rect, (SurfaceRect{200, -1380, 1800, -1420}));
    EXPECT_EQ(paper.findText("4000")->rect, (SurfaceRect{80, -280, 180, -320}));
    EXPECT_EQ(paper.findText("F (N)")->rect, (SurfaceRect{0, -240, 400, -280}));
    EXPECT_EQ(paper.findText("50")->rect, (SurfaceRect{1820, -280, 2000, -320}));
    // Six result rows of 40 units under the graph.
    const auto rows = textsWhere(paper, [](const DrawOp& op) {
        // The time title has the same left and right edges but starts at -1380, so the bound on
        // top keeps it out.
        return op.rect.left == 200 && op.rect.right == 1800 && op.rect.top <= -1450;
    });
    ASSERT_EQ(rows.size(), 6u);
    const DrawOp* sixth = paper.findText(rows[5]);
    // Rows start at -1450 and step down by 40, so the sixth begins at -1450 - 5 * 40 = -1650.
    EXPECT_EQ(sixth->rect, (SurfaceRect{200, -1650, 1800, -1690}));
}

// While a test runs, the time axis covers the planned span but the curve stops at the last
// recorded sample. With 1000 of 5000 samples it ends 1000 * 0.124 = 124 px into the graph, and the
// labels still reach 5000.
TEST_F(CurveGraph, RunningTestCurveEndsAtTheSamplesRecorded)
{
    r.fill(TestKind::Power, 1000, [](int32_t) { return 700; });
    CurveGraphInput in = input(0, 5000);
    in.reportKind = ReportKind::PowerRunning;
    drawCurveGraph(screen, kGraphRect, in);
    const auto red = curveLines(screen, kRed);
    ASSERT_EQ(red.size(), 1000u);
    EXPECT_EQ(red.back().rect.right, 60 + static_cast<int32_t>(1000 * (620.0 / 5000)));
    EXPECT_EQ(textsWhere(screen, timeLabel).back(), "5000");
}

// A full record gives kMaxSamples segments, which need one point more than that; the spare cell at
// the end of the tables supplies it. A visible end further out must not be followed, or the
// drawing would read past the tables.
TEST_F(CurveGraph, FullRecordDrawsEverySampleAndNothingBeyondTheTables)
{
    r.fill(TestKind::Power, kMaxSamples, [](int32_t i) { return i % 1000; });
    drawCurveGraph(screen, kGraphRect, input(0, kMaxSamples));
    EXPECT_EQ(curveLines(screen, kRed).size(), static_cast<size_t>(kMaxSamples));
    // A visible end past the record (a damaged state) stops at the spare cell.
    screen.clear();
    CurveGraphInput in = input(0, kMaxSamples + 500);
    drawCurveGraph(screen, kGraphRect, in);
    EXPECT_EQ(curveLines(screen, kRed).size(), static_cast<size_t>(kMaxSamples));
}

TEST_F(CurveGraph, CursorsAndTheSurfaceStateAsFound)
{
    r.fill(TestKind::Force, 1000, [](int32_t) { return 700; });
    CurveGraphInput in = input(0, 1000);
    in.cursorLeft = 250;
    in.cursorRight = 750;
    screen.selectPen(kGreen);
    screen.setTextColor(kGreen);
    drawCurveGraph(screen, kGraphRect, in);
    // XL and XR are the last black lines, in that order. At 0.62 px per sample, 250 falls on 60 +
    // 155 = 215 and 750 on 60 + 465 = 525.
    const auto black = linesOf(screen, kBlack);
    ASSERT_GE(black.size(), 2u);
    EXPECT_EQ(black[black.size() - 2].rect, (SurfaceRect{215, 150, 215, 350}));
    EXPECT_EQ(black.back().rect, (SurfaceRect{525, 150, 525, 350}));
    EXPECT_EQ(screen.pen(), kGreen);
    EXPECT_EQ(screen.textColor(), kGreen);
    // Texts without a colour of their own keep the entry colour.
    EXPECT_EQ(screen.findText("TIME (ms)")->textColor, kGreen);
}

// The quantity selects an entry in a table, so a number outside it has to be replaced before use.
// For Y2 the layout names the replacement; for Y1 it shows in the scale, 200 px over the 4000 N of
// the F axis.
TEST_F(CurveGraph, QuantityOutsideTheTableDrawsAsForce)
{
    r.fill(TestKind::Power, 100, [](int32_t) { return 700; });
    r.view.y1 = static_cast<Quantity>(9);
    r.view.y2 = static_cast<Quantity>(-1);
    const CurveGraphLayout layout = drawCurveGraph(screen, kGraphRect, input(0, 100));
    EXPECT_EQ(layout.y2, Quantity::F);
    EXPECT_DOUBLE_EQ(layout.y1Scale, 200.0 / 4000);
}

// Drawing only returns its layout; keepLayout is what stores the scales in the view. A print
// therefore must not be passed to it: the screen's 620 / 3000 would become 1600 / 3000, and mouse
// positions would be read with the paper's scale.
TEST(ViewDrawing, APrintBetweenTwoScreenDrawsLeavesTheScreenScales)
{
    GraphRecords r;
    r.fill(TestKind::Power, 3000, [](int32_t) { return 700; });
    r.view.reportKind = ReportKind::CurveGraph;
    r.view.visibleEnd = 3000;
    r.view.cursorRight = 3000;
    SubjectInfo subject;
    // Holds pointers, so the record, the view and the subject must outlive both screen drawings.
    // The second drawing also sees the view as the first one left it.
    const ViewContents contents{&r.view, r.test.get(), &r.settings, &subject};

    RecordingSurface screen;
    keepLayout(r.view, drawView(screen, contents));
    const ViewState afterScreen = r.view;
    EXPECT_DOUBLE_EQ(afterScreen.xScale, 620.0 / 3000);

    RecordingSurface paper(true);
    const CurveGraphLayout printed = drawCurveGraph(paper, {200, -300, 1800, -1300},
                                                    curveGraphInput(r.view, *r.test, r.settings));
    EXPECT_NE(printed.xScale, afterScreen.xScale);
    EXPECT_EQ(r.view.xScale, afterScreen.xScale);
    EXPECT_EQ(r.view.y1Scale, afterScreen.y1Scale);

    RecordingSurface again;
    keepLayout(r.view, drawView(again, contents));
    EXPECT_EQ(again.ops().size(), screen.ops().size());
    EXPECT_EQ(r.view.xScale, afterScreen.xScale);
}

} // namespace
