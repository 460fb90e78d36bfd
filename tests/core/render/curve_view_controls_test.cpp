/*
 * Checks what the curve view's buttons, keys and mouse do to the view state, the record and the
 * settings. Each action changes the state directly and returns how much has to be repainted:
 * everything, the cursors or nothing. The tests call an action, compare the state with worked
 * numbers or with a copy of the record computed separately, and in some cases draw the graph to
 * see the effect. Running through most of them is one ordering: visible start, XL, XR, visible
 * end, with XL and XR at least one sample apart.
 */
#include "graph_fixture.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/render/curve_graph.h"
#include "core/render/curve_view_controls.h"
#include "core/render/result_texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Starts each test with a finished power record, opened in the curve view with the whole record
// visible and the cursors on its ends.
class CurveAnalysis : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A jump-like power record of 3000 samples: standing, a push, then flight.
        r.fill(TestKind::Power, 3000, [](int32_t i) {
            // 667 N is the weight of 68 kg. Around sample 1200 the force first dips to about 410 N
            // near 1094 and then peaks at about 924 N near 1306; from 1600 on it is 0, the flight.
            const double x = (i - 1200) / 150.0;
            return i < 1600 ? static_cast<int32_t>(667.0 * (1.0 + 0.9 * x * std::exp(-x * x))) : 0;
        });
        r.test->bodyMass = 68.0f;
        finishPowerRecording(*r.test);
        openCurveGraph(r.view, *r.test, r.settings);
        r.view.reportKind = ReportKind::CurveGraph;
    }

    GraphRecords r;
};

// Opening resets the range and the cursors and reads the quantities from the settings, where 2
// stands for v. A number that is no quantity, such as 77 for Y2, falls back to h.
TEST_F(CurveAnalysis, OpeningShowsTheWholeRecordWithTheStoredQuantities)
{
    EXPECT_EQ(r.view.visibleStart, 0);
    EXPECT_EQ(r.view.visibleEnd, 3000);
    EXPECT_EQ(r.view.cursorLeft, 0);
    EXPECT_EQ(r.view.cursorRight, 3000);
    EXPECT_EQ(r.view.y1, Quantity::F);
    EXPECT_EQ(r.view.y2, Quantity::h);

    // A force test always shows F; a quantity the configuration file cannot mean falls back.
    r.settings.y1Quantity = 2;
    r.settings.y2Quantity = 77;
    openCurveGraph(r.view, *r.test, r.settings);
    EXPECT_EQ(r.view.y1, Quantity::v);
    EXPECT_EQ(r.view.y2, Quantity::h);
    // Only the kind changes and the stored Y1 is still v, so the F below comes from the force test
    // rule and not from the settings.
    r.test->kind = TestKind::Force;
    openCurveGraph(r.view, *r.test, r.settings);
    EXPECT_EQ(r.view.y1, Quantity::F);
}

// The choice is the position in the list, which is also the number stored: 4 is P and 2 is v. A
// position of -1 has to be caught before it is stored, or the settings would hold a number that is
// no quantity.
TEST_F(CurveAnalysis, QuantityChoicesAreKeptInTheSettings)
{
    EXPECT_EQ(chooseY1(r.view, r.settings, 4), Repaint::Full);
    EXPECT_EQ(chooseY2(r.view, r.settings, 2), Repaint::Full);
    EXPECT_EQ(r.view.y1, Quantity::P);
    EXPECT_EQ(r.view.y2, Quantity::v);
    EXPECT_EQ(r.settings.y1Quantity, 4);
    EXPECT_EQ(r.settings.y2Quantity, 2);
    EXPECT_EQ(chooseY1(r.view, r.settings, -1), Repaint::None); // nothing selected
    EXPECT_EQ(r.settings.y1Quantity, 4);
}

