#pragma once

// The day's board: athletes × tests of one day, each cell with the count of trials and the best
// and the last value of the test's headline metric (jump height for jumps, peak force for force
// tests). Tests are told apart by the trial's test type for now.
//
// Plain functions over the trials; any thread.

#include "web/web_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BoardColumn
{
    TestType testType = TestType::Force;
    std::string label;  // "Countermovement jump"
    std::string metric; // the headline metric's key
    std::string metricLabel;
    std::string unit;
    int decimals = 1;
    bool lowerIsBetter = false;
};

struct BoardCell
{
    int count = 0;
    std::optional<double> best; // of the trials that count (not flagged, not excluded)
    std::optional<double> last; // of the day's last trial with a value
    bool lastFlagged = false;   // that trial is flagged or excluded
    int64_t lastTime = 0;
};

struct BoardRow
{
    int64_t athleteId = 0;
    std::string athlete;
    std::vector<BoardCell> cells; // one per column
};

struct DayBoard
{
    std::string day;                  // "2026-09-01"
    std::vector<BoardColumn> columns; // jumps first, as the athletes window orders test types
    std::vector<BoardRow> rows;       // by name
    int trials = 0;
    int64_t lastTrialId = 0;
};

DayBoard dayBoard(const std::string& day, const std::vector<DayTrial>& trials);

// The span of a local calendar day "YYYY-MM-DD": [from, until) in seconds; false when the text
// is no date.
bool daySpan(const QString& day, int64_t& from, int64_t& until);
// Today in local time, "YYYY-MM-DD".
QString today();
