// The board of a testing day and its CSV: counts, best and last of each athlete and test.

#include "core/reports/day_board.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kNoon = 1773489600;

BoardTrial trial(int64_t id, const std::string& athlete, int64_t minute, TestType type,
                 const char* key, double value, bool flagged = false, bool excluded = false)
{
    BoardTrial t;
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
          true),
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
                      "excluded");
    EXPECT_NE(csv.find("\r\nMia Roth," + historyDate(kNoon) + ","), std::string::npos);
    EXPECT_NE(csv.find(",cmj,31.40,,,,,,,no\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",drop,,,,1.520,,,,no\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("no_final_standing,no\r\n"), std::string::npos);
    EXPECT_NE(csv.find("Łucja Żak"), std::string::npos); // UTF-8 as typed
    EXPECT_NE(csv.find(",yes\r\n"), std::string::npos);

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
