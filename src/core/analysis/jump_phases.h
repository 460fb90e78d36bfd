#pragma once

// The phase finders the jump, hop and pull analyses are built from, each usable on its own:
// the flight, the quiet standing, the onset, the landing and the integration of the net force
// from the onset to the take-off. Indices are samples of the trace; durations go through its
// timebase.

#include "core/analysis/quiet_standing.h"
#include "core/analysis/trial_metrics.h"
#include "core/model/force_trace.h"

#include <cstdint>
#include <optional>
#include <vector>

struct MeanSd
{
    double mean = 0.0;
    double sd = 0.0;
};

// Mean and sample SD of from … to − 1 (a non-empty range).
[[nodiscard]] MeanSd meanSd(const ForceTrace& f, int32_t from, int32_t to);

struct Gap
{
    int32_t from = kNoIndex; // first sample below the threshold
    int32_t to = kNoIndex;   // the landing after it, or n
};

// The first stretch below the threshold, of at least minLength samples unless it runs to the end,
// that follows a loaded sample at or after `from`. It ends at a landing: the first sample of at
// least kMinLandingMs above the threshold; a shorter rise is part of it.
[[nodiscard]] Gap findGap(const ForceTrace& f, int32_t from, double threshold, int32_t minLength);

struct Flight
{
    int32_t takeoff = kNoIndex; // first sample of the flight
    int32_t landing = kNoIndex; // first loaded sample after it; kNoIndex when it runs to the end
    double threshold = 0.0;     // N, the refined threshold take-off and landing were found with
    double emptyLevel = kNotAvailable; // N, mean of the empty plate in the flight's middle
    double emptySd = kNotAvailable;    // N
};

// The first flight at or after `from`: found with the fixed threshold, then take-off and landing
// again with a threshold from the noise of the empty plate in its middle.
[[nodiscard]] Flight findFlight(const ForceTrace& f, int32_t from, double takeoffThreshold);

// The quiet standing at the start, before searchEnd, once the force has settled.
[[nodiscard]] QuietStart findQuietStanding(const ForceTrace& f, int32_t searchEnd);

struct Onset
{
    int32_t onset = kNoIndex; // first sample of the movement
    int32_t exit = kNoIndex;  // where the force left the limit around body weight
};

inline constexpr int32_t kOnsetWindowMs = 100;     // level and noise just before a movement
inline constexpr int32_t kOnsetWindowGapMs = 50;   // kept between that window and the rough start
inline constexpr double kQuietBandSds = 3.0;       // of the sample noise: still at that level
inline constexpr int32_t kOnsetFitExtraMs = 20;    // of the movement fitted beyond its crossings
inline constexpr int32_t kMaxOnsetFitRiseMs = 100; // from one band to four: slower is no jump

// The movement that follows the last still stretch before searchEnd (the squat held in a squat
// jump, the standing in a countermovement jump): where the force leaves body weight by
// onsetSds × SD (at least 1 % of it), followed back to where it last left the quiet band of the
// level just before, and from there to the start of the departure that best fits the samples.
[[nodiscard]] Onset findOnset(const ForceTrace& f, const QuietStart& quiet, int32_t searchEnd,
                              double onsetSds);

// From `exit`, a sample outside the band of a movement, back to where the force last left the
// quiet band of the level before `rough` (an estimate of the start that is never early); from:
// the first sample of the still stretch. smoothStart: the movement may leave the level with no
// slope (an unweighting), so its start lies further back than the band's crossing.
[[nodiscard]] int32_t backToQuietBand(const ForceTrace& f, int32_t exit, int32_t rough,
                                      int32_t from, bool smoothStart);

// Lowest force from `from` while it stays below the level, before searchEnd.
[[nodiscard]] double lowestForceBelow(const ForceTrace& f, int32_t from, int32_t searchEnd,
                                      double level);

// The highest force within the landing window, which ends early at `end` (a second take-off).
[[nodiscard]] int32_t landingPeak(const ForceTrace& f, int32_t landing, int32_t end);

// Whether the force stands still at the quiet standing's level (within the onset's limit) for
// kQuietStretchMs somewhere in from … to − 1: the athlete stood between two flights.
[[nodiscard]] bool standsStill(const ForceTrace& f, const QuietStart& quiet, int32_t from,
                               int32_t to, double onsetSds);

// m/s: a slower sinking before the push is the noise of the force, not a movement.
inline constexpr double kMinDescentVelocity = 0.005;

struct Descent
{
    int32_t minVelocity = kNoIndex; // end of the unweighting
    int32_t lowest = kNoIndex;      // zero velocity again: start of the propulsion
    double lowestX = 0.0;           // m, position of the centre of gravity there
    double velocity = 0.0;          // m/s at the start of the take-off sample
    double peakPower = -1e300;      // W
};

// Velocity and position of the centre of gravity at the start of each sample, from rest at the
// onset to the take-off: the net force of a sample acts over its sample period.
[[nodiscard]] Descent integrateToTakeoff(const ForceTrace& f, int32_t onset, int32_t takeoff,
                                         double weight, double mass);

// The instant (a fractional sample index) the force of the take-off reaches, or flattens out
// at, the empty plate's level measured in the flight; from: first sample that may be looked at.
[[nodiscard]] double takeoffInstant(const ForceTrace& f, const Flight& flight, int32_t from);

// The velocity at the take-off instant, given the velocity at the start of the take-off sample
// (the flight's first) and the body weight and mass the velocity was integrated with.
[[nodiscard]] double velocityAtTakeoff(const ForceTrace& f, const Flight& flight, int32_t onset,
                                       double velocity, double weight, double mass);

// Jump height in cm from a flight time in ms.
inline double heightFromFlightTime(double ms)
{
    const double t = ms / 1000.0;
    return kGravity * t * t / 8.0 * 100.0;
}

// Flags of the weighing at the start: its spread, its difference from the mass the test was
// stored with (when it was stored with one), and a standing shorter than minQuietMs.
void addWeighingFlags(std::vector<QualityFlag>& flags, const QuietStart& quiet,
                      std::optional<float> storedMass, int32_t minQuietMs, Timebase timebase);
