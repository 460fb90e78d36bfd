// The trend plot, the overlay and the athlete and team pages read back from a recording
// surface: where points, band and curves land, and what the pages say.

#include "core/render/athlete_pages.h"
#include "core/render/day_board_page.h"
#include "core/render/overlay_graph.h"
#include "core/render/recording_surface.h"
#include "core/render/trend_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

class UtcZone
{
  public:
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz, had_ = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone()
    {
        if (had_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1767225600 + 9 * 3600; // 2026-01-01 09:00 UTC
constexpr SurfaceRect kArea{0, 0, 800, 400};

TrendPlotInput knownTrend()
{
    TrendPlotInput in;
    in.title = "Jump height";
    in.unit = "cm";
    in.decimals = 1;
    in.values = {{1, kStart, 38.0},
                 {2, kStart + 3600, 40.0},
                 {3, kStart + 7 * kDay, 42.0},
                 {4, kStart + 14 * kDay, 44.0},
                 {5, kStart + 14 * kDay + 60, 50.0, true, false},
                 {6, kStart + 21 * kDay, 41.0},
                 {7, kStart + 21 * kDay + 60, 60.0, false, true}};
    return in;
}

// The y of a value inside the layout's plot.
double yOf(const TrendPlotLayout& l, double v)
{
    return l.plot.bottom +
           (v - l.valueMin) / (l.valueMax - l.valueMin) * (l.plot.top - l.plot.bottom);
}

TEST(TrendPlot, PointsAreFilledHollowOrPlainAndLieOnTheirValues)
{
    UtcZone zone;
    RecordingSurface surface;
    const TrendPlotInput in = knownTrend();
    const TrendPlotLayout l = drawTrendPlot(surface, in, kArea);
    ASSERT_EQ(l.points.size(), 7u);
    struct Expect
    {
        int64_t id;
        bool filled;
        bool hollow;
        double value;
    } const expected[] = {{1, false, false, 38}, {2, true, false, 40}, {3, true, false, 42},
                          {4, true, false, 44},  {5, false, true, 50}, {6, true, false, 41},
                          {7, false, true, 60}};
    for (size_t i = 0; i < 7; ++i) {
        const TrendPlotPoint& p = l.points[i];
        EXPECT_EQ(p.trialId, expected[i].id);
        EXPECT_EQ(p.filled, expected[i].filled) << p.trialId;
        EXPECT_EQ(p.hollow, expected[i].hollow) << p.trialId;
        EXPECT_NEAR(p.y, yOf(l, expected[i].value), 1.0) << p.trialId;
        // Each point is drawn as a square around it: filled blue, hollow white.
        const auto rects = surface.opsOf(DrawOp::Kind::Rectangle);
        const auto square = std::find_if(rects.begin(), rects.end(), [&](const DrawOp& op) {
            return op.rect.left < p.x && op.rect.right > p.x && op.rect.top < p.y &&
                   op.rect.bottom > p.y && op.rect.right - op.rect.left < 20;
        });
        ASSERT_NE(square, rects.end()) << p.trialId;
        EXPECT_EQ(square->brush == kWhite, expected[i].hollow) << p.trialId;
    }
    // Later points lie to the right.
    EXPECT_LT(l.points[0].x, l.points[2].x);
    EXPECT_LT(l.points[2].x, l.points[3].x);
}

TEST(TrendPlot, TheBandSpansTheBaselinePlusMinusTheSwc)
{
    UtcZone zone;
    RecordingSurface surface;
    const TrendPlotLayout l = drawTrendPlot(surface, knownTrend(), kArea);
    ASSERT_TRUE(l.hasBand);
    EXPECT_DOUBLE_EQ(l.baseline, 42.0);
    EXPECT_DOUBLE_EQ(l.swc, 0.4);
    // The first rectangle is the band, across the plot.
    const auto rects = surface.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_FALSE(rects.empty());
    const DrawOp& band = rects.front();
    EXPECT_NEAR(band.rect.top, yOf(l, 42.4), 1.0);
    EXPECT_NEAR(band.rect.bottom, yOf(l, 41.6), 1.0);
    EXPECT_GE(band.rect.left, l.plot.left);
    EXPECT_EQ(band.rect.right, l.plot.right);
    // The baseline as a line across the plot.
    const auto lines = surface.opsOf(DrawOp::Kind::Line);
    const int32_t y = static_cast<int32_t>(std::lround(yOf(l, 42.0)));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DrawOp& op) {
        return op.rect.top == y && op.rect.bottom == y && op.rect.left == l.plot.left &&
               op.rect.right == l.plot.right && op.pen == Rgb{0, 130, 0};
    }));
    // The unit and dates are written.
    EXPECT_NE(surface.findText("cm"), nullptr);
    EXPECT_NE(surface.findText("2026-01-01"), nullptr);
}

