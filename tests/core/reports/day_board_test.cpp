// The board of a testing day and its CSV: counts, best and last of each athlete and test.

#include "core/reports/day_board.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kNoon = 1773489600;

BoardTrial trial(int64_t id, const std::string& athlete, int64_t minute, TestType type,
                 const char* key, double value, bool flagged = false, bool excluded = false,
                 const char* reason = "", std::optional<double> box = std::nullopt)
{
    BoardTrial t;
    t.excludeReason = reason;
    t.boxHeightM = box;
    t.trialId = id;
    t.athlete = athlete;
    t.time = kNoon + minute * 60;
    t.testType = type;
    t.excluded = excluded;
    t.metrics.push_back({key, value, "", 2});
    if (flagged)
        t.flags.push_back({"no_final_standing", "no quiet standing"});
    return t;
}

const std::vector<BoardTrial> kDay = {
    trial(1, "Mia Roth", 0, TestType::Countermovement, "height_takeoff_velocity_cm", 30.1),
    trial(2, "Mia Roth", 2, TestType::Countermovement, "height_takeoff_velocity_cm", 31.4),
    trial(3, "Łucja Żak", 3, TestType::Countermovement, "height_takeoff_velocity_cm", 27.0),
    trial(4, "Mia Roth", 5, TestType::Drop, "rsi_m_s", 1.52),
    // A flagged trial counts and is the last, but is never the best.
    trial(5, "Mia Roth", 6, TestType::Countermovement, "height_takeoff_velocity_cm", 35.0, true),
    // An excluded one (redone) counts for nothing.
    trial(6, "Łucja Żak", 7, TestType::Countermovement, "height_takeoff_velocity_cm", 40.0, false,
          true, "redone"),
};

} // namespace

TEST(DayBoard, CountsTheTrialsOfEachAthleteAndTestWithTheBestAndTheLast)
{
    const DayBoard b =
        dayBoard(kDay, {TestType::Countermovement, TestType::Drop, TestType::Isometric});
    ASSERT_EQ(b.athletes, (std::vector<std::string>{"Mia Roth", "Łucja Żak"}));
    ASSERT_EQ(b.columns.size(), 3u);
    EXPECT_EQ(b.columns[0].metric, "height_takeoff_velocity_cm");
    EXPECT_EQ(b.columns[1].metric, "rsi_m_s");
    EXPECT_EQ(b.columns[2].metric, "peak_force_n");
    const BoardCell& miaCmj = b.cells[0][0];
    EXPECT_EQ(miaCmj.count, 3);
    EXPECT_DOUBLE_EQ(miaCmj.best, 31.4);
    EXPECT_DOUBLE_EQ(miaCmj.last, 35.0);
    EXPECT_EQ(b.cells[0][1].count, 1);
    EXPECT_EQ(b.cells[0][2].count, 0);
    EXPECT_EQ(boardNumber(b.columns[2], b.cells[0][2].best), "-");
    const BoardCell& lucjaCmj = b.cells[1][0];
    EXPECT_EQ(lucjaCmj.count, 1);
    EXPECT_DOUBLE_EQ(lucjaCmj.best, 27.0);
    EXPECT_DOUBLE_EQ(lucjaCmj.last, 27.0);

    // Without columns: the tests among the trials, jumps first.
    const DayBoard own = dayBoard(kDay);
    ASSERT_EQ(own.columns.size(), 2u);
    EXPECT_EQ(own.columns[0].type, TestType::Countermovement);
    EXPECT_EQ(own.columns[1].type, TestType::Drop);
}

