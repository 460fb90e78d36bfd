#include "core/analysis/jump_phases.h"

#include "core/analysis/jump_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFlightNoiseMarginMs = 10; // kept off both ends of the flight
constexpr int32_t kTakeoffFitMs = 8;         // of the final unloading, for the take-off instant
constexpr int32_t kMinTakeoffFitSamples = 4; // a parabola needs more than three
constexpr int32_t kOnsetAverageMs = 4;       // either side of a sample: the walk back's average
constexpr int32_t kTakeoffTailMs = 10;       // after the take-off sample: the force is down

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
    const int32_t n = f.size();
    const int32_t minLoaded = std::max(f.timebase.samples(kMinLandingMs), 1);
    int32_t i = std::max(from, 1);
    while (i < n) {
        if (!(f(i) < threshold && f(i - 1) >= threshold)) {
            ++i;
            continue;
        }
        // The stretch ends where the force rises above the threshold and stays there: a shorter
        // rise (the frame ringing, a spike) belongs to it.
        int32_t j = i;
        for (;;) {
            while (j < n && f(j) < threshold)
                ++j;
            int32_t k = j;
            while (k < n && f(k) >= threshold && k - j < minLoaded)
                ++k;
            if (j == n || k - j >= minLoaded)
                break;
            j = k;
        }
        if (j - i >= minLength || j == n)
            return {i, j};
        i = j;
    }
    return {};
}

Flight findFlight(const ForceTrace& f, int32_t from, double takeoffThreshold)
{
    Flight flight;
    const int32_t n = f.size();
    const Gap gap = findGap(f, from, takeoffThreshold, f.timebase.samples(kMinFlightRunMs));
    flight.threshold = takeoffThreshold;
    if (gap.from == kNoIndex)
        return flight;
    const int32_t margin = f.timebase.samples(kFlightNoiseMarginMs);
    if (gap.to - gap.from >= 4 * margin) {
        // A recording that ends in the flight has its empty plate up to its end.
        const MeanSd empty = meanSd(f, gap.from + margin, gap.to < n ? gap.to - margin : n);
        flight.emptyLevel = empty.mean;
        flight.emptySd = empty.sd;
        flight.threshold = std::min(
            std::max(empty.mean + kEmptyPlateSds * empty.sd, kMinEmptyThreshold), takeoffThreshold);
    }
    flight.takeoff = gap.from;
    while (flight.takeoff + 1 < gap.to && f(flight.takeoff) >= flight.threshold)
        ++flight.takeoff;
    if (gap.to < n) {
        flight.landing = gap.to;
        while (flight.landing - 1 > flight.takeoff && f(flight.landing - 1) >= flight.threshold)
            --flight.landing;
    }
    return flight;
}

namespace {

// The first sample from which someone stands on the plate, when its first second is empty (a
// recording that starts before the step-on); 0 when someone is on it from the start.
int32_t steppedOn(const ForceTrace& f, int32_t searchEnd)
{
    const int32_t second = std::min(f.timebase.samples(kQuietWindowMs), searchEnd);
    if (second < 1 || !(f(0) < kMinBodyWeightN))
        return 0;
    std::vector<double> first(f.total.begin(), f.total.begin() + second);
    std::nth_element(first.begin(), first.begin() + second / 2, first.end());
    if (!(first[static_cast<size_t>(second / 2)] < kMinBodyWeightN))
        return 0;
    int32_t i = 0;
    while (i < searchEnd && f(i) < kMinBodyWeightN)
        ++i;
    return i;
}

// The quietest second of samples from … to − 1: its first sample.
int32_t quietestSecond(const ForceTrace& f, int32_t from, int32_t to, int32_t second)
{
    // Sums relative to the first sample keep the squares small.
    const double base = f(from);
    double sum = 0.0, squares = 0.0;
    for (int32_t i = from; i < from + second; ++i) {
        sum += f(i) - base;
        squares += (f(i) - base) * (f(i) - base);
    }
    int32_t best = from;
    double bestSpread = squares - sum * sum / second;
    for (int32_t i = from + second; i < to; ++i) {
        const double in = f(i) - base, out = f(i - second) - base;
        sum += in - out;
        squares += in * in - out * out;
        const double spread = squares - sum * sum / second;
        if (spread < bestSpread) {
            bestSpread = spread;
            best = i - second + 1;
        }
    }
    return best;
}

} // namespace