TEST(TrendPlot, TheMouseFindsTheNearestPointAndItsText)
{
    UtcZone zone;
    RecordingSurface surface;
    const TrendPlotInput in = knownTrend();
    const TrendPlotLayout l = drawTrendPlot(surface, in, kArea);
    const TrendPlotPoint& p = l.points[3];
    const auto hit = trendPointAt(l, p.x + 2, p.y - 2, 6);
    ASSERT_TRUE(hit);
    EXPECT_EQ(l.points[*hit].trialId, 4);
    EXPECT_FALSE(trendPointAt(l, p.x + 40, p.y + 40, 6));
    EXPECT_EQ(trendHoverText(in, 4), "2026-01-15 09:00  44.0 cm");
    EXPECT_EQ(trendHoverText(in, 7), "2026-01-22 09:01  60.0 cm (excluded)");
    EXPECT_EQ(trendHoverText(in, 5), "2026-01-15 09:01  50.0 cm (flagged)");
}

TEST(TrendPlot, WithoutValuesItSaysSo)
{
    RecordingSurface surface;
    TrendPlotInput in;
    in.title = "Peak force";
    const TrendPlotLayout l = drawTrendPlot(surface, in, kArea);
    EXPECT_TRUE(l.points.empty());
    EXPECT_NE(surface.findText("no values"), nullptr);
}

// Two curves whose peaks lie at different samples but at their alignment points.
// The window maps the mouse with the layout computed without drawing: it must be the layout the
// drawing uses, on the screen and on a page, with and without values.
TEST(TrendPlot, TheLayoutIsTheDrawingsWithoutDrawing)
{
    UtcZone zone;
    TrendPlotInput one;
    one.values = {{9, kStart, 31.5}};
    const TrendPlotInput inputs[] = {knownTrend(), TrendPlotInput(), one};
    for (const bool printing : {false, true}) {
        const SurfaceRect area = printing ? SurfaceRect{0, 0, 1800, -900} : kArea;
        for (const TrendPlotInput& in : inputs) {
            RecordingSurface surface(printing);
            const TrendPlotLayout drawn = drawTrendPlot(surface, in, area);
            const TrendPlotLayout laid = layoutTrendPlot(in, area, trendPlotMetrics(surface));
            const std::string what =
                (printing ? "page, " : "screen, ") + std::to_string(in.values.size()) + " values";
            EXPECT_EQ(laid.plot.left, drawn.plot.left) << what;
            EXPECT_EQ(laid.plot.top, drawn.plot.top) << what;
            EXPECT_EQ(laid.plot.right, drawn.plot.right) << what;
            EXPECT_EQ(laid.plot.bottom, drawn.plot.bottom) << what;
            EXPECT_EQ(laid.valueMin, drawn.valueMin) << what;
            EXPECT_EQ(laid.valueMax, drawn.valueMax) << what;
            EXPECT_EQ(laid.timeMin, drawn.timeMin) << what;
            EXPECT_EQ(laid.timeMax, drawn.timeMax) << what;
            EXPECT_EQ(laid.baselineY, drawn.baselineY) << what;
            ASSERT_EQ(laid.points.size(), drawn.points.size()) << what;
            for (size_t i = 0; i < laid.points.size(); ++i) {
                EXPECT_EQ(laid.points[i].x, drawn.points[i].x) << what;
                EXPECT_EQ(laid.points[i].y, drawn.points[i].y) << what;
                EXPECT_EQ(laid.points[i].trialId, drawn.points[i].trialId) << what;
            }
            // Each value's grid line and label is drawn where the layout puts it.
            const auto texts = surface.opsOf(DrawOp::Kind::Text);
            for (const TrendPlotTick& tick : laid.valueTicks)
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [&](const DrawOp& op) {
                                            return op.text == tick.label &&
                                                   std::min(op.rect.top, op.rect.bottom) <=
                                                       tick.at &&
                                                   std::max(op.rect.top, op.rect.bottom) >= tick.at;
                                        }))
                    << what << " " << tick.label;
        }
    }
    // The screen's metrics are the ones a screen surface has.
    RecordingSurface screen;
    const TrendPlotMetrics m = trendPlotMetrics(screen);
    EXPECT_EQ(m.line, kScreenTrendMetrics.line);
    EXPECT_EQ(m.dot, kScreenTrendMetrics.dot);
    EXPECT_EQ(m.dir, kScreenTrendMetrics.dir);
}

