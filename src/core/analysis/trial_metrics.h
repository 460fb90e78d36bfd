#pragma once

// What the phase analyses of a recorded test give back: named metric rows for report tables
// and exports, and quality flags, each with a one-line reason for the operator.

#include "core/model/timebase.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A sample index that was not found.
inline constexpr int32_t kNoIndex = -1;

inline constexpr double kNotAvailable = std::numeric_limits<double>::quiet_NaN();

// The time of a sample in ms from the trace's first one, or not available.
inline double eventMs(Timebase timebase, int32_t index)
{
    return index == kNoIndex ? kNotAvailable : timebase.ms(index);
}

struct MetricRow
{
    const char* key;   // column name in exports, e.g. "height_flight_time_cm"
    const char* label; // for reports, e.g. "Jump height (flight time)"
    double value;      // kNotAvailable when the trial does not give it
    const char* unit;  // "cm", "N", ... ; "" for counts and indices
    int decimals;      // digits after the decimal point when shown
};

enum class QualityFlagKind
{
    UnstableWeighing,
    WeightMismatch,
    ShortQuietStanding,
    NoFlight,
    NoLanding,
    ShortFlight,
    LongFlight,
    SecondTakeoff,
    Clipped,
    SquatJumpCountermovement,
    LongContact,         // a drop jump's contact too long to be reactive
    DoubleContact,       // the feet left the plate briefly within the contact
    NoFinalStanding,     // no quiet standing after the final landing
    HopNotFound,         // a hop whose contact or flight cannot be found
    NotAHop,             // a contact too long for a hop
    PullCountermovement, // a dip below body weight before the pull
    NoPlateau,           // the force of a pull never levels off
    NoBaseline,          // a force test that starts at the start force
    FailedWeighing,      // nobody stood on the plate to be weighed: no figure from body weight
    ImplausibleVelocity, // a velocity no human jump has: withheld
    ImplausibleHeight,   // a height above what a human jumps: withheld
};

struct QualityFlag
{
    QualityFlagKind kind;
    std::string reason; // one line
};

// The flag's name in exports, e.g. "unstable_weighing".
const char* QualityFlagName(QualityFlagKind kind);

inline bool hasFlag(const std::vector<QualityFlag>& flags, QualityFlagKind kind)
{
    for (const QualityFlag& f : flags)
        if (f.kind == kind)
            return true;
    return false;
}