QuietStart findQuietStanding(const ForceTrace& f, int32_t searchEnd)
{
    const double floor = 2.0 * std::abs(f.resolutionN);
    // A recording that starts on the empty plate is weighed once someone has stepped on.
    const int32_t on = steppedOn(f, searchEnd);
    QuietStart q;
    if (on == 0) {
        q = findQuietStart(f, searchEnd, floor, true);
    } else {
        ForceTrace rest;
        rest.timebase = f.timebase;
        rest.resolutionN = f.resolutionN;
        rest.total.assign(f.total.begin() + on, f.total.begin() + searchEnd);
        q = findQuietStart(rest, searchEnd - on, floor, true);
        for (int32_t* index : {&q.begin, &q.firstMove, &q.weighFrom, &q.weighTo})
            *index += on;
    }
    // A standing that sways more than a weighing may is steady enough when its quietest second
    // is: one quiet second before the movement is what a weighing needs. The body weight stays
    // the whole standing's mean, where the sway averages out; a second's mean sits on its crest.
    const int32_t second = f.timebase.samples(kQuietWindowMs);
    if (q.sd > kWeighingSdLimit * q.mean && q.firstMove - q.begin > second && second > 1) {
        const int32_t from = quietestSecond(f, q.begin, q.firstMove, second);
        const MeanSd w = meanSd(f, from, from + second);
        if (w.sd < q.weightSd) {
            q.weightSd = w.sd;
            q.weighFrom = from;
            q.weighTo = from + second;
        }
    }
    return q;
}