TEST(OverlayGraph, CurvesMeetAtTheirAlignmentPoint)
{
    OverlayInput in;
    in.title = "Overlay";
    for (int c = 0; c < 2; ++c) {
        OverlayCurve curve;
        curve.label = c == 0 ? "Anna" : "Ben";
        curve.force.assign(3000, 700.0);
        curve.alignIndex = c == 0 ? 1000 : 1800;
        curve.force[static_cast<size_t>(curve.alignIndex)] = 2000.0;
        in.curves.push_back(curve);
    }
    RecordingSurface surface;
    const OverlayLayout l = drawOverlayGraph(surface, in, kArea);
    EXPECT_LE(l.timeMin, -1.8);
    EXPECT_GE(l.timeMax, 1.2);
    const int32_t peakY = static_cast<int32_t>(
        std::lround(l.plot.bottom + (2000.0 - l.forceMin) / (l.forceMax - l.forceMin) *
                                        (l.plot.top - l.plot.bottom)));
    for (size_t c = 0; c < 2; ++c) {
        // The curve's highest vertex, in its colour, lies on the zero line.
        int32_t x = -1, y = 100000;
        for (const DrawOp& op : surface.opsOf(DrawOp::Kind::Line)) {
            if (op.pen != overlayColour(c))
                continue;
            for (auto [px, py] :
                 {std::pair{op.rect.left, op.rect.top}, std::pair{op.rect.right, op.rect.bottom}})
                if (py < y)
                    y = py, x = px;
        }
        EXPECT_NEAR(x, l.zeroX, 1) << c;
        EXPECT_EQ(y, peakY) << c;
    }
    EXPECT_NE(surface.findText("Anna"), nullptr);
    EXPECT_NE(surface.findText("Ben"), nullptr);
}

AthleteHistory smallHistory()
{
    AthleteHistory h;
    h.name = "Anna Berg";
    h.sex = "female";
    h.team = "U21";
    const double heights[] = {30.0, 32.0, 34.0, 36.0};
    for (int i = 0; i < 4; ++i) {
        HistoryTrial t;
        t.id = i + 1;
        t.time = kStart + i * 7 * kDay;
        t.testType = TestType::Countermovement;
        t.metrics = {{"height_takeoff_velocity_cm", heights[i], "cm", 2}};
        h.trials.push_back(t);
    }
    HistoryTrial flagged = h.trials.back();
    flagged.id = 5;
    flagged.time += 60;
    flagged.flags = {{"no_flight", "no flight found"}};
    h.trials.push_back(flagged);
    return h;
}

TEST(AthletePages, TheReportNamesTheAthleteTheSessionsAndTheFlags)
{
    UtcZone zone;
    const AthleteHistory h = smallHistory();
    AthleteReportInput in;
    in.history = &h;
    EXPECT_EQ(athleteReportPageCount(in, {0, 0, 1900, -2770}), 1);
    RecordingSurface surface(true);
    drawAthleteReportPage(surface, {0, 0, 1900, -2770}, in, 0);
    EXPECT_NE(surface.findText("Anna Berg"), nullptr);
    EXPECT_NE(surface.findText("Countermovement jump"), nullptr);
    // The latest session: 36 against the mean 32 of 30, 32, 34 (SD 2, SWC 0.4).
    EXPECT_NE(surface.findText("36.0 (+4.0)"), nullptr);
    EXPECT_NE(surface.findText("2026-01-22 09:01  no_flight: no flight found"), nullptr);
    // Everything lies on the page.
    for (const DrawOp& op : surface.ops()) {
        EXPECT_GE(std::min(op.rect.left, op.rect.right), 0);
        EXPECT_LE(std::max(op.rect.top, op.rect.bottom), 0);
        EXPECT_GE(std::min(op.rect.top, op.rect.bottom), -2770) << op.text;
    }
    const auto sessions = lastSessions(h, TestType::Countermovement, {}, 10);
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[0].cells[0].change.mark, ChangeMark::Better);
    EXPECT_FALSE(sessions[3].cells[0].change.known);
}

