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
    std::string notes;                  // the user's, as typed
    std::vector<HistoryMetric> metrics; // whole-trial values
    std::vector<HistoryFlag> flags;
    std::optional<double> boxHeightM; // a drop jump's, when known
    // Another plate's export: its file, rate and plates ("jump.csv, 2000 Hz, 2 plates");
    // empty for the program's own recordings.
    std::string source;

    const HistoryMetric* metric(const std::string& name) const;
};

struct AthleteHistory
{
    std::string name;
    std::string label; // the name as lists show it beside namesakes; empty: the name alone
    std::string sex;
    int birthYear = 0; // 0: not known
    double heightCm = 0.0;
    std::string team;
    std::string externalId;
    std::vector<HistoryTrial> trials; // oldest first

    const std::string& shownName() const { return label.empty() ? name : label; }
};

// A metric worth a trend: its key, what the reports call it, its unit and digits.
struct MainMetric
{
    const char* key;
    const char* label;
    const char* unit;
    int decimals;
    bool lowerIsBetter;
    bool neutral; // neither direction is better; never a headline
};

bool isJumpTest(TestType testType);
// The main metrics of a test type: its headline metrics (the testing day's result card's) first,
// then a neutral one where the type has one. Countermovement and squat jump: jump height
// (take-off velocity), RSI modified, peak power per kg, depth; drop jump: RSI, contact time,
// jump height (flight time); hops: RSI of the best five, contact and flight time; pull: peak
// force, RFD 0-100 and 0-200 ms, force at 100 and 200 ms; force test: peak force, RFD 0-100 ms,
// impulse 0-200 ms.
const std::vector<MainMetric>& mainMetricsOf(TestType testType);
// The main metric of this key among the test type's, or nullptr.
const MainMetric* mainMetric(TestType testType, const std::string& key);
// The main metric of this key of any test type (a key means the same in every type), or nullptr.
const MainMetric* mainMetric(const std::string& key);
// Every test type, jumps first, in the order the lists offer them.
const std::vector<TestType>& allTestTypes();
// "Countermovement jump", "Force test" ...
std::string testTypeLabel(TestType testType);
// "Drop jump: RSI": a metric named with its test, as the metric choosers and the team page name
// it (the key itself where it is no main metric).
std::string testMetricLabel(TestType testType, const std::string& metric);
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

// Drop jumps from different boxes are never compared: of the athlete's drop jumps only those from
// box (none: the box of the latest drop jump with a value of metric) stay; other trials stay as
// they are, and so does the history of another test type. boxUsed: the box kept, if any.
AthleteHistory sameBoxHistory(const AthleteHistory& history, std::optional<TestType> testType,
                              const std::string& metric, std::optional<double> box = std::nullopt,
                              std::optional<double>* boxUsed = nullptr);

// The values of one metric of one test type (none: any), flagged and excluded trials marked.
std::vector<HistoryValue> metricValues(const AthleteHistory& history,
                                       std::optional<TestType> testType, const std::string& metric);

// A value as the reports print it: fixed decimals, a point, no "-0".
std::string historyNumber(double value, int decimals);
// A change as the reports print it: "+1.20", "-0.30", and "0.00" without a sign.
std::string signedHistoryNumber(double value, int decimals);
// "2026-03-14" in local time.
std::string historyDate(int64_t time);
std::string historyDateTime(int64_t time);

// One athlete's row of a team's status on one metric of one test type.
struct TeamRow
{
    std::string athlete;
    bool hasValue = false;
    int64_t latestTime = 0;
    double latest = 0.0; // the best of the latest session
    Baseline baseline;   // of the sessions before it
    Change change;
    // A drop jump's box of the latest trial: only trials from that box count.
    std::optional<double> boxHeightM;
};

struct TeamStatus
{
    std::string team;
    bool allAthletes = false; // every athlete, whatever their team
    TestType testType = TestType::Countermovement;
    std::string metric; // key
    std::string label;
    std::string unit;
    int decimals = 2;
    std::string swc;           // how the smallest worthwhile change is set: swcText
    std::vector<TeamRow> rows; // by athlete name
};

// The athlete's trials of the test type only, so that one test's value is never compared with
// another's baseline; of a drop jump, only those from the box of the latest one (a box height
// not known is a box of its own).
// decimals: those the value is shown with.
TeamRow teamRowOf(const AthleteHistory& history, TestType testType, const std::string& metric,
                  const SwcSettings& swc, int decimals);
// "0.40 m"
std::string boxHeightText(double boxHeightM);
// A box height to the centimetre, as boxes are told apart: 0.4 and 0.40000001 are one box.
// Nothing for no box (or no number).
std::optional<long> boxCentimetres(const std::optional<double>& boxHeightM);