int32_t backToQuietBand(const ForceTrace& f, int32_t exit, int32_t rough, int32_t from,
                        bool smoothStart)
{
    // The level and the noise just before the movement: a window that ends 50 ms before the
    // rough start (which can be late by a few tens of ms on a smooth start, never early). Sway is
    // slow, so the level there is the force's own, not the mean of the whole standing.
    const Timebase& tb = f.timebase;
    const int32_t window = tb.samples(kOnsetWindowMs);
    const int32_t windowEnd = std::max(from, rough - tb.samples(kOnsetWindowGapMs));
    const int32_t windowStart = std::max(from, windowEnd - window);
    if (windowEnd - windowStart < window / 2)
        return rough;
    // The level as a straight line through the window, carried on: the sway keeps drifting.
    const double count = windowEnd - windowStart;
    const double centre = (windowStart + windowEnd - 1) / 2.0;
    double mean = 0.0, slope = 0.0, spread = 0.0;
    for (int32_t i = windowStart; i < windowEnd; ++i)
        mean += f(i) / count;
    for (int32_t i = windowStart; i < windowEnd; ++i) {
        slope += (i - centre) * (f(i) - mean);
        spread += (i - centre) * (i - centre);
    }
    slope /= spread;
    auto level = [&](int32_t i) { return mean + slope * (i - centre); };
    double noise = 0.0; // of the sample-to-sample change, which the sway hardly touches
    for (int32_t i = windowStart + 1; i < windowEnd; ++i)
        noise += (f(i) - f(i - 1)) * (f(i) - f(i - 1));
    noise = std::sqrt(noise / (2.0 * (count - 1)));
    const double band = std::max(kQuietBandSds * noise, std::abs(f.resolutionN));
    // Back from the crossing while the force, averaged over nine milliseconds, stays outside the
    // band on the side of the movement.
    const double side = f(exit) > level(exit) ? 1.0 : -1.0;
    const int32_t half = tb.samples(kOnsetAverageMs);
    auto average = [&](int32_t i) {
        const int32_t lo = std::max(i - half, from), hi = std::min(i + half + 1, f.size());
        double sum = 0.0;
        for (int32_t k = lo; k < hi; ++k)
            sum += f(k);
        return sum / (hi - lo);
    };
    // A sample alone back inside the band also ends the walk, so that a step is not smeared.
    auto outside = [&](int32_t i, double times) {
        return (average(i) - level(i)) * side > times * band &&
               (f(i) - level(i)) * side > times * band;
    };
    int32_t i = exit;
    while (i > windowEnd && outside(i - 1, 4.0))
        --i;
    const int32_t fourBands = i;
    while (i > windowEnd && outside(i - 1, 1.0))
        --i;
    if (!smoothStart)
        return std::min(i, rough);
    // A smooth start leaves the level as the square of the time, a steep one as a line or a
    // step, and the first newtons of a smooth one hide in the noise. So the start is where a
    // departure a·uⁿ (n 0, 1 or 2, u the time since the start) fitted to the first part of the
    // movement best explains the samples, with the force at its level before it. The first
    // guess: a square began as far before the band's crossing as four bands lie after it.
    const int32_t rise = fourBands - i;
    const int32_t guess = std::max(windowEnd, i - rise);
    if (rise > tb.samples(kMaxOnsetFitRiseMs))
        return std::min(guess, rough); // no start of a jump: too slow to fit
    const int32_t extra = tb.samples(kOnsetFitExtraMs);
    const int32_t fitEnd = std::min(f.size(), i + 2 * rise + extra);
    auto departure = [&](int32_t t) { return (f(t) - level(t)) * side; };
    // The residual of a start t0 is the sum of all squared departures (the same for every t0)
    // less sxy² / sxx of the fitted part, so only that gain is compared. Moments about the first
    // sample searched keep the sums small; walking t0 back adds one sample to each.
    const int32_t first = std::max(windowEnd, i - 3 * rise - extra);
    double m0 = 0.0, m1 = 0.0, m2 = 0.0; // Σ d, Σ k·d, Σ k²·d over t0 … fitEnd − 1
    for (int32_t t = i + 1; t < fitEnd; ++t) {
        const double k = t - first, d = departure(t);
        m0 += d;
        m1 += k * d;
        m2 += k * k * d;
    }
    std::array<double, 3> sxx{}; // Σ uⁿ·uⁿ over the fitted part, u = k − k0 + ½
    for (int32_t t = i + 1; t < fitEnd; ++t) {
        const double u = (t - i - 1) + 0.5;
        sxx[0] += 1.0;
        sxx[1] += u * u;
        sxx[2] += u * u * u * u;
    }
    std::vector<std::array<double, 3>> gains(static_cast<size_t>(i - first + 1));
    for (int32_t t0 = i; t0 >= first; --t0) {
        const double k0 = t0 - first, d = departure(t0);
        m0 += d;
        m1 += k0 * d;
        m2 += k0 * k0 * d;
        const double u = (fitEnd - 1 - t0) + 0.5; // the longest u now fitted
        sxx[0] += 1.0;
        sxx[1] += u * u;
        sxx[2] += u * u * u * u;
        const double c = k0 - 0.5; // u = k − c
        const std::array<double, 3> sxy{m0, m1 - c * m0, m2 - 2.0 * c * m1 + c * c * m0};
        for (size_t power = 0; power < 3; ++power) // a ≥ 0: away from the level only
            gains[static_cast<size_t>(t0 - first)][power] =
                sxy[power] > 0.0 ? sxy[power] * sxy[power] / sxx[power] : 0.0;
    }
    double bestGain = -1.0;
    int32_t best = guess;
    for (size_t power = 0; power < 3; ++power)
        for (int32_t t0 = first; t0 <= i; ++t0)
            if (gains[static_cast<size_t>(t0 - first)][power] > bestGain) {
                bestGain = gains[static_cast<size_t>(t0 - first)][power];
                best = t0;
            }
    return std::min(best, rough);
}