TEST(AthletePages, TheTeamPageColoursChangesBeyondTheSwc)
{
    UtcZone zone;
    TeamStatus status;
    status.team = "U21";
    status.metric = "height_takeoff_velocity_cm";
    status.label = "Jump height";
    status.unit = "cm";
    status.decimals = 1;
    const AthleteHistory anna = smallHistory();
    status.rows.push_back(
        teamRowOf(anna, TestType::Countermovement, status.metric, SwcSettings{}, 1));
    AthleteHistory ben = anna;
    ben.name = "Ben Cole";
    ben.trials[3].metrics[0].value = 28.0;
    status.rows.push_back(
        teamRowOf(ben, TestType::Countermovement, status.metric, SwcSettings{}, 1));
    RecordingSurface surface(true);
    drawTeamPage(surface, {0, 0, 1900, -2770}, status);
    EXPECT_NE(surface.findText("Team status: U21"), nullptr);
    EXPECT_NE(surface.findText("+4.0"), nullptr);
    EXPECT_NE(surface.findText("+12.5 %"), nullptr);
    EXPECT_NE(surface.findText("-4.0"), nullptr);
    const auto rects = surface.opsOf(DrawOp::Kind::Rectangle);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].brush, changeColour(ChangeMark::Better));
    EXPECT_EQ(rects[1].brush, changeColour(ChangeMark::Worse));
}

// Sessions a hair apart: a change of 0.02 cm is beyond the SWC (0.002) but reads 0.0 at the
// one decimal a jump height is shown with, so neither the team page nor the report colours it.
TEST(AthletePages, AChangeShownAsZeroIsNeverColouredOrMarked)
{
    UtcZone zone;
    AthleteHistory h = smallHistory();
    const double heights[] = {30.00, 30.01, 30.02, 30.03};
    for (int i = 0; i < 4; ++i)
        h.trials[static_cast<size_t>(i)].metrics[0].value = heights[i];
    h.trials.pop_back(); // the flagged one
    TeamStatus status;
    status.metric = "height_takeoff_velocity_cm";
    status.label = "Jump height";
    status.unit = "cm";
    status.decimals = 1;
    status.rows.push_back(teamRowOf(h, TestType::Countermovement, status.metric, SwcSettings{}, 1));
    EXPECT_EQ(status.rows[0].change.mark, ChangeMark::None);
    RecordingSurface team(true);
    drawTeamPage(team, {0, 0, 1900, -2770}, status);
    EXPECT_NE(team.findText("0.0"), nullptr);
    EXPECT_EQ(team.findText("+0.0"), nullptr);
    EXPECT_TRUE(team.opsOf(DrawOp::Kind::Rectangle).empty());
    // The same change at two decimals reads 0.02: marked.
    EXPECT_EQ(teamRowOf(h, TestType::Countermovement, status.metric, SwcSettings{}, 2).change.mark,
              ChangeMark::Better);

    AthleteReportInput in;
    in.history = &h;
    const auto sessions = lastSessions(h, TestType::Countermovement, {}, 10);
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(sessions.front().cells[0].change.mark, ChangeMark::None);
    RecordingSurface report(true);
    drawAthleteReportPage(report, {0, 0, 1900, -2770}, in, 0);
    EXPECT_NE(report.findText("30.0 (0.0)"), nullptr);
    for (const DrawOp& op : report.opsOf(DrawOp::Kind::Rectangle)) {
        EXPECT_NE(op.brush, changeColour(ChangeMark::Better));
        EXPECT_NE(op.brush, changeColour(ChangeMark::Worse));
    }
}

} // namespace

