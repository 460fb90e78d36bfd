// What the pages add around the program's day board, and the text cells of pages and downloads.

#include "core/reports/text_tables.h"
#include "web/board_view.h"
#include "web/html.h"
#include "web/web_text.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

BoardTrial trial(int64_t id, const char* name, int64_t athleteId, bool excluded = false)
{
    BoardTrial t;
    t.trialId = id;
    t.athlete = name;
    t.athleteId = athleteId;
    t.time = 1788264000 + id;
    t.excluded = excluded;
    t.metrics.push_back({"height_takeoff_velocity_cm", 30.0 + static_cast<double>(id), "cm", 1});
    return t;
}

TEST(BoardView, EachRowLinksItsOneAthleteAndExcludedTrialsDoNotCount)
{
    // Two athletes of one name share a row of the board, so that row links neither; a trial
    // waiting for its athlete has no page to link. Rows by name as people sort them: "Ängström"
    // with the a's, however late her first trial.
    const BoardView v =
        boardView("2026-09-01",
                  {trial(1, "Mia Roth", 5), trial(2, "Tom Ek", 7), trial(3, "Mia Roth", 5, true),
                   trial(4, "Ola Sand", 8), trial(5, "Ola Sand", 9), trial(6, "Unknown", 0),
                   trial(7, "Ängström Eva", 10)});
    ASSERT_EQ(v.board.athletes, (std::vector<std::string>{"Ängström Eva", "Mia Roth", "Ola Sand",
                                                          "Tom Ek", "Unknown"}));
    EXPECT_EQ(v.athleteIds, (std::vector<int64_t>{10, 5, 0, 7, 0}));
    EXPECT_EQ(v.trials, 6);
    EXPECT_EQ(v.date, "2026-09-01");
    EXPECT_EQ(boardView("2026-09-01", {}).trials, 0);
}

TEST(BoardView, TheDayIsExactlyADate)
{
    const auto noon = noonOf(QStringLiteral("2026-03-29"));
    ASSERT_TRUE(noon);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(*noon).toString(Qt::ISODate),
              QStringLiteral("2026-03-29T12:00:00"));
    for (const char* bad : {"", "2026-13-01", "2026-02-30", "26-09-01", "2026-09-01 ", "2026-9-1",
                            "2026-09-01' OR 1=1", "today", "+2026-09-01", "２０２６-09-01"})
        EXPECT_FALSE(noonOf(QString::fromUtf8(bad))) << bad;
}

TEST(WebText, HtmlAndCsvCellsAreText)
{
    EXPECT_EQ(Html(QStringLiteral("<a href=\"x\" title='y'>&amp;</a>")).markup(),
              QStringLiteral("&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;"));
    // Text put into markup stays text, and a value's own "%2" is not filled in again.
    EXPECT_EQ(fill("<td title=\"%2\">%1</td>",
                   {Html(QStringLiteral("%2<b>")), Html(std::string("\"x\""))})
                  .markup(),
              QStringLiteral("<td title=\"&quot;x&quot;\">%2&lt;b&gt;</td>"));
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
             {"+1", "+1"}, // a number, no formula
             {"+A1", "'+A1"},
             {"-2+3", "'-2+3"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"line\nbreak", "\"line\nbreak\""}})
        EXPECT_EQ(csvCell(c.text), c.csv) << c.text;
    EXPECT_EQ(csvCell("-2.5"), "-2.5") << "numbers stay numbers";
}

} // namespace
