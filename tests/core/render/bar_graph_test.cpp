#include "graph_fixture.h"

#include "core/render/bar_graph.h"
#include "core/render/bar_selection.h"

#include <gtest/gtest.h>

namespace {

class BarGraph : public ::testing::Test
{
  protected:
    void repetitions(int32_t count, int32_t peak = 2000, int32_t mean = 1000)
    {
        r.test->kind = TestKind::Force;
        r.test->dataPresent = true;
        r.test->repetitions.count = count;
        for (int32_t j = 0; j < count; ++j) {
            r.test->repetitions.peak[static_cast<size_t>(j)] = peak + j;
            r.test->repetitions.mean[static_cast<size_t>(j)] = mean + j;
        }
    }

    BarGraphLayout draw(DrawSurface& s, const SurfaceRect& rect = kGraphRect)
    {
        const BarGraphLayout layout =
            drawBarGraph(s, rect, barGraphInput(r.view, *r.test, r.settings));
        keepLayout(r.view, layout);
        return layout;
    }

    GraphRecords r;
    RecordingSurface screen;
};

bool repetitionLabel(const DrawOp& op)
{
    return op.rect.top == 353 && op.rect.bottom == 368;
}

TEST_F(BarGraph, RepetitionLabelsEverySecondFromFifteenOn)
{
    struct Case
    {
        int32_t count;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{10, numbers(1, 10, 1)}, Case{14, numbers(1, 14, 1)},
                          Case{15, numbers(1, 15, 2)}, Case{25, numbers(1, 25, 2)}}) {
        SCOPED_TRACE(c.count);
        repetitions(c.count);
        screen.clear();
        const BarGraphLayout layout = draw(screen);
        EXPECT_EQ(textsWhere(screen, repetitionLabel), c.labels);
        EXPECT_DOUBLE_EQ(layout.xScale, 620.0 / (c.count + 1));
        EXPECT_EQ(layout.barCount, c.count);
    }
    EXPECT_EQ(screen.findText("REP (no)")->rect, (SurfaceRect{60, 368, 680, 383}));
}

TEST_F(BarGraph, BarsRiseFromTheBaseOfTheAxis)
{
    struct Case
    {
        AxisRange axis;
        int32_t base; // y of the bars' base line
    };
    const Case cases[] = {{{0, 4000, 400}, 350},      // from the bottom edge
                          {{-1000, 4000, 500}, 310},  // from the zero line
                          {{500, 4000, 500}, 350},    // base = min: bottom edge
                          {{-4000, -500, 500}, 150}}; // base = max: top edge
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis.min);
        r.settings.axes.set(Quantity::F, c.axis);
        repetitions(3);
        screen.clear();
        draw(screen);
        const auto bars = screen.opsOf(DrawOp::Kind::Rectangle);
        ASSERT_EQ(bars.size(), 6u);
        for (const DrawOp& bar : bars)
            EXPECT_EQ(bar.rect.bottom, c.base);
    }
}

TEST_F(BarGraph, SelectedPairIsRedWithItsStoredForcesAsText)
{
    repetitions(4, 4500, 1500); // peaks above the 0 … 4000 axis
    r.view.selectedRepetition = 2;
    draw(screen);
    const auto bars = screen.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(bars.size(), 8u);
    const int32_t x = 60 + static_cast<int32_t>(3 * 124.0);
    EXPECT_EQ(bars[4].rect, (SurfaceRect{x - 10, 150, x, 350}));      // peak clamped to the top
    EXPECT_EQ(bars[5].rect, (SurfaceRect{x, 350 - 75, x + 10, 350})); // mean 1502
    EXPECT_EQ(bars[4].brush, kRed);
    EXPECT_EQ(bars[5].brush, kRed);
    EXPECT_EQ(bars[0].brush, kBlue);
    EXPECT_EQ(bars[0].pen, kBlack);
    const DrawOp* peak = screen.findText("Force max: 4502");
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->rect, (SurfaceRect{100, 70, 640, 85}));
    EXPECT_EQ(peak->textColor, kBlue);
    EXPECT_EQ(screen.findText("Force avrage: 1502")->rect, (SurfaceRect{100, 85, 640, 110}));
    EXPECT_EQ(r.view.barRects[2], (SurfaceRect{x - 10, 150, x + 10, 350}));
    // Force axis on both sides, labels right-aligned.
    EXPECT_EQ(textsWhere(screen, [](const DrawOp& op) { return op.rect.left == 685; }),
              numbers(0, 4000, 400));
    EXPECT_EQ(screen.brush(), kWhite);
    EXPECT_EQ(screen.pen(), kBlack);
}

