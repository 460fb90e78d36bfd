// The day's board from a day's trials, and the CSV cells of the downloads.

#include "web/day_board.h"
#include "web/web_text.h"

#include <gtest/gtest.h>

namespace {

DayTrial trial(int64_t id, int64_t athlete, const char* name, TestType type, int64_t at,
               std::optional<double> value, bool flagged = false, bool excluded = false)
{
    DayTrial t;
    t.trialId = id;
    t.athleteId = athlete;
    t.athlete = QString::fromUtf8(name);
    t.testType = type;
    t.recordedAt = at;
    t.flagged = flagged;
    t.excluded = excluded;
    const bool jump = isJumpTest(type);
    if (value)
        t.metrics.push_back(
            {jump ? "height_takeoff_velocity_cm" : "peak_force_n", *value, jump ? "cm" : "N", 1});
    t.metrics.push_back({"other_metric", 999.0, "", 0});
    return t;
}

TEST(DayBoard, CountBestAndLastOfEachAthleteAndTest)
{
    const std::vector<DayTrial> trials = {
        trial(1, 7, "Tom Ek", TestType::Force, 100, 1500.0),
        trial(2, 5, "Mia Roth", TestType::Countermovement, 110, 30.0),
        trial(3, 5, "Mia Roth", TestType::Countermovement, 120, 34.0,
              true), // flagged: not the best, still the last
        trial(4, 5, "Mia Roth", TestType::Countermovement, 115, 31.5),
        trial(5, 7, "Tom Ek", TestType::Countermovement, 130,
              std::nullopt), // no value: counted only
        trial(6, 7, "Tom Ek", TestType::Countermovement, 140, 40.0, false, true), // excluded
        trial(7, 5, "Mia Roth", TestType::Force, 150, 1200.0),
    };
    const DayBoard b = dayBoard("2026-09-01", trials);
    EXPECT_EQ(b.trials, 7);
    EXPECT_EQ(b.lastTrialId, 7);
    ASSERT_EQ(b.columns.size(), 2u);
    EXPECT_EQ(b.columns[0].testType, TestType::Countermovement) << "jumps first";
    EXPECT_EQ(b.columns[0].metric, "height_takeoff_velocity_cm");
    EXPECT_EQ(b.columns[1].metric, "peak_force_n");
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[0].athlete, "Mia Roth") << "by name";

    const BoardCell& mia = b.rows[0].cells[0];
    EXPECT_EQ(mia.count, 3);
    EXPECT_EQ(mia.best, 31.5);
    EXPECT_EQ(mia.last, 34.0);
    EXPECT_TRUE(mia.lastFlagged);
    const BoardCell& tom = b.rows[1].cells[0];
    EXPECT_EQ(tom.count, 2);
    EXPECT_FALSE(tom.best) << "the only value is excluded";
    EXPECT_EQ(tom.last, 40.0);
    EXPECT_TRUE(tom.lastFlagged);
    EXPECT_EQ(b.rows[1].cells[1].count, 1);
    EXPECT_EQ(b.rows[1].cells[1].best, 1500.0);
}

TEST(DayBoard, AnEmptyDayAndTheDaysSpan)
{
    const DayBoard b = dayBoard("2026-09-01", {});
    EXPECT_TRUE(b.rows.empty());
    EXPECT_TRUE(b.columns.empty());
    int64_t from = 0;
    int64_t until = 0;
    ASSERT_TRUE(daySpan(QStringLiteral("2026-03-29"), from, until));
    EXPECT_GT(until, from);
    EXPECT_LE(until - from, 25 * 3600) << "a local day, also when the clocks change";
    for (const char* bad : {"", "2026-13-01", "2026-02-30", "26-09-01", "2026-09-01 ", "2026-9-1",
                            "2026-09-01' OR 1=1", "today"})
        EXPECT_FALSE(daySpan(QString::fromUtf8(bad), from, until)) << bad;
}

TEST(WebText, HtmlAndCsvCellsAreText)
{
    EXPECT_EQ(htmlEscape(QStringLiteral("<a href=\"x\" title='y'>&amp;</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;"));
    struct Cell
    {
        const char* text;
        const char* csv;
    };
    for (const Cell& c : std::initializer_list<Cell>{
             {"Mia Roth", "Mia Roth"},
             {"Roth, Mia", "\"Roth, Mia\""},
             {"say \"hi\"", "\"say \"\"hi\"\"\""},
             {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
             {"+1", "'+1"},
             {"-2+3", "'-2+3"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"line\nbreak", "\"line\nbreak\""}})
        EXPECT_EQ(csvText(QString::fromUtf8(c.text)), QString::fromUtf8(c.csv)) << c.text;
    EXPECT_EQ(csvNumber(QStringLiteral("-2.5")), QStringLiteral("-2.5")) << "numbers stay numbers";
}

} // namespace
