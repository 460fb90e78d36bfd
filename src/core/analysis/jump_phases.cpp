#include "core/analysis/jump_phases.h"

#include "core/analysis/jump_analysis.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kFlightNoiseMargin = 10; // samples kept off both ends of the flight

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

MeanSd meanSd(const ForceTrace& f, int32_t from, int32_t to)
{
    double sum = 0.0;
    for (int32_t i = from; i < to; ++i)
        sum += f(i);
    const double mean = sum / (to - from);
    double squares = 0.0;
    for (int32_t i = from; i < to; ++i)
        squares += (f(i) - mean) * (f(i) - mean);
    return {mean, to - from > 1 ? std::sqrt(squares / (to - from - 1)) : 0.0};
}

Gap findGap(const ForceTrace& f, int32_t from, double threshold, int32_t minLength)
{
    int32_t i = std::max(from, 1);
    while (i < f.n) {
        if (!(f(i) < threshold && f(i - 1) >= threshold)) {
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < f.n && f(j) < threshold)
            ++j;
        if (j - i >= minLength || j == f.n)
            return {i, j};
        i = j;
    }
    return {};
}

Flight findFlight(const ForceTrace& f, int32_t from, double takeoffThreshold)
{
    Flight flight;
    const Gap gap = findGap(f, from, takeoffThreshold, kMinFlightRunMs);
    flight.threshold = takeoffThreshold;
    if (gap.from == kNoIndex)
        return flight;
    if (gap.to < f.n && gap.to - gap.from >= 4 * kFlightNoiseMargin) {
        const MeanSd empty = meanSd(f, gap.from + kFlightNoiseMargin, gap.to - kFlightNoiseMargin);
        flight.emptyLevel = empty.mean;
        flight.emptySd = empty.sd;
        flight.threshold = std::min(
            std::max(empty.mean + kEmptyPlateSds * empty.sd, kMinEmptyThreshold), takeoffThreshold);
    }
    flight.takeoff = gap.from;
    while (flight.takeoff + 1 < gap.to && f(flight.takeoff) >= flight.threshold)
        ++flight.takeoff;
    if (gap.to < f.n) {
        flight.landing = gap.to;
        while (flight.landing - 1 > flight.takeoff && f(flight.landing - 1) >= flight.threshold)
            --flight.landing;
    }
    return flight;
}

QuietStart findQuietStanding(const ForceTrace& f, int32_t searchEnd)
{
    const double floor = 2.0 * std::abs(f.gain);
    return findQuietStart(f.samples, f.gain, searchEnd, floor, true);
}

Onset findOnset(const ForceTrace& f, const QuietStart& quiet, int32_t searchEnd)
{
    Onset o;
    int32_t runStart = quiet.begin;
    int32_t firstExit = kNoIndex;
    for (int32_t i = quiet.begin; i < searchEnd; ++i) {
        if (std::abs(f(i) - quiet.mean) <= quiet.limit)
            continue;
        if (firstExit == kNoIndex)
            firstExit = i;
        if (i - runStart >= kQuietStretchMs)
            o.exit = i;
        runStart = i + 1;
    }
    if (o.exit == kNoIndex)
        o.exit = firstExit;
    if (o.exit != kNoIndex)
        o.onset = excursionStart(f.samples, f.gain, o.exit, quiet.mean, quiet.limit / 2.0);
    return o;
}

double lowestForceBelow(const ForceTrace& f, int32_t from, int32_t searchEnd, double level)
{
    double lowest = f(from);
    for (int32_t i = from; i < searchEnd && f(i) < level; ++i)
        lowest = std::min(lowest, f(i));
    return lowest;
}

LandingPeak findLandingPeak(const ForceTrace& f, int32_t landing, double takeoffThreshold)
{
    LandingPeak r;
    const Gap again = findGap(f, landing, takeoffThreshold, kMinFlightRunMs);
    int32_t landingEnd = std::min(f.n, landing + kLandingWindowMs);
    if (again.from != kNoIndex) {
        r.secondTakeoff = again.from;
        landingEnd = std::min(landingEnd, again.from);
    }
    r.peak = landing;
    for (int32_t i = landing; i < landingEnd; ++i)
        if (f(i) > f(r.peak))
            r.peak = i;
    return r;
}

Descent integrateToTakeoff(const ForceTrace& f, int32_t onset, int32_t takeoff, double weight,
                           double mass)
{
    Descent d;
    double v = 0.0, x = 0.0, vMin = 0.0;
    d.minVelocity = onset;
    for (int32_t i = onset; i < takeoff; ++i) {
        if (d.lowest == kNoIndex) {
            if (v < vMin) {
                vMin = v;
                d.minVelocity = i;
            } else if (vMin < 0.0 && v >= 0.0) {
                d.lowest = i;
                d.lowestX = x;
            }
        }
        const double before = v;
        v += (f(i) - weight) / mass / 1000.0;
        x += (before + v) / 2000.0;
        d.peakPower = std::max(d.peakPower, f(i) * v);
    }
    if (vMin == 0.0)
        d.lowest = onset; // no downward movement: the push starts at the onset
    d.velocity = v;
    return d;
}

double velocityAtTakeoff(const ForceTrace& f, int32_t onset, int32_t takeoff, int32_t landing,
                         double velocity, double mass)
{
    // The recording is smoothed over three samples, which spreads the last of the push into the
    // first flight samples and can put the take-off sample one late. The velocity is therefore
    // taken at the instant the force line through the last two loaded samples reaches zero,
    // with the push's remaining impulse added; the take-off index stays a whole sample.
    double v = velocity;
    double instant = takeoff;
    if (takeoff - 2 >= onset) {
        const double f1 = f(takeoff - 2), f2 = f(takeoff - 1);
        if (f1 > f2)
            instant = std::clamp(takeoff - 1 + f2 / (f1 - f2), takeoff - 1.0, double(takeoff));
    }
    const int32_t spillEnd = std::min(takeoff + 2, landing != kNoIndex ? landing : f.n);
    for (int32_t i = takeoff; i < spillEnd; ++i)
        v += f(i) / mass / 1000.0;
    v += (takeoff - instant) * kGravity / 1000.0;
    return v;
}

void addWeighingFlags(std::vector<QualityFlag>& flags, const QuietStart& quiet, float storedMass,
                      int32_t minQuietMs)
{
    if (quiet.sd > kWeighingSdLimit * quiet.mean)
        flags.push_back({QualityFlagKind::UnstableWeighing,
                         format("unstable weighing: the force at the start varies by %.1f N "
                                "(SD), more than %.1f N (1 %% of body weight)",
                                quiet.sd, kWeighingSdLimit * quiet.mean)});
    const double weighed = static_cast<double>(storedMass) * kGravity;
    if (!(std::abs(weighed - quiet.mean) <= kWeightMismatchLimit * quiet.mean))
        flags.push_back({QualityFlagKind::WeightMismatch,
                         format("weight from the weighing (%.1f kg) and at the start of the "
                                "recording (%.1f kg) differ by more than 2 %%",
                                static_cast<double>(storedMass), quiet.mean / kGravity)});
    const int32_t standing = quiet.firstMove - quiet.begin;
    if (standing < minQuietMs)
        flags.push_back({QualityFlagKind::ShortQuietStanding,
                         format("only %d ms of quiet standing before the movement, less than "
                                "%d ms",
                                standing, minQuietMs)});
}