namespace {

// Names from the database reach the surface as stored, in any script, never as "?" or a
// Windows-1252 spelling.
TEST(DatabasePages, NamesAreDrawnAsStored)
{
    UtcZone zone;
    for (const std::string name : {"Łucja Żak", "李小龍", "Rita 🏃", "Zoë Ædel"}) {
        AthleteHistory h = smallHistory();
        h.name = name;
        h.team = name + " team";
        h.trials.back().excluded = true;
        h.trials.back().excludeReason = "Łzy: " + name;
        AthleteReportInput report;
        report.history = &h;
        TeamStatus team;
        team.team = h.team;
        team.metric = "height_takeoff_velocity_cm";
        team.rows.push_back(teamRowOf(h, TestType::Countermovement, team.metric, SwcSettings{}, 1));
        DayBoard board = dayBoard({{1,
                                    name,
                                    1,
                                    kStart,
                                    TestType::Countermovement,
                                    false,
                                    {{"height_takeoff_velocity_cm", 31.0, "cm", 1}},
                                    {},
                                    {},
                                    std::nullopt,
                                    {}}});
        struct Page
        {
            const char* what;
            std::function<void(DrawSurface&)> draw;
            std::vector<std::string> texts;
        };
        const Page pages[] = {
            {"trend",
             [&](DrawSurface& s) {
                 drawTrendPlot(s,
                               athleteTrendInput(h, TestType::Countermovement,
                                                 "height_takeoff_velocity_cm", SwcSettings{}),
                               kArea);
             },
             {name + ": Jump height"}},
            {"report",
             [&](DrawSurface& s) {
                 drawAthleteReportPage(s, {0, 0, 1900, -2770}, report, 0);
             },
             {name, "Team: " + name + " team"}},
            {"team",
             [&](DrawSurface& s) {
                 drawTeamPage(s, {0, 0, 1900, -2770}, team);
             },
             {"Team status: " + name + " team", name}},
            {"board",
             [&](DrawSurface& s) {
                 drawDayBoardPage(s, {0, 0, 1900, -2770}, board, name);
             },
             {name}},
        };
        for (const Page& page : pages) {
            RecordingSurface surface(true);
            page.draw(surface);
            for (const std::string& text : page.texts) {
                const auto& ops = surface.ops();
                const auto op = std::find_if(ops.begin(), ops.end(), [&](const DrawOp& o) {
                    return o.kind == DrawOp::Kind::Text && o.text.find(text) != std::string::npos;
                });
                ASSERT_NE(op, ops.end()) << page.what << ": " << text;
                EXPECT_TRUE(op->utf8) << page.what << ": " << text;
            }
        }
        // The reason of an exclusion too, in the report's list.
        RecordingSurface surface(true);
        drawAthleteReportPage(surface, {0, 0, 1900, -2770}, report, 0);
        const auto texts = surface.texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find("excluded: Łzy: " + name) != std::string::npos;
        })) << name;
    }
}

} // namespace

