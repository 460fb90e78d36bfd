#include "graph_fixture.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"
#include "core/render/curve_view_controls.h"
#include "core/render/curve_graph.h"
#include "core/render/result_texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CurveAnalysis : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A jump-like power record of 3000 samples: standing, a push, then flight.
        r.fill(TestKind::Power, 3000, [](int32_t i) {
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
    r.test->kind = TestKind::Force;
    openCurveGraph(r.view, *r.test, r.settings);
    EXPECT_EQ(r.view.y1, Quantity::F);
}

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

TEST_F(CurveAnalysis, CursorButtonsStopAtTheirLimitsAndAlwaysRepaint)
{
    struct Case
    {
        const char* what;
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
    auto expected = std::make_unique<TestRecord>(*r.test);
    computeKinematics(*expected, 0, 3000, true);
    EXPECT_EQ(expected->series.velocity, r.test->series.velocity);
}

TEST_F(CurveAnalysis, RecalculationsZoomToTheCursors)
{
    r.view.cursorLeft = 800;
    r.view.cursorRight = 1700;
    for (bool correct : {true, false}) {
        auto expected = std::make_unique<TestRecord>(*r.test);
        computeKinematics(*expected, 800, 1700, correct);
        EXPECT_EQ(recalculate(r.view, *r.test, correct), Repaint::Full);
        EXPECT_EQ(r.view.visibleStart, 800);
        EXPECT_EQ(r.view.visibleEnd, 1700);
        EXPECT_EQ(expected->series.velocity, r.test->series.velocity);
    }
}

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
    computeResults(*expected, 600, 1700, 100);
    EXPECT_EQ(showResults(r.view, *r.test, "150"), Repaint::Full);
    EXPECT_TRUE(r.test->resultsValid);
    EXPECT_EQ(r.view.visibleStart, 600);
    EXPECT_EQ(r.view.visibleEnd, 1700);
    EXPECT_EQ(r.test->results.gradientMax, expected->results.gradientMax);
    EXPECT_EQ(r.test->results.powerMax, expected->results.powerMax);

    RecordingSurface screen;
    drawCurveGraph(screen, kGraphRect, curveGraphInput(r.view, *r.test, r.settings));
    const auto rows = resultRowTexts(r.test->results, TestKind::Power);
    for (const std::string& row : rows)
        EXPECT_NE(screen.findText(row), nullptr) << row;
    EXPECT_EQ(rows[0].rfind("h (from impulse): ", 0), 0u);
}

TEST_F(CurveAnalysis, ResultsOnAForceTest)
{
    r.test->kind = TestKind::Force;
    openCurveGraph(r.view, *r.test, r.settings);
    r.view.cursorLeft = 600;
    r.view.cursorRight = 1700;
    EXPECT_EQ(showResults(r.view, *r.test, "abc"), Repaint::Full);
    RecordingSurface screen;
    drawCurveGraph(screen, kGraphRect, curveGraphInput(r.view, *r.test, r.settings));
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
    EXPECT_EQ(clickCursor(r.view, 600, 200, true), Repaint::None);
    // Before any graph was drawn there is no scale to read.
    r.view.xScale = 0.0;
    EXPECT_EQ(clickCursor(r.view, 184, 200, true), Repaint::None);
}

} // namespace
