#pragma once

// Phases and metrics of a jump recorded as a power test, found from the force alone: quiet
// standing, onset, unweighting, braking, propulsion, take-off, flight and landing. The velocity
// is integrated from the net force over the body mass from the onset on, independent of the
// series that the cursor-based results use. A plain function over the record: any thread, as
// long as nothing writes the record meanwhile.

#include "core/analysis/analysis_options.h"
#include "core/analysis/trial_metrics.h"
#include "core/model/force_trace.h"
#include "core/model/test_record.h"

#include <vector>

// Limits of the analysis (the metrics command's help repeats them).
inline constexpr int32_t kQuietWindowMs = 1000;      // first look at the standing; then all of it
inline constexpr int32_t kMinQuietStandingMs = 1000; // quiet standing wanted before moving
inline constexpr int32_t kQuietStretchMs = 250;      // stillness that precedes a movement
inline constexpr double kOnsetSds = 5.0;             // onset: force leaves body weight by this
inline constexpr double kWeighingSdLimit = 0.01;     // of body weight
inline constexpr double kMinBodyWeightN = 100.0;     // below it nobody stands on the plate
inline constexpr int32_t kMinWeighingStandMs = 100;  // shorter still standing weighs nobody
inline constexpr double kWeightMismatchLimit = 0.02;
inline constexpr int32_t kMinFlightMs = 100;
inline constexpr int32_t kMaxFlightMs = 1000;
inline constexpr int32_t kMinFlightRunMs = 10; // shorter gaps are dropouts, not flights
// A landing is a sustained rise: the force stays above the threshold this long. The frame
// ringing after a take-off or a landing crosses it for less.
inline constexpr int32_t kMinLandingMs = 20;
inline constexpr double kEmptyPlateSds = 5.0;
inline constexpr double kMinEmptyThreshold = 5.0; // N
inline constexpr int32_t kLandingWindowMs = 1000;
// Beyond these no human jump goes: a figure past them is withheld with a flag.
inline constexpr double kMaxTakeoffVelocity = 5.0; // m/s
inline constexpr double kMaxJumpHeightCm = 150.0;

struct JumpPhases
{
    int32_t quietStart = kNoIndex;  // the quiet standing at the start, once stepped on
    int32_t quietEnd = kNoIndex;    // its end: the first movement
    int32_t onset = kNoIndex;       // last crossing of body weight before the movement
    int32_t minVelocity = kNoIndex; // end of the unweighting, start of the braking
    int32_t lowest = kNoIndex;      // zero velocity: end of the braking, start of the propulsion
    int32_t takeoff = kNoIndex;     // first sample of the flight
    int32_t landing = kNoIndex;     // first loaded sample after the flight
    int32_t peakLanding = kNoIndex;
};

struct JumpAnalysis
{
    JumpType type = JumpType::Countermovement;
    Timebase timebase; // of the trace: the phases' times
    JumpPhases phases;

    double bodyWeight = kNotAvailable;       // N, quiet standing at the start of the recording
    double bodyWeightSd = kNotAvailable;     // N
    double mass = kNotAvailable;             // kg, bodyWeight / g
    double quietStanding = 0.0;              // ms of standing still before the first movement
    double takeoffThreshold = kNotAvailable; // N, as derived from the empty plate

    double takeoffVelocity = kNotAvailable;       // m/s
    double heightTakeoffVelocity = kNotAvailable; // cm
    double heightFlightTime = kNotAvailable;      // cm
    double flightTime = kNotAvailable;            // ms
    double timeToTakeoff = kNotAvailable;         // ms
    double rsiModified = kNotAvailable;           // m/s: height over time to take-off
    double depth = kNotAvailable;                 // cm the centre of gravity sinks
    double peakPropulsiveForce = kNotAvailable;   // N
    double meanPropulsiveForce = kNotAvailable;   // N
    double peakPower = kNotAvailable;             // W
    double peakPowerPerKg = kNotAvailable;        // W/kg
    double brakingImpulse = kNotAvailable;        // N s, net of body weight
    double propulsiveImpulse = kNotAvailable;     // N s, net of body weight
    double meanBrakingRfd = kNotAvailable;        // N/s
    double peakLandingForce = kNotAvailable;      // N
    // Squat jumps flagged for a countermovement: how far the centre of gravity sank in it.
    double countermovementDepth = kNotAvailable; // cm

    std::vector<QualityFlag> flags;
    // Several jumps in the recording: the rows of each, in order (the figures above are the
    // best one's); empty for one jump.
    std::vector<std::vector<MetricRow>> jumps;

    // The phase indices and metrics as rows, in a fixed order.
    [[nodiscard]] std::vector<MetricRow> rows() const;
};

// Phases and metrics of the jump in a trace.
[[nodiscard]] JumpAnalysis analyzeJump(const ForceTrace& trace, const AnalysisOptions& options);
// The same of the program's own recording (samples 0 … n − 1).
[[nodiscard]] JumpAnalysis analyzeJump(const TestRecord& test, const AnalysisOptions& options);
