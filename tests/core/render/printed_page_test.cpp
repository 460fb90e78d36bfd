/*
 * Draws printed pages and their parts on a recording surface and compares titles, lines and text
 * boxes with coordinates worked out by hand. A Page owns the records; a test picks the report
 * kind, fills the report table if the page has a list, and then hands input() to printPage. Page
 * coordinates are in 0.1 mm with y falling from 0 at the top, while the subject band and the list
 * header are drawn as on a screen, with y growing downward. Sample i of a page's record is 100 +
 * i, so a printed value tells which samples it came from.
 */
#include "core/render/printed_page.h"

#include "../reports/report_support.h"
#include "core/render/list_header.h"
#include "core/render/recording_surface.h"
#include "core/render/subject_band.h"
#include "core/reports/report_lists.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A4 with 10 mm margins, in 0.1 mm.
constexpr SurfaceRect kA4Printable{0, 0, 1900, -2770};

const NumberStyle point{"."};

struct Page
{
    ViewState view;
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    AppSettings settings;
    SubjectInfo subject;
    ReportTable report;

    // The pointers lead into this Page, so it must outlive the printing, and later changes to its
    // fields are seen through them.
    PrintedPageInput input() const { return {&view, test.get(), &settings, &subject, &report}; }
};

// Fills cells 0 to samples - 1. The count must fit the record's sample table, as nothing here
// limits it. The gain keeps its default, with which the digital report prints the raw numbers
// unscaled.
std::unique_ptr<Page> forcePage(int32_t samples)
{
    auto page = std::make_unique<Page>();
    page->test->kind = TestKind::Force;
    page->test->sampleCount = samples;
    for (int32_t i = 0; i < samples; ++i)
        page->test->samples[static_cast<size_t>(i)] = 100 + i;
    page->test->calibration.offset = 0.0f;
    page->test->startTime = 86400 + 3 * 3600 + 4 * 60 + 5; // 02.01.1970 03:04:05 UTC
    page->subject.name = "Ana Kovac";
    return page;
}

// Keeps only the coordinates, in drawing order. A line's left and top are its start and right and
// bottom its end, so a comparison also fixes the direction in which it is drawn.
std::vector<SurfaceRect> linesOf(const RecordingSurface& s)
{
    std::vector<SurfaceRect> lines;
    for (const DrawOp& op : s.opsOf(DrawOp::Kind::Line))
        lines.push_back(op.rect);
    return lines;
}

// The four sides of a closed outline drawn from its top-left corner.
std::vector<SurfaceRect> box(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
}

// The band runs from 10 to 730, so its middle is 370. Both texts start 10 further in: the name at
// 10 + 10 = 20 and the date at 370 + 10 = 380, where the name's box ends. The rectangle has to
// come first, or it would cover the texts.
TEST(SubjectBand, NameLeftDateRightOfTheMiddle)
{
    useUtc();
    SubjectInfo subject;
    subject.name = "Ana";
    RecordingSurface s;
    drawSubjectBand(s, kSubjectBandRect, subject, 86400 + 3 * 3600 + 4 * 60 + 5);
    ASSERT_EQ(s.ops().size(), 3u);
    EXPECT_EQ(s.ops()[0].kind, DrawOp::Kind::Rectangle);
    EXPECT_EQ(s.ops()[0].rect, (SurfaceRect{10, 5, 730, 30}));
    EXPECT_EQ(s.ops()[0].brush, kWhite);
    EXPECT_EQ(s.ops()[1].text, "Name: Ana");
    EXPECT_EQ(s.ops()[1].rect, (SurfaceRect{20, 9, 380, 28}));
    EXPECT_EQ(s.ops()[2].text, "Date: 02.01.1970  at  03:04:05");
    EXPECT_EQ(s.ops()[2].rect, (SurfaceRect{380, 9, 730, 28}));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(s.ops()[i].align, TextAlign::Left);
        EXPECT_EQ(s.ops()[i].layout, TextLayout::SingleLine);
    }
}

