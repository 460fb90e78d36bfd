#pragma once

// The board of a testing day: athletes × tests, each cell with the count of trials, the best and
// the last value of the test's first headline metric; and the day's trials as rows with the
// athlete, date, time, test and metric columns, for CSV. Plain functions over trials as the
// database gives them, for the program, the command line and the web view alike: any thread.

#include "core/analysis/test_analysis.h"
#include "core/measurement/battery_plan.h"
#include "core/measurement/protocol.h"
#include "core/reports/athlete_history.h"

#include <cstdint>
#include <optional>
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
    std::string excludeReason;        // "redone", ...
    std::optional<double> boxHeightM; // a drop jump's, when known
    // Another plate's export: its file, rate and plates ("jump.csv, 2000 Hz, 2 plates");
    // empty for the program's own recordings.
    std::string source;
};

// A test of the board: drop jumps from different boxes are tests of their own.
struct BoardTest
{
    TestType type = TestType::Countermovement;
    std::optional<double> boxHeightM; // drop jumps: the box, when known

    BoardTest() = default;
    BoardTest(TestType t, std::optional<double> box = std::nullopt) : type(t), boxHeightM(box) {}
    // The trial is of this test (a drop jump from this box).
    [[nodiscard]] bool holds(const BoardTrial& trial) const;
};

// The tests of a battery in its order, each once: a drop jump protocol's with its box.
[[nodiscard]] std::vector<BoardTest> boardTestsOf(const Battery& battery,
                                                  const ProtocolLibrary& library);

// Where an athlete stands in a battery after the day's trials (those not excluded; of the test
// and box of each item, in the battery's order, an item taking trials until it has its own), so
// a restart of the program or another battery keeps what was done. skipped: per item, carried
// over as given.
[[nodiscard]] BatteryProgress batteryProgressOf(const Battery& battery,
                                                const ProtocolLibrary& library,
                                                const std::vector<BoardTrial>& athleteTrials,
                                                const std::vector<bool>& skipped = {});

struct BoardColumn
{
    TestType type = TestType::Countermovement;
    std::optional<double> boxHeightM;
    std::string title;  // "Countermovement jump", "Drop jump 40 cm"
    std::string metric; // the key of the value shown
    std::string label;  // "Jump height"
    std::string unit;
    int decimals = 1;
    bool lowerIsBetter = false;
};

struct BoardCell
{
    int count = 0;               // trials not excluded
    int exports = 0;             // of them, other plates' exports
    double best = kNotAvailable; // of the trials without flags
    double last = kNotAvailable; // of the latest trial not excluded
};

struct DayBoard
{
    std::vector<BoardColumn> columns;
    std::vector<std::string> athletes;         // by name, or in the order of their first trial
    std::vector<std::vector<BoardCell>> cells; // [athlete][column]
};

// columns: the tests in their order (a battery's); the tests of trials that none of them holds
// follow (a trial typed again, a drop from another box), so no trial of the day is left out.
// Empty: the tests among the trials, jumps first.
// nameLess: the order of the rows by name (UTF-8), as the user's language sorts them; none: the
// order of each athlete's first trial.
using NameOrder = bool (*)(const std::string&, const std::string&);
[[nodiscard]] DayBoard dayBoard(const std::vector<BoardTrial>& trials,
                                const std::vector<BoardTest>& columns = {},
                                NameOrder nameLess = nullptr);

// "cmj", "drop", "drop_40cm": the column's name in CSV and on the terminal.
[[nodiscard]] std::string boardColumnKey(const BoardColumn& column);

// One count of the day's trials, as the testing panel and the board both say it: "15 trials (and
// 2 redone)"; trials excluded for another reason are named as excluded.
[[nodiscard]] std::string dayCountText(const std::vector<BoardTrial>& trials);

// The mark of a cell's count whose trials hold other plates' exports ("*", else ""), and what
// it means, for below the board.
[[nodiscard]] std::string boardExportMark(const BoardCell& cell);
inline constexpr const char* kBoardExportsLegend =
    "*: with trials of other plates' exports (their file, rate and plates are in the day's "
    "trials).";

// "count", "best" and "last" of a cell as text: "2", "32.4", "31.9" ("-" when none).
[[nodiscard]] std::string boardNumber(const BoardColumn& column, double value);

// The day's trials as CSV (RFC 4180, UTF-8, a point as the decimal separator), oldest first:
// athlete, date, time, test, then the headline metrics of every test among them, then the
// flags, whether the trial is excluded and why, and a drop jump's box height; where other plates'
// exports are among them, last the export of each ("jump.csv, 2000 Hz, 2 plates").
[[nodiscard]] std::string dayTrialsCsv(const std::vector<BoardTrial>& trials);
// The board as CSV: athlete, then count, best and last of each column.
[[nodiscard]] std::string dayBoardCsv(const DayBoard& board);
