// The online display's drawing between repaints, on a recording surface.

#include "core/render/online_drawing.h"
#include "core/render/recording_surface.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <cmath>

namespace {

struct Online
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    AppSettings settings;
    ViewState view;
    SharedInt count;

    Online()
    {
        // A 2 s test on the F axis 0 … 4000: 0.31 px per sample, 0.05 px per N.
        view.reportKind = ReportKind::ForceRunning;
        view.xScale = 620.0 / 2000.0;
        view.y1Scale = 200.0 / 4000.0;
        view.barScale = 200.0 / 4000.0;
        test->calibration.gain = 2.0f;
    }
    int32_t curve(RecordingSurface& s, int32_t drawn)
    {
        return drawOnlineCurve(s, {test.get(), &settings, &view, &count, drawn});
    }
};

} // namespace

TEST(OnlineCurve, DrawsFromTheLastDrawnSampleToTheRunsCountAndClampsToTheAxis)
{
    Online o;
    for (int32_t i = 0; i < 10; ++i)
        o.test->samples[static_cast<size_t>(i)] = 100 * i; // 0, 200, … 1800 N
    o.test->samples[10] = 2500;                            // 5000 N, above the axis
    o.count = 5;
    RecordingSurface s;
    EXPECT_EQ(o.curve(s, 0), 5);
    auto lines = s.opsOf(DrawOp::Kind::Line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rect, (SurfaceRect{60, 350, 60, 340}));
    EXPECT_EQ(lines[3].rect, (SurfaceRect{60, 320, 61, 310}));
    EXPECT_EQ(lines[0].pen, kBlue);
    EXPECT_EQ(s.pen(), kBlack); // put back

    // The next tick goes on from the last drawn sample; 5000 N lies on the top edge.
    o.count = 11;
    s.clear();
    EXPECT_EQ(o.curve(s, 5), 11);
    lines = s.opsOf(DrawOp::Kind::Line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].rect.left, 61);
    EXPECT_EQ(lines[0].rect.top, 310);
    EXPECT_EQ(lines[5].rect.bottom, 150);

    // Nothing new, nothing drawn.
    s.clear();
    EXPECT_EQ(o.curve(s, 11), 11);
    EXPECT_TRUE(s.opsOf(DrawOp::Kind::Line).empty());
}

TEST(OnlineCurve, LabelsThePeaksOfAForceTestOnlyWhenAskedTo)
{
    const struct
    {
        ReportKind kind;
        int32_t displayPeakValues;
        bool labels;
    } cases[] = {
        {ReportKind::ForceRunning, 1, true},
        {ReportKind::ForceRunning, 0, false}, // "Without display values"
        {ReportKind::PowerRunning, 1, false}, // a power test never shows them
    };
    for (const auto& c : cases) {
        Online o;
        o.view.reportKind = c.kind;
        o.settings.displayPeakValues = c.displayPeakValues;
        o.test->samples[1000] = 617; // 1234 N
        o.test->samples[1500] = 5;
        o.test->peakIndex[0] = 1000;
        o.test->peakIndex[1] = 1500; // the peak in progress: no label yet
        o.test->peakCount = 1;
        o.count = 1600;
        RecordingSurface s;
        o.curve(s, 1599);
        const std::vector<std::string> texts = s.texts();
        if (!c.labels) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts, std::vector<std::string>{"1234.0"});
        const DrawOp* label = s.findText("1234.0");
        EXPECT_EQ(label->rect, (SurfaceRect{350, 135, 390, 150}));
        EXPECT_EQ(label->align, TextAlign::Center);
        EXPECT_EQ(label->textColor, kPeakLabelGreen);
        // Readable on the white view: a contrast of at least 4.5 to 1.
        const auto luminance = [](Rgb c) {
            const auto channel = [](uint8_t v) {
                const double x = v / 255.0;
                return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        };
        EXPECT_GE((luminance(kWhite) + 0.05) / (luminance(label->textColor) + 0.05), 4.5);
        EXPECT_EQ(label->backgroundColor, kWhite);
        EXPECT_EQ(label->backgroundMode, BackgroundMode::Opaque);
        EXPECT_EQ(s.textColor(), kBlack);
    }
}

TEST(OnlineCurve, ScalesNotYetSetDrawOnTheCorner)
{
    Online o;
    o.view.xScale = 0.0;
    o.view.y1Scale =
        std::numeric_limits<double>::infinity(); // no drawing of the background has set them
    o.test->samples[1] = 50;
    o.count = 2;
    RecordingSurface s;
    EXPECT_EQ(o.curve(s, 0), 2);
    ASSERT_EQ(s.opsOf(DrawOp::Kind::Line).size(), 1u);
}

TEST(LiveBar, ShowsTheRunningPeakAndTheLiveForceOfTheRepetitionInProgress)
{
    Online o;
    o.view.xScale = 620.0 / 4.0; // 3 repetitions: 4 slots
    o.view.shownRepetitions = 1;
    o.test->repetitions.peak[1] = 2000;
    o.test->samples[99] = 400; // 800 N with the current gain 2
    RecordingSurface s;
    drawLiveBar(s, {o.test.get(), &o.settings, &o.view, 100, 2.0f});
    const auto rects = s.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(rects.size(), 3u);
    // x = 60 + trunc(2 × 155) = 370
    EXPECT_EQ(rects[0].rect, (SurfaceRect{370, 150, 380, 310}));
    EXPECT_EQ(rects[0].brush, kWhite);
    EXPECT_EQ(rects[0].pen, kWhite);
    EXPECT_EQ(rects[1].rect, (SurfaceRect{360, 250, 370, 350}));
    EXPECT_EQ(rects[1].brush, kRed);
    EXPECT_EQ(rects[1].pen, kBlack);
    EXPECT_EQ(rects[2].rect, (SurfaceRect{370, 310, 380, 350}));
    EXPECT_EQ(s.brush(), kWhite);
}

TEST(LiveBar, DrawsNothingBeforeTheFirstSampleOrPastTheTable)
{
    Online o;
    RecordingSurface s;
    drawLiveBar(s, {o.test.get(), &o.settings, &o.view, 0, 1.0f}); // waiting for the start
    o.view.shownRepetitions = kMaxRepetitions;
    drawLiveBar(s, {o.test.get(), &o.settings, &o.view, 500, 1.0f});
    EXPECT_TRUE(s.ops().empty());
}
