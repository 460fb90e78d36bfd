#pragma once

// Reactive tests recorded as timed force tests: the drop jump (from a box onto the empty plate,
// so the recording starts at, or shortly before, the contact) and repeated hops. Plain functions
// over a trace: any thread.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/trial_metrics.h"
#include "core/model/test_record.h"

#include <vector>

inline constexpr int32_t kMinFinalStandingMs = 1000;
inline constexpr int32_t kBestHops = 5;

struct DropJumpAnalysis
{
    Timebase timebase;                // of the trace: the phases' times
    int32_t contact = kNoIndex;       // first loaded sample
    int32_t takeoff = kNoIndex;       // first sample of the flight
    int32_t landing = kNoIndex;       // first loaded sample after it
    int32_t peakLanding = kNoIndex;   // highest force of the contact (the landing from the box)
    int32_t standingStart = kNoIndex; // quiet standing after the final landing

    double contactTime = kNotAvailable;           // ms
    double flightTime = kNotAvailable;            // ms
    double heightFlightTime = kNotAvailable;      // cm
    double heightTakeoffVelocity = kNotAvailable; // cm
    double takeoffVelocity = kNotAvailable;       // m/s
    double rsi = kNotAvailable;                   // m/s: flight-time height in m / contact in s
    double flightContactRatio = kNotAvailable;
    double touchdownVelocity = kNotAvailable; // m/s, downwards
    double dropHeight = kNotAvailable;        // cm, effective, from the touch-down velocity
    double peakLandingForce = kNotAvailable;  // N
    double timeToPeakLanding = kNotAvailable; // ms from the contact
    double bodyWeight = kNotAvailable;        // N, from the final standing
    double bodyWeightSd = kNotAvailable;      // N

    std::vector<QualityFlag> flags;

    [[nodiscard]] std::vector<MetricRow> rows() const;
};

struct Hop
{
    Timebase timebase;          // of the trace: the phases' times
    int32_t contact = kNoIndex; // first loaded sample of the contact
    int32_t takeoff = kNoIndex;
    int32_t landing = kNoIndex;
    double contactTime = kNotAvailable;      // ms
    double flightTime = kNotAvailable;       // ms
    double heightFlightTime = kNotAvailable; // cm
    double rsi = kNotAvailable;              // m/s
    bool valid = false;                      // contact and flight found, and a hop

    [[nodiscard]] std::vector<MetricRow> rows() const;
};

struct HopsAnalysis
{
    std::vector<Hop> hops;
    std::vector<int> best;              // numbers (1 …) of the hops whose RSI are the best five
    double rsiBestMean = kNotAvailable; // m/s
    double meanContactTime = kNotAvailable; // ms, over the valid hops
    double meanFlightTime = kNotAvailable;  // ms
    std::vector<QualityFlag> flags;

    // The trial's row; each hop has its own.
    [[nodiscard]] std::vector<MetricRow> rows() const;
};

[[nodiscard]] DropJumpAnalysis analyzeDropJump(const ForceTrace& trace,
                                               const AnalysisOptions& options);
[[nodiscard]] HopsAnalysis analyzeHops(const ForceTrace& trace, const AnalysisOptions& options);
// The same of the program's own recordings.
[[nodiscard]] DropJumpAnalysis analyzeDropJump(const TestRecord& test,
                                               const AnalysisOptions& options);
[[nodiscard]] HopsAnalysis analyzeHops(const TestRecord& test, const AnalysisOptions& options);