TEST(ListHeader, TwoLinesOnGreyAndTheSurfaceRestored)
{
    RecordingSurface s;
    // Blue differs from the black that the header writes in, so the check at the end can tell a
    // restored colour from one left behind.
    s.setTextColor(kBlue);
    drawHeaderTitle(s, {120, 0, 270, 48}, "Force\n(N)");
    ASSERT_EQ(s.ops().size(), 3u);
    EXPECT_EQ(s.ops()[0].rect, (SurfaceRect{120, 0, 270, 48}));
    EXPECT_EQ(s.ops()[0].brush, kListHeaderColour);
    EXPECT_EQ(s.ops()[0].pen, kBlack);
    EXPECT_EQ(s.ops()[1].text, "Force");
    EXPECT_EQ(s.ops()[1].rect, (SurfaceRect{120, 2, 270, 22}));
    EXPECT_EQ(s.ops()[2].text, "(N)");
    EXPECT_EQ(s.ops()[2].rect, (SurfaceRect{120, 22, 270, 42}));
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(s.ops()[i].align, TextAlign::Center);
        EXPECT_EQ(s.ops()[i].textColor, kBlack);
        EXPECT_EQ(s.ops()[i].backgroundColor, kListHeaderColour);
    }
    EXPECT_EQ(s.brush(), kWhite);
    EXPECT_EQ(s.textColor(), kBlue);
    EXPECT_EQ(s.backgroundColor(), kWhite);
}

// The second line is still written, as an empty text, so a header makes the same number of text
// calls with or without a break.
TEST(ListHeader, TitleWithoutBreakIsAllFirstLine)
{
    RecordingSurface s;
    drawHeaderTitle(s, {0, 0, 100, 48}, "PHASE");
    EXPECT_EQ(s.texts(), (std::vector<std::string>{"PHASE", ""}));
}

TEST(pageTitle, ByReportAndTestKind)
{
    EXPECT_EQ(pageTitle(ReportKind::Summary, TestKind::Power), "Kavro Power - Digital report");
    // The word for the force test is left out but the spaces on both sides of it stay, hence the
    // two spaces before the dash.
    EXPECT_EQ(pageTitle(ReportKind::Digital, TestKind::Force), "Kavro  - Digital report");
    EXPECT_EQ(pageTitle(ReportKind::CurveGraph, TestKind::Power), "Kavro Power - Graph report");
    EXPECT_EQ(pageTitle(ReportKind::BarGraph, TestKind::Force), "Kavro  - Graph report");
    EXPECT_EQ(pageTitle(ReportKind::None, TestKind::Force), "");
    // The analyses' pages name the force test, where the classic pages leave the word out.
    EXPECT_EQ(pageTitle(ReportKind::ForceAnalysis, TestKind::Force),
              "Kavro Force - Analysis report");
    EXPECT_EQ(pageTitle(ReportKind::JumpAnalysis, TestKind::Power),
              "Kavro Power - Analysis report");
}

TEST(printPage, BlankWhileNothingIsShown)
{
    for (ReportKind kind : {ReportKind::None, ReportKind::ForceRunning, ReportKind::PowerRunning}) {
        auto page = forcePage(10);
        page->view.reportKind = kind;
        RecordingSurface s(true);
        EXPECT_TRUE(printPage(s, kA4Printable, page->input()).blank);
        EXPECT_TRUE(s.ops().empty());
    }
}

