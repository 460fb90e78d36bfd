#pragma once

// One athlete's history as the views and reports draw it: who it is and every trial with its
// metrics and flags. Texts are UTF-8 here; the drawing converts them. Filled from the athlete
// database by the program and the command-line tool.

#include "core/analysis/athlete_baseline.h"
#include "core/analysis/test_analysis.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct HistoryMetric
{
    std::string name; // e.g. "height_takeoff_velocity_cm"
    double value = 0.0;
    std::string unit;
    int decimals = 0;
};

struct HistoryFlag
{
    std::string code;
    std::string reason;
};

struct HistoryTrial
{
    int64_t id = 0;
    int64_t time = 0; // seconds since 1970
    TestType testType = TestType::Force;
    bool excluded = false;
    std::string excludeReason;
    std::vector<HistoryMetric> metrics; // whole-trial values
    std::vector<HistoryFlag> flags;

    const HistoryMetric* metric(const std::string& name) const;
};

struct AthleteHistory
{
    std::string name;
    std::string sex;
    int birthYear = 0; // 0: not known
    double heightCm = 0.0;
    std::string team;
    std::string externalId;
    std::vector<HistoryTrial> trials; // oldest first
};

// A metric worth a trend: its key, what the reports call it, its unit and digits.
struct MainMetric
{
    const char* key;
    const char* label;
    const char* unit;
    int decimals;
    bool lowerIsBetter;
    bool neutral; // neither direction is better
};

bool isJumpTest(TestType testType);
// The main metrics of a test type: jump height (take-off velocity), RSI modified, peak power per
// kg and depth for jumps; peak force, RFD 0-100 ms and impulse 0-200 ms for force tests.
const std::vector<MainMetric>& mainMetricsOf(TestType testType);
// The main metric of this key, or nullptr.
const MainMetric* mainMetric(const std::string& key);
// "Countermovement jump", "Force test" ...
std::string testTypeLabel(TestType testType);
// The test types among the trials, jumps first, each once.
std::vector<TestType> testTypesOf(const AthleteHistory& history);

// The smallest worthwhile change as the user set it: a share of each athlete's between-session
// SD, a band of its own for some metrics (in the metric's unit), or one band for every metric
// (the command line's --swc), which comes first.
struct SwcSettings
{
    double factor = 0.2;
    std::map<std::string, double> bands; // by metric key
    std::optional<double> band;

    std::optional<double> bandOf(const std::string& metric) const;
    bool operator==(const SwcSettings&) const = default;
};

BaselineOptions baselineOptionsFor(const std::string& metric, const SwcSettings& swc);
// How the smallest worthwhile change of a metric (of this unit) is set, for a page (UTF-8):
// "0.2 × SD" or "1.5 cm".
std::string swcText(const SwcSettings& swc, const std::string& metric, const std::string& unit);

// The values of one metric of one test type (none: any), flagged and excluded trials marked.
std::vector<HistoryValue> metricValues(const AthleteHistory& history,
                                       std::optional<TestType> testType, const std::string& metric);

// A value as the reports print it: fixed decimals, a point, no "-0".
std::string historyNumber(double value, int decimals);
// "2026-03-14" in local time.
std::string historyDate(int64_t time);
std::string historyDateTime(int64_t time);

// One athlete's row of a team's status on one metric.
struct TeamRow
{
    std::string athlete;
    bool hasValue = false;
    int64_t latestTime = 0;
    double latest = 0.0; // the best of the latest session
    Baseline baseline;   // of the sessions before it
    Change change;
};

struct TeamStatus
{
    std::string team;
    bool allAthletes = false; // every athlete, whatever their team
    std::string metric;       // key
    std::string label;
    std::string unit;
    int decimals = 2;
    std::string swc;           // how the smallest worthwhile change is set: swcText
    std::vector<TeamRow> rows; // by athlete name
};

TeamRow teamRowOf(const AthleteHistory& history, const std::string& metric, const SwcSettings& swc);