// A button moves its cursor by one sample. XL stays between the visible start and XR - 1, XR
// between XL + 1 and the visible end, so the interval between them cannot become empty. The
// repaint is reported even where the limit held the cursor still.
TEST_F(CurveAnalysis, CursorButtonsStopAtTheirLimitsAndAlwaysRepaint)
{
    struct Case
    {
        const char* what;
        // The buttons share one signature, so a row can name the function it presses.
        Repaint (*press)(ViewState&);
        int32_t xl, xr;         // before
        int32_t wantXl, wantXr; // after
    };
    const Case cases[] = {
        {"XL << at the visible start", moveLeftCursorLeft, 0, 3000, 0, 3000},
        {"XL <<", moveLeftCursorLeft, 10, 3000, 9, 3000},
        {"XL >> next to XR", moveLeftCursorRight, 2999, 3000, 2999, 3000},
        {"XL >>", moveLeftCursorRight, 10, 3000, 11, 3000},
        {"XR << next to XL", moveRightCursorLeft, 2999, 3000, 2999, 3000},
        {"XR <<", moveRightCursorLeft, 10, 3000, 10, 2999},
        {"XR >> at the visible end", moveRightCursorRight, 10, 3000, 10, 3000},
        {"XR >>", moveRightCursorRight, 10, 2000, 10, 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.view.cursorLeft = c.xl;
        r.view.cursorRight = c.xr;
        EXPECT_EQ(c.press(r.view), Repaint::Cursor);
        EXPECT_EQ(r.view.cursorLeft, c.wantXl);
        EXPECT_EQ(r.view.cursorRight, c.wantXr);
    }
}

// Zooming makes the cursor interval the visible range. The cursors then stand on its ends, and
// both outward moves are refused although the record goes on to either side.
TEST_F(CurveAnalysis, ZoomThenTheCursorButtonsStopAtTheZoomedRange)
{
    r.view.cursorLeft = 1000;
    r.view.cursorRight = 1500;
    EXPECT_EQ(zoom(r.view), Repaint::Full);
    EXPECT_EQ(r.view.visibleStart, 1000);
    EXPECT_EQ(r.view.visibleEnd, 1500);
    (void)moveRightCursorRight(r.view);
    (void)moveLeftCursorLeft(r.view);
    EXPECT_EQ(r.view.cursorLeft, 1000);
    EXPECT_EQ(r.view.cursorRight, 1500);
}

// Going back to the whole record widens the visible range, keeps the cursors and computes the
// motion again from 0 to 3000 with correction. The uncorrected recalculation over 1000 to 1500
// comes first so that the record holds other velocities than the ones expected at the end.
TEST_F(CurveAnalysis, WholeGraphKeepsTheCursorsAndRecomputesWithCorrection)
{
    r.view.cursorLeft = 1000;
    r.view.cursorRight = 1500;
    (void)zoom(r.view);
    (void)recalculate(r.view, *r.test, false);
    EXPECT_EQ(wholeGraph(r.view, *r.test), Repaint::Full);
    EXPECT_EQ(r.view.visibleStart, 0);
    EXPECT_EQ(r.view.visibleEnd, 3000);
    EXPECT_EQ(r.view.cursorLeft, 1000);
    EXPECT_EQ(r.view.cursorRight, 1500);
    // Computes on a copy, so the record under test stays as the button left it.
    auto expected = std::make_unique<TestRecord>(*r.test);
    computeKinematics(*expected, 0, 3000, true);
    EXPECT_EQ(expected->series.velocity, r.test->series.velocity);
}

// Both recalculations work on the cursor interval and zoom to it; the flag only decides whether
// the correction is applied.
TEST_F(CurveAnalysis, RecalculationsZoomToTheCursors)
{
    r.view.cursorLeft = 800;
    r.view.cursorRight = 1700;
    for (bool correct : {true, false}) {
        // Copied before the button acts, so both computations start from the same record. In the
        // second pass that is the record the corrected pass left behind.
        auto expected = std::make_unique<TestRecord>(*r.test);
        computeKinematics(*expected, 800, 1700, correct);
        EXPECT_EQ(recalculate(r.view, *r.test, correct), Repaint::Full);
        EXPECT_EQ(r.view.visibleStart, 800);
        EXPECT_EQ(r.view.visibleEnd, 1700);
        EXPECT_EQ(expected->series.velocity, r.test->series.velocity);
    }
}

// Blanks around the number and a plus sign are accepted, and the value is then held between 2 and
// 100. Text that is not entirely a number counts as 2. So does 99999999999, which does not fit 32
// bits: it is treated as unreadable and not cut to 100.
TEST(GInterval, ReadAsTheResultsButtonReadsItsBox)
{
    struct Case
    {
        const char* text;
        int32_t g;
    };
    const Case cases[] = {{"10", 10},   {"150", 100}, {"1", 2},     {"abc", 2},
                          {"-5", 2},    {"", 2},      {" 37 ", 37}, {"+40", 40},
                          {"12abc", 2}, {"100", 100}, {"2", 2},     {"99999999999", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(gIntervalFromText(c.text), c.g) << '"' << c.text << '"';
}

TEST_F(CurveAnalysis, ResultsOnAPowerTest)
{
    r.view.cursorLeft = 600;
    r.view.cursorRight = 1700;
    auto expected = std::make_unique<TestRecord>(*r.test);
    // The box text "150" is limited to 100, so the expected results are computed with 100. The
    // copy is made before the button is pressed.
    computeResults(*expected, 600, 1700, 100);
    EXPECT_EQ(showResults(r.view, *r.test, "150"), Repaint::Full);
    EXPECT_TRUE(r.test->resultsValid);
    EXPECT_EQ(r.view.visibleStart, 600);
    EXPECT_EQ(r.view.visibleEnd, 1700);
    EXPECT_EQ(r.test->results.gradientMax, expected->results.gradientMax);
    EXPECT_EQ(r.test->results.powerMax, expected->results.powerMax);

    RecordingSurface screen;
    drawCurveGraph(screen, kGraphRect, curveGraphInput(r.view, *r.test, r.settings));
    // The rows are built from the stored results and looked up in the drawing, which ties the
    // button, the record and the graph together without fixing the numbers.
    const auto rows = resultRowTexts(r.test->results, TestKind::Power);
    for (const std::string& row : rows)
        EXPECT_NE(screen.findText(row), nullptr) << row;
    // A search that may only match at position 0 tests the beginning of the text, so the measured
    // value after it can vary.
    EXPECT_EQ(rows[0].rfind("h (from impulse): ", 0), 0u);
}

TEST_F(CurveAnalysis, ResultsOnAForceTest)
{
    r.test->kind = TestKind::Force;
    // The view has to be opened again after the kind changes, because opening is what puts F on
    // Y1.
    openCurveGraph(r.view, *r.test, r.settings);
    r.view.cursorLeft = 600;
    r.view.cursorRight = 1700;
    EXPECT_EQ(showResults(r.view, *r.test, "abc"), Repaint::Full);
    RecordingSurface screen;
    drawCurveGraph(screen, kGraphRect, curveGraphInput(r.view, *r.test, r.settings));
    // Six texts start at x 730 in a force test. The first is empty but still drawn, so the named
    // rows begin at index 1.
    const auto rows = textsWhere(screen, [](const DrawOp& op) { return op.rect.left == 730; });
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1].rfind("F_max: ", 0), 0u);
    EXPECT_EQ(rows[2].rfind("t_Fmax: ", 0), 0u);
    EXPECT_EQ(rows[3].rfind("t_(1/2): ", 0), 0u);
    EXPECT_EQ(rows[4].rfind("F_Gradient max: ", 0), 0u);
    EXPECT_EQ(rows[5].rfind("F_Gradient mean: ", 0), 0u);
}

TEST_F(CurveAnalysis, MouseButtonsSetTheCursorsInsideTheGraphOnly)
{
    // Stands in for a drawing: the scale is normally stored after the graph was drawn, and a click
    // cannot be turned into a sample without it.
    r.view.xScale = 620.0 / 3000;
    struct Case
    {
        const char* what;
        int32_t x, y;
        bool left;
        Repaint repaint;
        int32_t xl, xr;
    };
    // From XL 0, XR 3000 each time; index = trunc((x - 60) / xScale).
    const Case cases[] = {
        {"left click sets XL", 184, 200, true, Repaint::Cursor, 600, 3000},
        {"left click on XL", 60, 200, true, Repaint::None, 0, 3000},
        {"right click sets XR", 370, 200, false, Repaint::Cursor, 0, 1500},
        {"top edge belongs to the graph", 184, 150, true, Repaint::Cursor, 600, 3000},
        {"right edge does not", 680, 200, true, Repaint::None, 0, 3000},
        {"bottom edge does not", 184, 350, true, Repaint::None, 0, 3000},
        {"above the graph", 184, 149, true, Repaint::None, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.view.cursorLeft = 0;
        r.view.cursorRight = 3000;
        const Repaint got = clickCursor(r.view, c.x, c.y, c.left);
        EXPECT_EQ(got, c.repaint);
        EXPECT_EQ(r.view.cursorLeft, c.xl);
        EXPECT_EQ(r.view.cursorRight, c.xr);
    }
    // A left click right of XR does nothing.
    r.view.cursorLeft = 0;
    r.view.cursorRight = 1000;
    // x 600 means sample 2612, beyond XR at 1000, so the click is refused and not moved to the
    // nearest allowed sample.
    EXPECT_EQ(clickCursor(r.view, 600, 200, true), Repaint::None);
    // Before any graph was drawn there is no scale to read.
    r.view.xScale = 0.0;
    EXPECT_EQ(clickCursor(r.view, 184, 200, true), Repaint::None);
}

// The ends are whole multiples of a round step, and the step is at least 1 because axes are whole
// numbers. For 123 to 1789 the step is 500, which gives 0 to 2000. A flat line keeps its value as
// the minimum and gets one unit above it, and a value that is not a number gives 0 to 1.
TEST(FittedAxis, RoundStepsThatHoldTheValues)
{
    struct Case
    {
        double lo, hi;
        int32_t min, max, step;
    };
    const Case cases[] = {
        {0.0, 1000.0, 0, 1000, 200},
        {123.0, 1789.0, 0, 2000, 500},
        {-2.6, 2.9, -4, 4, 2},
        {-0.3, 0.4, -1, 1, 1},
        {667.0, 667.0, 667, 668, 1}, // a flat line still gets an axis
        {NAN, 5.0, 0, 1, 1},
        {-3e9, 3e9, -1073741823, 1073741823, 1073741823}, // kept far from overflowing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " ... " << c.hi);
        const AxisRange a = fittedAxis(c.lo, c.hi);
        EXPECT_EQ(a.min, c.min);
        EXPECT_EQ(a.max, c.max);
        EXPECT_EQ(a.step, c.step);
    }
}

// Fitting writes axes into the view for the quantities on show and copies the others from the
// settings. It looks at the visible range, so the cursors and the zoom have to come before it.
TEST_F(CurveAnalysis, FitScalesTheYAxesToTheVisibleDataForTheViewOnly)
{
    // A copy to compare with at the end: fitting must leave the axes in the settings alone.
    const AppSettings before = r.settings;
    struct Case
    {
        const char* what;
        TestKind kind;
        int32_t start, end;
    };
    const Case cases[] = {
        {"power, whole record", TestKind::Power, 0, 3000},
        {"power, the push", TestKind::Power, 1000, 1500},
        {"force, whole record", TestKind::Force, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.test->kind = c.kind;
        openCurveGraph(r.view, *r.test, r.settings);
        r.view.cursorLeft = c.start;
        r.view.cursorRight = c.end;
        (void)zoom(r.view);
        EXPECT_EQ(fitAxes(r.view, *r.test, r.settings), Repaint::Full);
        ASSERT_TRUE(r.view.axesFitted);
        const bool power = c.kind == TestKind::Power;
        for (Quantity q : {Quantity::F, Quantity::a, Quantity::v, Quantity::h, Quantity::P}) {
            const AxisRange a = r.view.fittedAxes[q];
            // A force test draws F on both sides, so its Y2 does not count as shown and keeps the
            // axis from the settings.
            const bool shown = q == r.view.y1 || (power && q == r.view.y2);
            if (!shown) {
                EXPECT_EQ(a.min, before.axes[q].min) << static_cast<int>(q);
                EXPECT_EQ(a.max, before.axes[q].max) << static_cast<int>(q);
                continue;
            }
            // Every visible value on the axis, and the axis no wider than a step beyond them.
            double lo = 1e30;
            double hi = -1e30;
            for (int32_t i = c.start; i <= c.end; ++i) {
                lo = std::min<double>(lo, quantityAt(*r.test, i, q));
                hi = std::max<double>(hi, quantityAt(*r.test, i, q));
            }
            EXPECT_LE(a.min, lo);
            EXPECT_GE(a.max, hi);
            // One step in from either end must already cut into the data; otherwise the axis would
            // carry an empty step.
            EXPECT_GT(a.min + a.step, lo);
            EXPECT_LT(a.max - a.step, hi);
        }
        // The drawing takes the fitted axis; the settings keep Graph setup's.
        const CurveGraphInput in = curveGraphInput(r.view, *r.test, r.settings);
        const AxisRange f = r.view.fittedAxes[r.view.y1];
        EXPECT_DOUBLE_EQ(layoutCurveGraph(kGraphRect, in).y1Scale, 200.0 / (f.max - f.min));
        EXPECT_EQ(r.settings.axes, before.axes);
    }
}

// Fitted axes suit only the data and quantities they were made for, so each of these actions drops
// them. The loop fits again for every case, because the one before has cleared the flag.
TEST_F(CurveAnalysis, GraphSetupsAxesComeBackAfterWholeGraphAnotherQuantityOrOpening)
{
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain pointer and get the records
        // as an argument.
        void (*act)(GraphRecords&);
    };
    const Case cases[] = {
        {"Whole Graph", [](GraphRecords& g) { (void)wholeGraph(g.view, *g.test); }},
        {"Y1", [](GraphRecords& g) { (void)chooseY1(g.view, g.settings, 2); }},
        {"Y2", [](GraphRecords& g) { (void)chooseY2(g.view, g.settings, 4); }},
        {"Curve graph", [](GraphRecords& g) { openCurveGraph(g.view, *g.test, g.settings); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)fitAxes(r.view, *r.test, r.settings);
        c.act(r);
        EXPECT_FALSE(r.view.axesFitted);
        const CurveGraphInput in = curveGraphInput(r.view, *r.test, r.settings);
        // Compares addresses, not values: the drawing must use the axes in the settings themselves
        // and not a copy that happens to be equal.
        EXPECT_EQ(&drawnAxes(in), &r.settings.axes);
    }
}

// Arrow keys move the active cursor by 1 sample, or by 10 with Shift, and a longer move is cut at
// the limit: XL at 195 with XR at 200 goes to 199, not 205. Home and End go as far as the other
// cursor allows, so End puts XL on XR - 1 and Home puts XR on XL + 1.
TEST_F(CurveAnalysis, KeysMoveTheActiveCursorWithinItsLimits)
{
    struct Case
    {
        const char* what;
        bool rightActive;
        CursorKey key;
        bool shift;
        int32_t xl, xr;         // before
        int32_t wantXl, wantXr; // after
    };
    const Case cases[] = {
        {"XL Right", false, CursorKey::Right, false, 100, 200, 101, 200},
        {"XL Shift+Right", false, CursorKey::Right, true, 100, 200, 110, 200},
        {"XL Left", false, CursorKey::Left, false, 100, 200, 99, 200},
        {"XL Shift+Left near the start", false, CursorKey::Left, true, 4, 200, 0, 200},
        {"XL Shift+Right next to XR", false, CursorKey::Right, true, 195, 200, 199, 200},
        {"XL Home", false, CursorKey::Home, false, 100, 200, 0, 200},
        {"XL End stops before XR", false, CursorKey::End, false, 100, 200, 199, 200},
        {"XR Shift+Left", true, CursorKey::Left, true, 100, 200, 100, 190},
        {"XR Right", true, CursorKey::Right, false, 100, 200, 100, 201},
        {"XR Shift+Right at the end", true, CursorKey::Right, true, 100, 2995, 100, 3000},
        {"XR Home stops after XL", true, CursorKey::Home, false, 100, 200, 100, 101},
        {"XR End", true, CursorKey::End, false, 100, 200, 100, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.view.cursorLeft = c.xl;
        r.view.cursorRight = c.xr;
        r.view.rightCursorActive = c.rightActive;
        EXPECT_EQ(cursorKey(r.view, c.key, c.shift), Repaint::Cursor);
        EXPECT_EQ(r.view.cursorLeft, c.wantXl);
        EXPECT_EQ(r.view.cursorRight, c.wantXr);
    }
    // Tab switches; a new opening starts with XL.
    r.view.rightCursorActive = false;
    (void)cursorKey(r.view, CursorKey::Switch, false);
    EXPECT_TRUE(r.view.rightCursorActive);
    (void)cursorKey(r.view, CursorKey::Switch, false);
    EXPECT_FALSE(r.view.rightCursorActive);
    // Set to the right cursor first, so that the reset by opening can be seen.
    r.view.rightCursorActive = true;
    openCurveGraph(r.view, *r.test, r.settings);
    EXPECT_FALSE(r.view.rightCursorActive);
}

// A press within a few pixels of a cursor line, inside the graph, grabs that cursor and makes it
// the active one. Dragging then converts x like a click, but holds the result within the limits
// instead of refusing it.
TEST_F(CurveAnalysis, ADragMovesTheCursorGrabbedNearItsLine)
{
    // XL at x 184, XR at x 370.
    r.view.xScale = 620.0 / 3000;
    r.view.cursorLeft = 600;
    r.view.cursorRight = 1500;
    struct Case
    {
        const char* what;
        int32_t pressX, pressY;
        bool grabbed, right;
        int32_t dragX;
        int32_t wantXl, wantXr;
    };
    // At x 250 the index is 190 / (620 / 3000) = 919. At x 500 it would be 2129, so XL is held at
    // 1499; at x 100 it would be 193, so XR is held at 601. Positions outside the graph lead to
    // the ends of the visible range.
    const Case cases[] = {
        {"XL to x 250", 187, 200, true, false, 250, 919, 1500},
        {"XL stops before XR", 181, 200, true, false, 500, 1499, 1500},
        {"XL left of the graph", 184, 300, true, false, 0, 0, 1500},
        {"XR to x 600", 368, 200, true, true, 600, 600, 2612},
        {"XR right of the graph", 372, 200, true, true, 900, 600, 3000},
        {"XR stops after XL", 370, 200, true, true, 100, 600, 601},
        {"between the lines", 300, 200, false, false, 0, 600, 1500},
        {"above the graph", 184, 140, false, false, 0, 600, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.view.cursorLeft = 600;
        r.view.cursorRight = 1500;
        // Starts with the other cursor active, so the check after the grab fails unless grabbing
        // switches it.
        r.view.rightCursorActive = !c.right;
        ASSERT_EQ(grabCursor(r.view, c.pressX, c.pressY), c.grabbed);
        // Without a grab there is nothing to drag, and the last three columns of the row are not
        // read.
        if (!c.grabbed)
            continue;
        EXPECT_EQ(r.view.rightCursorActive, c.right);
        EXPECT_EQ(dragCursor(r.view, c.dragX), Repaint::Cursor);
        EXPECT_EQ(r.view.cursorLeft, c.wantXl);
        EXPECT_EQ(r.view.cursorRight, c.wantXr);
    }
}

} // namespace
