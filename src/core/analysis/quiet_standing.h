#pragma once

// The still stretch at the start of a recording that the jump and force analyses measure their
// baseline on, and the first movement that ends it.

#include "core/model/force_trace.h"

#include <cstdint>

struct QuietStart
{
    double mean = 0.0;     // N, of the still stretch: the level a movement leaves
    double sd = 0.0;       // N
    double limit = 0.0;    // N from the mean that counts as movement: 5 SD, at least the floor
    int32_t begin = 0;     // first sample of the still stretch
    int32_t firstMove = 0; // first sample of the first movement, or the search end
    // The weighing: the body weight is the still stretch's mean; its steadiness the SD of the
    // whole stretch, or of its quietest second when the whole one sways more than a weighing may
    // (samples weighFrom … weighTo − 1).
    double weight = 0.0;   // N
    double weightSd = 0.0; // N
    int32_t weighFrom = 0;
    int32_t weighTo = 0;
};

// Samples 0 … searchEnd − 1 of the trace. floor: the smallest limit, in N.
// afterSettling: a recording that begins while someone steps on is measured once the force has
// settled (jumps); otherwise a recording that begins on a rise has no still stretch (force
// tests start at the start force).
[[nodiscard]] QuietStart findQuietStart(const ForceTrace& f, int32_t searchEnd, double floor,
                                        bool afterSettling);

// First sample of the excursion from the level that contains sample i: back to the last
// crossing of the level, a sample within the tolerance of it, or where the force stopped
// approaching it; never before `from`.
[[nodiscard]] int32_t excursionStart(const ForceTrace& f, int32_t i, double level, double tolerance,
                                     int32_t from = 0);