namespace {

// A printed list goes on over as many pages as it needs: each row on exactly one page, every
// page numbered, nothing drawn off the page.
TEST(PrintedLists, EveryRowIsOnExactlyOnePage)
{
    UtcZone zone;
    constexpr SurfaceRect kPage{0, 0, 1900, -2770};
    struct Document
    {
        std::string what;
        std::function<int()> count;
        std::function<void(DrawSurface&, int)> draw;
        std::vector<std::string> rows; // a text each row draws once
    };
    auto teamOf = [](size_t athletes) {
        auto status = std::make_shared<TeamStatus>();
        status->metric = "height_takeoff_velocity_cm";
        for (size_t i = 0; i < athletes; ++i) {
            TeamRow r;
            r.athlete = "Athlete " + std::to_string(i + 1);
            status->rows.push_back(r);
        }
        return status;
    };
    auto boardOf = [](size_t athletes) {
        std::vector<BoardTrial> trials;
        for (size_t i = 0; i < athletes; ++i)
            trials.push_back({static_cast<int64_t>(i + 1),
                              "Athlete " + std::to_string(i + 1),
                              static_cast<int64_t>(i + 1),
                              kStart + static_cast<int64_t>(i),
                              TestType::Countermovement,
                              false,
                              {{"height_takeoff_velocity_cm", 30.0, "cm", 1}},
                              {},
                              {},
                              std::nullopt,
                              {}});
        return std::make_shared<DayBoard>(dayBoard(trials));
    };
    // An athlete with many flagged trials of two tests, a pull among them (five trends).
    auto flagged = [](TestType type, size_t count) {
        auto h = std::make_shared<AthleteHistory>(smallHistory());
        for (size_t i = 0; i < count; ++i) {
            HistoryTrial t;
            t.id = static_cast<int64_t>(100 + i);
            t.time = kStart + static_cast<int64_t>(i) * kDay / 24;
            t.testType = type;
            t.excluded = true;
            t.excludeReason = "reason " + std::to_string(i + 1) + ".";
            h->trials.push_back(t);
        }
        return h;
    };
    std::vector<Document> documents;
    for (const size_t athletes : {size_t{0}, size_t{1}, size_t{54}, size_t{55}, size_t{1000}}) {
        auto team = teamOf(athletes);
        Document d{"team of " + std::to_string(athletes),
                   [team, kPage] { return teamPageCount(*team, kPage); },
                   [team, kPage](DrawSurface& s, int page) { drawTeamPage(s, kPage, *team, page); },
                   {}};
        for (const TeamRow& r : team->rows)
            d.rows.push_back(r.athlete);
        documents.push_back(d);
        auto board = boardOf(athletes);
        Document b{"board of " + std::to_string(athletes),
                   [board, kPage] { return dayBoardPageCount(*board, kPage); },
                   [board, kPage](DrawSurface& s, int page) {
                       drawDayBoardPage(s, kPage, *board, "Testing day", page);
                   },
                   board->athletes};
        documents.push_back(b);
    }
    for (const auto& [type, count] : {std::pair{TestType::Isometric, size_t{3}},
                                      std::pair{TestType::Countermovement, size_t{120}},
                                      std::pair{TestType::Drop, size_t{7}}}) {
        auto h = flagged(type, count);
        auto in = std::make_shared<AthleteReportInput>();
        in->history = h.get();
        Document d{"report with " + std::to_string(count) + " flagged " + testTypeName(type),
                   [in, h, kPage] { return athleteReportPageCount(*in, kPage); },
                   [in, h, kPage](DrawSurface& s, int page) {
                       drawAthleteReportPage(s, kPage, *in, page);
                   },
                   {}};
        for (size_t i = 0; i < count; ++i)
            d.rows.push_back(" reason " + std::to_string(i + 1) + ".");
        documents.push_back(d);
    }

    for (const Document& d : documents) {
        const int pages = d.count();
        ASSERT_GE(pages, 1) << d.what;
        std::map<std::string, int> seen;
        for (int page = 0; page < pages; ++page) {
            RecordingSurface surface(true);
            d.draw(surface, page);
            const std::string number =
                "Page " + std::to_string(page + 1) + " of " + std::to_string(pages);
            EXPECT_NE(surface.findText(number), nullptr) << d.what << ": " << number;
            for (const DrawOp& op : surface.ops()) {
                EXPECT_GE(std::min(op.rect.left, op.rect.right), 0) << d.what;
                EXPECT_LE(std::max(op.rect.top, op.rect.bottom), 0) << d.what << " " << op.text;
                EXPECT_GE(std::min(op.rect.top, op.rect.bottom), -2770)
                    << d.what << " page " << page + 1 << ": " << op.text;
                if (op.kind != DrawOp::Kind::Text)
                    continue;
                for (const std::string& row : d.rows)
                    if (op.text == row ||
                        (op.text.size() > row.size() &&
                         op.text.compare(op.text.size() - row.size(), row.size(), row) == 0))
                        ++seen[row];
            }
        }
        for (const std::string& row : d.rows)
            EXPECT_EQ(seen[row], 1) << d.what << ": " << row;
        // Full pages: fewer pages would not hold the rows.
        if (d.rows.size() > 60) {
            EXPECT_GT(pages, 1) << d.what;
        }
    }
}

} // namespace