TEST(printPage, DigitalReportOfAForceTest)
{
    useUtc();
    auto page = forcePage(25);
    page->view.reportKind = ReportKind::Digital;
    fillIntervalReport(page->report, *page->test, 10, false, point);
    RecordingSurface s(true);
    // A pen other than black shows both that the page draws with its own pen and that the caller's
    // is put back.
    s.selectPen(kRed);
    const PrintedPageLayout layout = printPage(s, kA4Printable, page->input());
    EXPECT_FALSE(layout.blank);
    EXPECT_EQ(layout.rowsDrawn, 3);
    EXPECT_EQ(s.pen(), kRed);

    // The four boxes are the title, the subject, the list's header and its body. The body takes 80
    // per row, so 3 rows reach from -540 to -780.
    std::vector<SurfaceRect> expected;
    for (const auto& part : {box(0, 0, 1800, -80), box(0, -100, 1800, -300),
                             box(0, -400, 1900, -540), box(0, -540, 1900, -780)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(linesOf(s), expected);
    for (const DrawOp& op : s.ops())
        EXPECT_EQ(op.pen, kBlack);

    const auto texts = s.opsOf(DrawOp::Kind::Text);
    // Title, name and date, then two column headings, then two cells in each of three rows. Row 2
    // therefore begins at index 3 + 2 + 2 * 2 = 9.
    ASSERT_EQ(texts.size(), 3u + 2u + 3u * 2u);
    EXPECT_EQ(texts[0].text, "Kavro  - Digital report");
    EXPECT_EQ(texts[0].rect, (SurfaceRect{100, 0, 1000, -80}));
    EXPECT_EQ(texts[0].align, TextAlign::Left);
    EXPECT_EQ(texts[1].text, "Name: Ana Kovac");
    EXPECT_EQ(texts[1].rect, (SurfaceRect{100, -100, 1000, -180}));
    EXPECT_EQ(texts[2].text, "Date: 02.01.1970  at  03:04:05");
    EXPECT_EQ(texts[2].rect, (SurfaceRect{100, -200, 1000, -280}));
    EXPECT_EQ(texts[3].text, "Time interval\n(ms)");
    EXPECT_EQ(texts[3].rect, (SurfaceRect{5, -410, 420, -540}));
    EXPECT_EQ(texts[3].layout, TextLayout::MultiLine);
    EXPECT_EQ(texts[3].align, TextAlign::Center);
    EXPECT_EQ(texts[4].rect, (SurfaceRect{425, -410, 800, -540}));
    // Row 2: y = -400 - 200 - 160.
    EXPECT_EQ(texts[9].text, "      21 -      25");
    EXPECT_EQ(texts[9].rect, (SurfaceRect{5, -700, 420, -760}));
    // Samples 21 to 25 are cells 20 to 24, which hold 120 to 124; their mean is 122.
    EXPECT_EQ(texts[10].text, "   122");
    EXPECT_EQ(texts[10].rect, (SurfaceRect{425, -700, 800, -760}));
    EXPECT_EQ(texts[10].layout, TextLayout::SingleLine);
}

TEST(printPage, ColumnBoundariesOfEveryTable)
{
    struct Case
    {
        ColumnTable table;
        std::vector<int32_t> boundaries;
    };
    for (const Case& c : {Case{ForceDigitalColumns, {0, 420, 800}},
                          Case{PowerDigitalColumns, {0, 320, 600, 880, 1160, 1440, 1720}},
                          Case{RepetitionColumns, {0, 420, 800, 1180}},
                          Case{SummaryColumns, {0, 640, 920, 1160, 1300, 1580, 1860}},
                          Case{HCalculColumns, {0, 520, 800, 920}}}) {
        auto page = forcePage(0);
        page->view.reportKind = ReportKind::Summary;
        page->report = makeReport(c.table, {});
        RecordingSurface s(true);
        (void)printPage(s, kA4Printable, page->input());
        std::vector<int32_t> starts, ends;
        for (const DrawOp& op : s.opsOf(DrawOp::Kind::Text)) {
            // The report has no rows, so the headings are the only multi-line texts. Each box
            // starts 5 right of its column's left boundary and ends on the next one, so n columns
            // give n + 1 boundaries.
            if (op.layout != TextLayout::MultiLine)
                continue;
            starts.push_back(op.rect.left - 5);
            ends.push_back(op.rect.right);
        }
        ASSERT_EQ(starts.size(), c.boundaries.size() - 1);
        for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
            EXPECT_EQ(starts[i], c.boundaries[i]);
            EXPECT_EQ(ends[i], c.boundaries[i + 1]);
        }
    }
}

TEST(printPage, EmptyListHasABodyOfHeightZero)
{
    auto page = forcePage(0);
    page->view.reportKind = ReportKind::Digital;
    fillIntervalReport(page->report, *page->test, 1, false, point);
    RecordingSurface s(true);
    EXPECT_EQ(printPage(s, kA4Printable, page->input()).rowsDrawn, 0);
    const auto lines = linesOf(s);
    // Four boxes of four sides each. The body is drawn even without rows, with its bottom on its
    // top at -540.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(std::vector<SurfaceRect>(lines.end() - 4, lines.end()), box(0, -540, 1900, -540));
}

// An interval of 1 gives far more rows than the paper holds. Row 27 spans -2700 to -2760, while
// row 28 would start at -2780, below the edge at -2770, so rows 0 to 27 are drawn.
TEST(printPage, LongListStopsAtTheBottomOfThePaper)
{
    auto page = forcePage(10000);
    page->view.reportKind = ReportKind::Digital;
    fillIntervalReport(page->report, *page->test, 1, false, point);
    RecordingSurface s(true);
    const PrintedPageLayout layout = printPage(s, kA4Printable, page->input());
    // Row r spans y = -600 - 80 r up to 60 above it; the last one reaching above -2770 is 27.
    EXPECT_EQ(layout.rowsDrawn, 28);
    const auto texts = s.opsOf(DrawOp::Kind::Text);
    EXPECT_EQ(texts.back().text, "   127");
    EXPECT_EQ(texts.back().rect.top, -600 - 80 * 27 + 60);
    // The body's sides end just off the paper.
    const auto lines = linesOf(s);
    // The third line from the end is the right side of the body's box. It ends at -2770 - 80 =
    // -2850, one row height below the paper's edge, so the closing bottom line falls off the paper
    // too.
    EXPECT_EQ(lines[lines.size() - 3], (SurfaceRect{1900, -540, 1900, -2850}));
}

TEST(printPage, EmptyNameStillSaysName)
{
    auto page = forcePage(3);
    page->subject.name.clear();
    page->view.reportKind = ReportKind::Digital;
    fillIntervalReport(page->report, *page->test, 1, false, point);
    RecordingSurface s(true);
    (void)printPage(s, kA4Printable, page->input());
    EXPECT_NE(s.findText("Name: "), nullptr);
}

TEST(printPage, GraphPagesLeaveTheViewAsItWas)
{
    for (ReportKind kind : {ReportKind::CurveGraph, ReportKind::BarGraph}) {
        auto page = forcePage(2000);
        page->test->kind = TestKind::Power;
        page->view.reportKind = kind;
        page->view.xScale = 0.31;
        page->view.forceScale = 0.07;
        page->view.barScale = 0.5;
        // This is a copy because input() points to page->view itself: a graph that stored its page
        // scales there would spoil the ones the screen uses, and only a copy can show it.
        const ViewState before = page->view;
        RecordingSurface s(true);
        (void)printPage(s, kA4Printable, page->input());
        EXPECT_EQ(s.texts()[0], "Kavro Power - Graph report");
        EXPECT_EQ(page->view.xScale, before.xScale);
        EXPECT_EQ(page->view.forceScale, before.forceScale);
        EXPECT_EQ(page->view.barScale, before.barScale);
        EXPECT_EQ(page->view.barRects, before.barRects);
        // Nothing of the screen's drawing lands on the page.
        for (const DrawOp& op : s.ops())
            EXPECT_LE(std::max(op.rect.top, op.rect.bottom), 0);
    }
}

} // namespace