TEST_F(BarGraph, PrintedBarsAreThirtyUnitsWideAndTextsAtThePagePositions)
{
    repetitions(2);
    RecordingSurface paper(true);
    const SurfaceRect rect{200, -600, 1800, -1400};
    draw(paper, rect);
    const auto bars = paper.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].rect.right - bars[0].rect.left, 30);
    EXPECT_EQ(bars[1].rect.right - bars[1].rect.left, 30);
    EXPECT_EQ(bars[0].rect.bottom, -1400);
    EXPECT_EQ(paper.findText("Force max: 2000")->rect, (SurfaceRect{100, -350, 1700, -400}));
    EXPECT_EQ(paper.findText("Force avrage: 1000")->rect, (SurfaceRect{100, -400, 1700, -450}));
    EXPECT_EQ(paper.findText("REP (no)")->rect, (SurfaceRect{200, -1480, 1800, -1520}));
    // Hit rectangles stay 10 units either side of the slot line.
    EXPECT_EQ(r.view.barRects[0].right - r.view.barRects[0].left, 20);
}

TEST_F(BarGraph, RunningTestHasASlotPerRequestedRepetitionAndOnlyTheShownBars)
{
    repetitions(3);
    r.settings.forceTestLimit = 20;
    r.view.reportKind = ReportKind::ForceRunning;
    r.view.shownRepetitions = 2;
    const BarGraphLayout layout = draw(screen);
    EXPECT_DOUBLE_EQ(layout.xScale, 620.0 / 21);
    EXPECT_EQ(screen.opsOf(DrawOp::Kind::Rectangle).size(), 4u);
    EXPECT_EQ(textsWhere(screen, repetitionLabel), numbers(1, 19, 2));
}

TEST_F(BarGraph, StepBelowOneAndEmptyAxisStillDraw)
{
    // A running test asking for a huge number of repetitions still labels at most one slot
    // per pixel.
    repetitions(1);
    r.settings.forceTestLimit = 2000000000;
    r.view.reportKind = ReportKind::ForceRunning;
    draw(screen);
    EXPECT_LE(textsWhere(screen, repetitionLabel).size(), 621u);
    r.view.reportKind = ReportKind::BarGraph;
    screen.clear();

    repetitions(2);
    r.settings.axes.set(Quantity::F, {0, 4000, 0});
    draw(screen);
    EXPECT_EQ(textsWhere(screen, [](const DrawOp& op) { return op.rect.left == 685; }),
              numbers(0, 4000, 400));
    r.settings.axes.set(Quantity::F, {100, 100, -1});
    screen.clear();
    const BarGraphLayout layout = draw(screen);
    EXPECT_DOUBLE_EQ(layout.barScale, 200.0);
}

TEST_F(BarGraph, SelectionByClickAndButtons)
{
    repetitions(3);
    draw(screen);
    const SurfaceRect first = r.view.barRects[0];
    const SurfaceRect second = r.view.barRects[1];
    struct Click
    {
        int32_t x;
        int32_t y;
        int32_t bar;
    };
    const Click clicks[] = {
        {first.left, first.top, 0}, // left and top edges belong to the pair
        {first.right - 1, first.bottom - 1, 0},
        {first.right, first.top + 5, -1},           // right edge excluded
        {first.left, first.bottom, -1},             // bottom edge excluded
        {first.left, first.top - 1, -1},            // above the peak bar
        {(first.right + second.left) / 2, 300, -1}, // between two pairs
        {second.left + 3, second.bottom - 1, 1},
    };
    for (const Click& c : clicks)
        EXPECT_EQ(barAt(r.view, 3, c.x, c.y), c.bar) << c.x << "," << c.y;

    EXPECT_EQ(selectBarAt(r.view, *r.test, second.left, second.top), Repaint::Cursor);
    EXPECT_EQ(r.view.selectedRepetition, 1);
    EXPECT_EQ(selectBarAt(r.view, *r.test, 5, 5), Repaint::None);
    EXPECT_EQ(r.view.selectedRepetition, 1);

    EXPECT_EQ(selectNextBar(r.view, *r.test), Repaint::Cursor);
    EXPECT_EQ(selectNextBar(r.view, *r.test), Repaint::Cursor); // last pair: stays, repaints
    EXPECT_EQ(r.view.selectedRepetition, 2);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(selectPreviousBar(r.view), Repaint::Cursor);
    EXPECT_EQ(r.view.selectedRepetition, 0);

    r.view.selectedRepetition = 2;
    openBarGraph(r.view);
    EXPECT_EQ(r.view.selectedRepetition, 0);
    EXPECT_EQ(r.view.y1, Quantity::F);
}

} // namespace
