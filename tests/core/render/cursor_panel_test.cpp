/*
 * Checks the texts, cells and colours of the panel that reports the curves at and between the two
 * cursors. Each test fills a record, then draw() places the cursors and paints the panel on a
 * RecordingSurface, whose logged operations are read back. Filling has to come first, because
 * draw() builds its input from the record as it stands.
 */
#include "graph_fixture.h"

#include "core/render/cursor_panel.h"

#include <gtest/gtest.h>

namespace {

class CursorPanel : public ::testing::Test
{
  protected:
    void draw(int32_t xl, int32_t xr)
    {
        r.view.cursorLeft = xl;
        r.view.cursorRight = xr;
        drawCursorPanel(screen, kPanelRect, curveGraphInput(r.view, *r.test, r.settings));
    }

    GraphRecords r;
    RecordingSurface screen;
};

TEST_F(CursorPanel, WholeRecordOfAForceTest)
{
    // n = 5000: the sums cover 5001 samples of 2 N.
    r.fill(TestKind::Force, 5000, [](int32_t) { return 2; });
    // Green serves as a marker: the panel sets colours of its own, and the last check wants green
    // back.
    screen.setTextColor(kGreen);
    draw(0, 5000);
    EXPECT_EQ(screen.texts(),
              (std::vector<std::string>{"XL: 0", "diff X: 5000", "XR: 5000", "Y1L:    2.00",
                                        "int Y1:   10.00", "avr Y1:    2.00", "Y1R:    2.00"}));
    const auto rects = screen.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, kPanelRect);
    // Columns of 135 px, rows of 26 px.
    EXPECT_EQ(screen.findText("diff X: 5000")->rect, (SurfaceRect{235, 40, 505, 66}));
    EXPECT_EQ(screen.findText("XL: 0")->textColor, kBlack);
    EXPECT_EQ(screen.findText("avr Y1:    2.00")->rect, (SurfaceRect{370, 66, 505, 92}));
    EXPECT_EQ(screen.findText("avr Y1:    2.00")->textColor, kBlue);
    for (const DrawOp& op : screen.opsOf(DrawOp::Kind::Text))
        EXPECT_EQ(op.align, TextAlign::Center);
    EXPECT_EQ(screen.textColor(), kGreen);
}

TEST_F(CursorPanel, PowerTestRowsAndVelocityDecimals)
{
    r.fill(TestKind::Power, 1000, [](int32_t) { return 700; });
    for (int32_t i = 0; i <= 1000; ++i) {
        r.test->series.velocity[static_cast<size_t>(i)] = 0.5f;
        r.test->series.displacement[static_cast<size_t>(i)] = 125.0f; // 12.5 cm
    }
    r.view.y1 = Quantity::v;
    r.view.y2 = Quantity::h;
    // Both ends count, so 100 to 299 is 200 samples of 1 ms: v integrates to 0.5 * 0.2 s = 0.100
    // and h to 12.5 * 0.2 = 2.50.
    draw(100, 299);
    const auto texts = screen.texts();
    // Three cursor texts, then four for Y1 and four for Y2.
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[3], "Y1L:   0.500");
    EXPECT_EQ(texts[4], "int Y1:   0.100");
    EXPECT_EQ(texts[5], "avr Y1:   0.500");
    EXPECT_EQ(texts[7], "Y2L:   12.50");
    EXPECT_EQ(texts[8], "int Y2:    2.50");
    EXPECT_EQ(screen.findText("Y2R:   12.50")->textColor, kRed);
    EXPECT_EQ(screen.findText("Y2R:   12.50")->rect, (SurfaceRect{505, 92, 640, 118}));
}

} // namespace