Onset findOnset(const ForceTrace& f, const QuietStart& quiet, int32_t searchEnd, double onsetSds)
{
    Onset o;
    const double limit =
        std::max({onsetSds * quiet.sd, 0.01 * std::abs(quiet.mean), 2.0 * std::abs(f.resolutionN)});
    const int32_t stretch = f.timebase.samples(kQuietStretchMs);
    int32_t runStart = quiet.begin;
    int32_t firstExit = kNoIndex;
    for (int32_t i = quiet.begin; i < searchEnd; ++i) {
        if (std::abs(f(i) - quiet.mean) <= limit)
            continue;
        if (firstExit == kNoIndex)
            firstExit = i;
        if (i - runStart >= stretch)
            o.exit = i;
        runStart = i + 1;
    }
    if (o.exit == kNoIndex)
        o.exit = firstExit;
    if (o.exit != kNoIndex) {
        const int32_t rough = excursionStart(f, o.exit, quiet.mean, limit / 2.0);
        o.onset = backToQuietBand(f, o.exit, rough, quiet.begin, true);
    }
    return o;
}

double lowestForceBelow(const ForceTrace& f, int32_t from, int32_t searchEnd, double level)
{
    double lowest = f(from);
    for (int32_t i = from; i < searchEnd && f(i) < level; ++i)
        lowest = std::min(lowest, f(i));
    return lowest;
}

int32_t landingPeak(const ForceTrace& f, int32_t landing, int32_t end)
{
    const int32_t landingEnd =
        std::min({f.size(), landing + f.timebase.samples(kLandingWindowMs), end});
    int32_t peak = landing;
    for (int32_t i = landing; i < landingEnd; ++i)
        if (f(i) > f(peak))
            peak = i;
    return peak;
}

bool standsStill(const ForceTrace& f, const QuietStart& quiet, int32_t from, int32_t to,
                 double onsetSds)
{
    const double limit =
        std::max({onsetSds * quiet.sd, 0.01 * std::abs(quiet.mean), 2.0 * std::abs(f.resolutionN)});
    const int32_t stretch = f.timebase.samples(kQuietStretchMs);
    int32_t run = 0;
    for (int32_t i = std::max(from, 0); i < std::min(to, f.size()); ++i) {
        run = std::abs(f(i) - quiet.mean) <= limit ? run + 1 : 0;
        if (run >= stretch)
            return true;
    }
    return false;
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
            } else if (vMin < -kMinDescentVelocity && v >= 0.0) {
                d.lowest = i;
                d.lowestX = x;
            }
        }
        const double before = v;
        v += f.timebase.perSample((f(i) - weight) / mass);
        x += f.timebase.perSample((before + v) / 2.0);
        d.peakPower = std::max(d.peakPower, f(i) * v);
    }
    if (vMin >= -kMinDescentVelocity) {
        // No downward movement beyond the noise: the push starts at the onset.
        d.lowest = onset;
        d.minVelocity = onset;
        d.lowestX = 0.0;
    }
    d.velocity = v;
    return d;
}

