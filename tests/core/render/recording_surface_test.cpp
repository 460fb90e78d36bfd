/*
 * Checks a surface that records drawing calls so that tests can read them back. The tests change
 * pens, brushes and colours, draw, and then look operations up by kind or by text. A recorded
 * operation carries the state it was drawn with. A scoped saver is checked by changing state
 * inside a block and reading it after the block ends.
 */
#include "core/render/recording_surface.h"

#include <gtest/gtest.h>

TEST(RecordingSurface, KeepsPrimitivesWithTheStateTheyWereDrawnWith)
{
    RecordingSurface s;
    // Selecting a pen returns the one it replaces, black on a fresh surface.
    EXPECT_EQ(s.selectPen(kBlue), kBlack);
    s.moveTo(1, 2);
    s.lineTo(3, 4);
    s.lineTo(5, 6);
    s.selectBrush(kRed);
    s.rectangle({10, 20, 30, 40});
    s.setTextColor(kGreen);
    s.drawText("12", {0, 0, 50, 10}, TextAlign::Right, TextLayout::SingleLine);

    // Two lines, one rectangle and one text make four: moveTo and the state changes record
    // nothing.
    ASSERT_EQ(s.ops().size(), 4u);
    const auto lines = s.opsOf(DrawOp::Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rect, (SurfaceRect{1, 2, 3, 4}));
    // The second line starts at 3, 4 because lineTo moves the current point to its end.
    EXPECT_EQ(lines[1].rect, (SurfaceRect{3, 4, 5, 6}));
    EXPECT_EQ(lines[1].pen, kBlue);
    const auto rects = s.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].brush, kRed);
    const DrawOp* text = s.findText("12");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textColor, kGreen);
    EXPECT_EQ(text->align, TextAlign::Right);
    EXPECT_FALSE(s.isPrinting());
    EXPECT_TRUE(RecordingSurface(true).isPrinting());
}

TEST(RecordingSurface, StateSaverPutsEverythingBack)
{
    RecordingSurface s;
    s.selectPen(kRed);
    s.setBackgroundMode(BackgroundMode::Transparent);
    {
        SurfaceStateSaver saver(s);
        s.selectPen(kBlue);
        s.selectBrush(kGreen);
        s.setTextColor(kRed);
        s.setBackgroundColor(kBlack);
        s.setBackgroundMode(BackgroundMode::Opaque);
    }
    EXPECT_EQ(s.pen(), kRed);
    // The brush and the two colours below were not set before the block, so they return to their
    // defaults.
    EXPECT_EQ(s.brush(), kWhite);
    EXPECT_EQ(s.textColor(), kBlack);
    EXPECT_EQ(s.backgroundColor(), kWhite);
    EXPECT_EQ(s.backgroundMode(), BackgroundMode::Transparent);
    EXPECT_TRUE(s.ops().empty());
}
