#pragma once

// An athlete's values of one metric over time, grouped into sessions (one calendar day in local
// time), and each session's baseline: the mean of the sessions before it, with the smallest
// worthwhile change (SWC) as a share of the between-session standard deviation or a fixed band.
// A change counts only when it is beyond the SWC. Flagged and excluded trials are shown but
// count for nothing.

#include <cstdint>
#include <optional>
#include <vector>

struct HistoryValue
{
    int64_t trialId = 0;
    int64_t time = 0; // seconds since 1970
    double value = 0.0;
    bool flagged = false;
    bool excluded = false;

    bool usable() const { return !flagged && !excluded; }
};

struct BaselineOptions
{
    double swcFactor = 0.2;         // × the between-session SD
    std::optional<double> fixedSwc; // a band given by the user instead, in the metric's unit
    bool lowerIsBetter = false;     // times: the shortest of a day is its best
    bool neutral = false;           // neither way is better (depth): changes are not coloured
};

struct Baseline
{
    int sessions = 0;     // the previous sessions it is made of; 0: there is no baseline
    double mean = 0.0;    // their mean
    double sd = 0.0;      // their sample SD (0 below two sessions)
    double swc = 0.0;     // the smallest worthwhile change
    bool hasBand = false; // the SWC is known: two sessions or more, or a fixed band
};

struct SessionSummary
{
    int64_t day = 0;         // the local day's number (days since 1970)
    int64_t time = 0;        // the best trial's time
    int64_t bestTrialId = 0; // the trial with the day's best usable value
    double best = 0.0;
    int trials = 0;    // usable trials of the day
    Baseline baseline; // of the sessions before this one
};

enum class ChangeMark
{
    None,   // no baseline, or within the SWC
    Better, // beyond the SWC in the good direction
    Worse
};

struct HistorySummary
{
    std::vector<SessionSummary> sessions; // oldest first; days without a usable trial left out
    Baseline current;                     // of every session but the latest: today's reference
    // Trials drawn filled: the best usable trial of each day.
    std::vector<int64_t> bestTrialIds;
};

// The local day (days since 1970 in local time) of a time.
int64_t localDay(int64_t time);

// values in any order.
HistorySummary summariseHistory(const std::vector<HistoryValue>& values,
                                const BaselineOptions& options = {});

// Mean, sample SD and SWC of session values.
Baseline baselineOf(const std::vector<double>& sessionValues, const BaselineOptions& options);

// How a value stands against a baseline; change and percent are set when there is a baseline.
struct Change
{
    bool known = false;
    double change = 0.0;
    double percent = 0.0; // 0 when the baseline is 0
    ChangeMark mark = ChangeMark::None;
};
// A change that reads 0 at the decimals it is shown with ("0.00") is marked neither way, however
// small the SWC: a page never colours a change it does not show.
Change changeAgainst(double value, const Baseline& baseline, const BaselineOptions& options,
                     int shownDecimals);