double takeoffInstant(const ForceTrace& f, const Flight& flight, int32_t from)
{
    // The last sample above the empty plate's level (by 2 SD of its noise), and a parabola
    // fitted to the samples before it, followed down to the level. A final unloading that
    // flattens out (the force falls as the square of the time left) reaches the level with no
    // slope, where a line through the last two samples cuts it off milliseconds early; a steep
    // end stays a line. The last sample is left out, as the recording's three-sample smoothing
    // bends it toward the flight. Each force stands for the middle of its millisecond.
    const double level = std::isfinite(flight.emptyLevel) ? flight.emptyLevel : 0.0;
    const double band = std::max(std::isfinite(flight.emptySd) ? 2.0 * flight.emptySd : 0.0,
                                 std::abs(f.resolutionN));
    // Never into the flight: the force is down at the empty plate a few ms after the take-off,
    // whatever the empty plate's noise reads later on.
    const int32_t end = std::min(flight.landing != kNoIndex ? flight.landing : f.size(),
                                 flight.takeoff + f.timebase.samples(kTakeoffTailMs));
    int32_t j = std::max(flight.takeoff - 1, from);
    while (j + 1 < end && f(j + 1) > level + band)
        ++j;
    const int32_t fitSamples = std::max(f.timebase.samples(kTakeoffFitMs), kMinTakeoffFitSamples);
    const int32_t first = j - fitSamples;
    if (first < from || !(f(j - 1) > level) || !(f(first) > f(j - 1)))
        return j + 1.0;
    // Least squares y = a u² + b u + c with u centred on the fitted samples, so the sums stay
    // small: Σu = Σu³ = 0.
    const double centre = (first + j - 1) / 2.0;
    double su2 = 0.0, su4 = 0.0, sy = 0.0, suy = 0.0, su2y = 0.0;
    for (int32_t i = first; i < j; ++i) {
        const double u = i - centre, y = f(i) - level;
        su2 += u * u;
        su4 += u * u * u * u;
        sy += y;
        suy += u * y;
        su2y += u * u * y;
    }
    const double count = fitSamples;
    const double b = suy / su2;
    const double a = (su2y - su2 * sy / count) / (su4 - su2 * su2 / count);
    const double c = (sy - a * su2) / count;
    const double last = j - 1 - centre;
    const double slope = 2.0 * a * last + b;
    double u = slope < 0.0 ? last - (a * last * last + b * last + c) / slope : last + 1.0;
    if (a > 0.0 && b < 0.0) {
        // A curve that flattens out within the fitted span's length is followed to its lowest
        // point: the last newton or two of such an unloading is lost in the readings'
        // resolution and the smoothing's truncation (a third of a count), so a crossing of the
        // level would come a millisecond or two early. A steep end bends far too little to
        // flatten out that soon and is followed to the level.
        const double vertex = -b / (2.0 * a);
        const double disc = b * b - 4.0 * a * c;
        if (vertex <= last + fitSamples || disc <= 0.0)
            u = vertex;
        else
            u = (-b - std::sqrt(disc)) / (2.0 * a);
    }
    if (!std::isfinite(u))
        return j + 1.0;
    // Within half a millisecond before the last sample above the level and two after it.
    const double perMs = f.timebase.rateHz() / 1000.0;
    return std::clamp(centre + u + 0.5, j - 0.5 * perMs, j + 2.0 * perMs);
}

double velocityAtTakeoff(const ForceTrace& f, const Flight& flight, int32_t onset, double velocity,
                         double weight, double mass)
{
    // All the force measured up to two samples after the take-off instant counts: the
    // recording's three-sample smoothing spreads the last of the push into the flight. Gravity
    // only acts on the body on the plate until the instant.
    const double instant = takeoffInstant(f, flight, onset);
    const int32_t end = flight.landing != kNoIndex ? flight.landing : f.size();
    const int32_t through = std::min(static_cast<int32_t>(std::floor(instant)) + 2, end);
    double v = velocity;
    for (int32_t i = flight.takeoff; i < through; ++i)
        v += f.timebase.perSample((f(i) - weight) / mass);
    v += f.timebase.perSample((through - instant) * kGravity);
    return v;
}

void addWeighingFlags(std::vector<QualityFlag>& flags, const QuietStart& quiet,
                      std::optional<float> storedMass, int32_t minQuietMs, Timebase timebase)
{
    if (quiet.weightSd > kWeighingSdLimit * quiet.weight)
        flags.push_back({QualityFlagKind::UnstableWeighing,
                         format("unstable weighing: the force at the start varies by %.1f N "
                                "(SD), more than %.1f N (1 %% of body weight)",
                                quiet.weightSd, kWeighingSdLimit * quiet.weight)});
    const double weighed = static_cast<double>(storedMass.value_or(0.0f)) * kGravity;
    if (storedMass && !(std::abs(weighed - quiet.weight) <= kWeightMismatchLimit * quiet.weight))
        flags.push_back({QualityFlagKind::WeightMismatch,
                         format("weight from the weighing (%.1f kg) and at the start of the "
                                "recording (%.1f kg) differ by more than 2 %%",
                                static_cast<double>(*storedMass), quiet.weight / kGravity)});
    const double standing = timebase.ms(quiet.firstMove - quiet.begin);
    if (standing < minQuietMs)
        flags.push_back({QualityFlagKind::ShortQuietStanding,
                         format("only %.0f ms of quiet standing before the movement, less than "
                                "%d ms",
                                standing, minQuietMs)});
}
