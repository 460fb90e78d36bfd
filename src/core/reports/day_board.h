#pragma once

// The board of a testing day: athletes × tests, each cell with the count of trials, the best and
// the last value of the test's first headline metric; and the day's trials as rows with the
// athlete, date, time, test and metric columns, for CSV. Plain functions over trials as the
// database gives them, for the program, the command line and the web view alike: any thread.

#include "core/analysis/test_analysis.h"
#include "core/reports/athlete_history.h"

#include <cstdint>
#include <string>
#include <vector>

struct BoardTrial
{
    int64_t trialId = 0;
    std::string athlete;   // UTF-8, as the database names the athlete
    int64_t athleteId = 0; // 0: not assigned to an athlete yet
    int64_t time = 0;      // seconds since 1970
    TestType testType = TestType::Countermovement;
    bool excluded = false;
    std::vector<HistoryMetric> metrics; // whole-trial values
    std::vector<HistoryFlag> flags;
};

struct BoardColumn
{
    TestType type = TestType::Countermovement;
    std::string title;  // "Countermovement jump"
    std::string metric; // the key of the value shown
    std::string label;  // "Jump height"
    std::string unit;
    int decimals = 1;
    bool lowerIsBetter = false;
};

struct BoardCell
{
    int count = 0;               // trials not excluded
    double best = kNotAvailable; // of the trials without flags
    double last = kNotAvailable; // of the latest trial not excluded
};

struct DayBoard
{
    std::vector<BoardColumn> columns;
    std::vector<std::string> athletes;         // in the order of their first trial
    std::vector<std::vector<BoardCell>> cells; // [athlete][column]
};

// columns: the tests in their order (a battery's); empty: those among the trials, jumps first.
[[nodiscard]] DayBoard dayBoard(const std::vector<BoardTrial>& trials,
                                const std::vector<TestType>& columns = {});

// "count", "best" and "last" of a cell as text: "2", "32.4", "31.9" ("-" when none).
[[nodiscard]] std::string boardNumber(const BoardColumn& column, double value);

// The day's trials as CSV (RFC 4180, UTF-8, a point as the decimal separator), oldest first:
// athlete, date, time, test, then the headline metrics of every test among them, then the
// flags and whether the trial is excluded.
[[nodiscard]] std::string dayTrialsCsv(const std::vector<BoardTrial>& trials);
// The board as CSV: athlete, then count, best and last of each column.
[[nodiscard]] std::string dayBoardCsv(const DayBoard& board);