TEST(DayBoard, TheTrialsAsCsvHaveAthleteDateTimeTestAndMetricColumns)
{
    const std::string csv = dayTrialsCsv(kDay);
    const std::string header = csv.substr(0, csv.find("\r\n"));
    EXPECT_EQ(header, "athlete,date,time,test,height_takeoff_velocity_cm,rsi_modified_m_s,"
                      "peak_power_w_kg,rsi_m_s,contact_time_ms,height_flight_time_cm,flags,"
                      "excluded,exclude_reason,box_height_m");
    EXPECT_NE(csv.find("\r\nMia Roth," + historyDate(kNoon) + ","), std::string::npos);
    EXPECT_NE(csv.find(",cmj,31.40,,,,,,,no,,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",drop,,,,1.520,,,,no,,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("no_final_standing,no,,\r\n"), std::string::npos);
    EXPECT_NE(csv.find("Łucja Żak"), std::string::npos); // UTF-8 as typed
    EXPECT_NE(csv.find(",yes,redone,\r\n"), std::string::npos) << csv;

    const std::string board = dayBoardCsv(dayBoard(kDay));
    EXPECT_EQ(board.substr(0, board.find("\r\n")),
              "athlete,cmj_count,cmj_best_height_takeoff_velocity_cm,"
              "cmj_last_height_takeoff_velocity_cm,drop_count,drop_best_rsi_m_s,drop_last_rsi_m_s");
    EXPECT_NE(board.find("\r\nMia Roth,3,31.40,35.00,1,1.520,1.520\r\n"), std::string::npos)
        << board;
}

TEST(DayBoard, ANameASpreadsheetWouldTakeForAFormulaStaysText)
{
    const std::vector<BoardTrial> day = {
        trial(1, "=HYPERLINK(\"http://x\")", 0, TestType::Countermovement,
              "height_takeoff_velocity_cm", 30.0),
        trial(2, "-Ola", 1, TestType::Countermovement, "height_takeoff_velocity_cm", -1.5)};
    const std::string trials = dayTrialsCsv(day);
    EXPECT_NE(trials.find("\r\n\"'=HYPERLINK(\"\"http://x\"\")\","), std::string::npos) << trials;
    EXPECT_NE(trials.find("\r\n'-Ola,"), std::string::npos) << trials;
    // Numbers stay numbers.
    EXPECT_NE(trials.find(",cmj,-1.50,"), std::string::npos) << trials;
    const std::string board = dayBoardCsv(dayBoard(day));
    EXPECT_NE(board.find("\r\n'-Ola,1,"), std::string::npos) << board;
}

// Drop jumps from different boxes are not compared: each box is a test of its own. A trial of a
// test the battery does not hold (typed again afterwards) gets a column after the battery's.
TEST(DayBoard, DropJumpsFromDifferentBoxesAndTestsOutsideTheBatteryHaveColumnsOfTheirOwn)
{
    const std::vector<BoardTrial> day = {
        trial(1, "Mia Roth", 0, TestType::Drop, "rsi_m_s", 1.40, false, false, "", 0.40),
        trial(2, "Mia Roth", 1, TestType::Drop, "rsi_m_s", 1.90, false, false, "", 0.30),
        trial(3, "Mia Roth", 2, TestType::Drop, "rsi_m_s", 1.50, false, false, "", 0.4000001),
        trial(4, "Mia Roth", 3, TestType::Squat, "height_takeoff_velocity_cm", 28.0),
        trial(5, "Mia Roth", 4, TestType::Drop, "rsi_m_s", 1.2),
    };
    const DayBoard b = dayBoard(day, {BoardTest(TestType::Countermovement),
                                      BoardTest(TestType::Drop, 0.40)});
    std::vector<std::string> titles;
    for (const BoardColumn& c : b.columns)
        titles.push_back(c.title + " [" + boardColumnKey(c) + "]");
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Countermovement jump [cmj]", "Drop jump 40 cm [drop_40cm]",
                          "Squat jump [sj]", "Drop jump [drop]", "Drop jump 30 cm [drop_30cm]"}));
    ASSERT_EQ(b.cells.size(), 1u);
    EXPECT_EQ(b.cells[0][1].count, 2);
    EXPECT_DOUBLE_EQ(b.cells[0][1].best, 1.50); // not the 1.90 from 30 cm
    EXPECT_EQ(b.cells[0][2].count, 1);
    EXPECT_EQ(b.cells[0][3].count, 1);
    EXPECT_DOUBLE_EQ(b.cells[0][4].best, 1.90);
    EXPECT_NE(dayTrialsCsv(day).find(",no,,0.30\r\n"), std::string::npos) << dayTrialsCsv(day);
}

TEST(DayBoard, OneCountOfTheDaysTrialsNamesTheRedoneOnes)
{
    auto excluded = [](const char* reason) {
        return trial(1, "Mia Roth", 0, TestType::Countermovement, "height_takeoff_velocity_cm",
                     30.0, false, true, reason);
    };
    const BoardTrial counted =
        trial(2, "Mia Roth", 1, TestType::Countermovement, "height_takeoff_velocity_cm", 31.0);
    struct Case
    {
        std::vector<BoardTrial> trials;
        const char* text;
    };
    const Case cases[] = {
        {{}, "0 trials"},
        {{counted}, "1 trial"},
        {{counted, counted, excluded("redone")}, "2 trials (and 1 redone)"},
        {{counted, excluded("redone"), excluded("redone"), excluded("stepped off")},
         "1 trial (and 2 redone, 1 excluded)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dayCountText(c.trials), c.text);
}

// The day's trials say where an athlete stands in any battery, so a restart of the program or a
// switch to another battery goes on where she is.
TEST(DayBoard, TheDaysTrialsSayWhereAnAthleteStandsInABattery)
{
    const ProtocolLibrary library = builtInLibrary();
    const Battery* jumps = library.battery("jumps-pull");
    const Battery* more = library.battery("jumps-pull-long");
    ASSERT_NE(jumps, nullptr);
    ASSERT_NE(more, nullptr);
    const char* cm = "height_takeoff_velocity_cm";
    const std::vector<BoardTrial> day = {
        trial(1, "Mia Roth", 0, TestType::Countermovement, cm, 30.0),
        trial(2, "Mia Roth", 1, TestType::Countermovement, cm, 30.0, false, true, "redone"),
        trial(3, "Mia Roth", 2, TestType::Countermovement, cm, 31.0),
        trial(4, "Mia Roth", 3, TestType::Countermovement, cm, 32.0), // one more than asked
        trial(5, "Mia Roth", 4, TestType::Drop, "rsi_m_s", 1.4, false, false, "", 0.30),
        trial(6, "Mia Roth", 5, TestType::Squat, cm, 28.0), // typed again: no longer a CMJ
    };
    struct Case
    {
        const Battery* battery;
        std::vector<int> kept;
        std::optional<size_t> next;
    };
    const Case cases[] = {
        {jumps, {3, 0, 0}, 1}, // the 30 cm drop is not the battery's 40 cm one
        {more, {3, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battery->key);
        const BatteryProgress p = batteryProgressOf(*c.battery, library, day);
        EXPECT_EQ(p.kept, c.kept);
        EXPECT_EQ(nextBatteryItem(*c.battery, p), c.next);
    }
    // What the coach skipped stays skipped.
    const BatteryProgress skipped = batteryProgressOf(*jumps, library, day, {false, true});
    EXPECT_EQ(nextBatteryItem(*jumps, skipped), 2u);
}
