#include "core/analysis/jump_analysis.h"

#include "core/analysis/quiet_standing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kG = kGravity;
constexpr int32_t kMinWeighingSamples = 20;
constexpr int32_t kFlightNoiseMargin = 10; // samples kept off both ends of the flight

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// The record's forces in N, samples 0 … n − 1.
struct Forces
{
    const int32_t* samples;
    double gain;
    int32_t n;

    double operator()(int32_t i) const { return samples[i] * gain; }
};

struct MeanSd
{
    double mean = 0.0;
    double sd = 0.0;
};

MeanSd meanSd(const Forces& f, int32_t from, int32_t to)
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

struct Gap
{
    int32_t from = kNoIndex; // first sample below the threshold
    int32_t to = kNoIndex;   // first loaded sample after it, or n
};

// The first stretch below the threshold, of at least minLength samples unless it runs to the end,
// that follows a loaded sample at or after `from`.
Gap findGap(const Forces& f, int32_t from, double threshold, int32_t minLength)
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

} // namespace

int32_t firstClippedSample(const TestRecord& test)
{
    // Samples are stored with the truncated offset removed; the readings stop at 4095.
    const int32_t top = 4095 - static_cast<int32_t>(test.calibration.offset);
    const int32_t n = std::clamp(test.sampleCount, 0, kMaxSamples);
    for (int32_t i = 0; i < n; ++i)
        if (test.samples[static_cast<size_t>(i)] >= top)
            return i;
    return kNoIndex;
}

JumpAnalysis analyzeJump(const TestRecord& test, const JumpOptions& options)
{
    JumpAnalysis r;
    r.type = options.type;
    const Forces f{test.samples.data(), test.calibration.gain,
                   std::clamp(test.sampleCount, 0, kMaxSamples)};
    JumpPhases& p = r.phases;

    if (const int32_t clipped = firstClippedSample(test); clipped != kNoIndex)
        r.flags.push_back({QualityFlagKind::Clipped,
                           format("readings at the plate's 12-bit maximum from sample %d on: the "
                                  "forces there are too low",
                                  clipped)});
    if (f.n < kMinWeighingSamples) {
        r.flags.push_back({QualityFlagKind::NoFlight, "no flight: the recording is too short"});
        return r;
    }
    if (!std::isfinite(f.gain)) {
        r.flags.push_back(
            {QualityFlagKind::NoFlight, "no flight: the calibration's gain gives no forces"});
        return r;
    }

    // Flight: first found with the fixed threshold, then take-off and landing again with a
    // threshold from the noise of the empty plate in its middle.
    const Gap gap = findGap(f, 0, options.takeoffThreshold, kMinFlightRunMs);
    double threshold = options.takeoffThreshold;
    if (gap.from != kNoIndex) {
        if (gap.to < f.n && gap.to - gap.from >= 4 * kFlightNoiseMargin) {
            const MeanSd empty =
                meanSd(f, gap.from + kFlightNoiseMargin, gap.to - kFlightNoiseMargin);
            threshold =
                std::min(std::max(empty.mean + kEmptyPlateSds * empty.sd, kMinEmptyThreshold),
                         options.takeoffThreshold);
        }
        p.takeoff = gap.from;
        while (p.takeoff + 1 < gap.to && f(p.takeoff) >= threshold)
            ++p.takeoff;
        if (gap.to < f.n) {
            p.landing = gap.to;
            while (p.landing - 1 > p.takeoff && f(p.landing - 1) >= threshold)
                --p.landing;
        }
    }
    r.takeoffThreshold = threshold;

    // Quiet standing at the start: the weighing window ends where the first movement begins,
    // and the limit of that movement depends on the window's own spread.
    const int32_t searchEnd = p.takeoff != kNoIndex ? p.takeoff : f.n;
    const double floor = 2.0 * std::abs(static_cast<double>(test.calibration.gain));
    const QuietStart quiet = findQuietStart(f.samples, f.gain, searchEnd, floor, true);
    const MeanSd weight{quiet.mean, quiet.sd};
    const double limit = quiet.limit;
    const int32_t firstMove = quiet.firstMove;
    p.quietStart = quiet.begin;
    p.quietEnd = firstMove;
    r.quietStanding = firstMove - quiet.begin;
    r.bodyWeight = weight.mean;
    r.bodyWeightSd = weight.sd;
    r.mass = weight.mean / kG;

    if (weight.sd > kWeighingSdLimit * weight.mean)
        r.flags.push_back({QualityFlagKind::UnstableWeighing,
                           format("unstable weighing: the force at the start varies by %.1f N "
                                  "(SD), more than %.1f N (1 %% of body weight)",
                                  weight.sd, kWeighingSdLimit * weight.mean)});
    const double weighed = static_cast<double>(test.bodyMass) * kG;
    if (!(std::abs(weighed - weight.mean) <= kWeightMismatchLimit * weight.mean))
        r.flags.push_back({QualityFlagKind::WeightMismatch,
                           format("weight from the weighing (%.1f kg) and at the start of the "
                                  "recording (%.1f kg) differ by more than 2 %%",
                                  static_cast<double>(test.bodyMass), r.mass)});
    if (r.quietStanding < kMinQuietStandingMs)
        r.flags.push_back({QualityFlagKind::ShortQuietStanding,
                           format("only %d ms of quiet standing before the movement, less than "
                                  "%d ms",
                                  r.quietStanding, kMinQuietStandingMs)});

    // Onset: the movement that follows the last still stretch before take-off (the squat held
    // in a squat jump, the standing in a countermovement jump).
    int32_t runStart = quiet.begin;
    int32_t exit = kNoIndex;
    int32_t firstExit = kNoIndex;
    for (int32_t i = quiet.begin; i < searchEnd; ++i) {
        if (std::abs(f(i) - weight.mean) <= limit)
            continue;
        if (firstExit == kNoIndex)
            firstExit = i;
        if (i - runStart >= kQuietStretchMs)
            exit = i;
        runStart = i + 1;
    }
    if (exit == kNoIndex)
        exit = firstExit;
    if (exit != kNoIndex) {
        p.onset = excursionStart(f.samples, f.gain, exit, weight.mean, limit / 2.0);
        if (options.type == JumpType::Squat && f(exit) < weight.mean) {
            double lowestForce = f(exit);
            for (int32_t i = exit; i < searchEnd && f(i) < weight.mean; ++i)
                lowestForce = std::min(lowestForce, f(i));
            r.flags.push_back({QualityFlagKind::SquatJumpCountermovement,
                               format("countermovement in a squat jump: the force fell %.0f N "
                                      "below body weight before the push",
                                      weight.mean - lowestForce)});
        }
    }

    if (p.takeoff == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoFlight,
                           format("no flight: the force never fell below %.0f N after the plate "
                                  "was loaded",
                                  options.takeoffThreshold)});
        return r;
    }
    if (p.landing == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoLanding,
                           format("no landing: the plate stays empty from the take-off at sample "
                                  "%d to the end",
                                  p.takeoff)});
    } else {
        const int32_t flight = p.landing - p.takeoff;
        r.flightTime = flight;
        const double t = flight / 1000.0;
        r.heightFlightTime = kG * t * t / 8.0 * 100.0;
        if (flight < kMinFlightMs)
            r.flags.push_back({QualityFlagKind::ShortFlight,
                               format("flight of %d ms is too short for a jump (under %d ms)",
                                      flight, kMinFlightMs)});
        if (flight > kMaxFlightMs)
            r.flags.push_back({QualityFlagKind::LongFlight,
                               format("flight of %d ms is too long for a jump (over %d ms)", flight,
                                      kMaxFlightMs)});
        const Gap again = findGap(f, p.landing, options.takeoffThreshold, kMinFlightRunMs);
        int32_t landingEnd = std::min(f.n, p.landing + kLandingWindowMs);
        if (again.from != kNoIndex) {
            r.flags.push_back({QualityFlagKind::SecondTakeoff,
                               format("second take-off %d ms after landing, at sample %d",
                                      again.from - p.landing, again.from)});
            landingEnd = std::min(landingEnd, again.from);
        }
        p.peakLanding = p.landing;
        for (int32_t i = p.landing; i < landingEnd; ++i)
            if (f(i) > f(p.peakLanding))
                p.peakLanding = i;
        r.peakLandingForce = f(p.peakLanding);
    }

    if (p.onset == kNoIndex || !(r.mass > 0.0))
        return r;

    // Velocity and position of the centre of gravity at the start of each sample, from rest at
    // the onset: the net force of a sample acts over its millisecond.
    const double w = weight.mean;
    const double m = r.mass;
    double v = 0.0, x = 0.0, vMin = 0.0, lowestX = 0.0, peakPower = -1e300;
    p.minVelocity = p.onset;
    for (int32_t i = p.onset; i < p.takeoff; ++i) {
        if (p.lowest == kNoIndex) {
            if (v < vMin) {
                vMin = v;
                p.minVelocity = i;
            } else if (vMin < 0.0 && v >= 0.0) {
                p.lowest = i;
                lowestX = x;
            }
        }
        const double before = v;
        v += (f(i) - w) / m / 1000.0;
        x += (before + v) / 2000.0;
        peakPower = std::max(peakPower, f(i) * v);
    }
    if (vMin == 0.0)
        p.lowest = p.onset; // no downward movement: the push starts at the onset

    // The recording is smoothed over three samples, which spreads the last of the push into the
    // first flight samples and can put the take-off sample one late. The velocity is therefore
    // taken at the instant the force line through the last two loaded samples reaches zero,
    // with the push's remaining impulse added; the take-off index stays a whole sample.
    double instant = p.takeoff;
    if (p.takeoff - 2 >= p.onset) {
        const double f1 = f(p.takeoff - 2), f2 = f(p.takeoff - 1);
        if (f1 > f2)
            instant =
                std::clamp(p.takeoff - 1 + f2 / (f1 - f2), p.takeoff - 1.0, double(p.takeoff));
    }
    const int32_t spillEnd = std::min(p.takeoff + 2, p.landing != kNoIndex ? p.landing : f.n);
    for (int32_t i = p.takeoff; i < spillEnd; ++i)
        v += f(i) / m / 1000.0;
    v += (p.takeoff - instant) * kG / 1000.0;
    r.takeoffVelocity = v;
    r.heightTakeoffVelocity = v > 0.0 ? v * v / (2.0 * kG) * 100.0 : 0.0;
    r.timeToTakeoff = p.takeoff - p.onset;
    if (r.timeToTakeoff > 0)
        r.rsiModified = r.heightTakeoffVelocity / 100.0 / (r.timeToTakeoff / 1000.0);
    if (p.takeoff > p.onset) {
        r.peakPower = peakPower;
        r.peakPowerPerKg = peakPower / m;
    }
    if (p.lowest == kNoIndex)
        return r;
    r.depth = -lowestX * 100.0;

    double braking = 0.0;
    for (int32_t i = p.minVelocity; i < p.lowest; ++i)
        braking += (f(i) - w) / 1000.0;
    r.brakingImpulse = braking;
    if (p.lowest > p.minVelocity)
        r.meanBrakingRfd = (f(p.lowest) - f(p.minVelocity)) / ((p.lowest - p.minVelocity) / 1000.0);
    if (p.takeoff > p.lowest) {
        double propulsive = 0.0, sum = 0.0, peak = f(p.lowest);
        for (int32_t i = p.lowest; i < p.takeoff; ++i) {
            propulsive += (f(i) - w) / 1000.0;
            sum += f(i);
            peak = std::max(peak, f(i));
        }
        r.propulsiveImpulse = propulsive;
        r.meanPropulsiveForce = sum / (p.takeoff - p.lowest);
        r.peakPropulsiveForce = peak;
    }
    return r;
}

std::vector<MetricRow> JumpAnalysis::rows() const
{
    auto index = [](int32_t i) { return i == kNoIndex ? kNotAvailable : static_cast<double>(i); };
    return {
        {"onset_index", "Onset", index(phases.onset), "", 0},
        {"lowest_index", "Lowest point", index(phases.lowest), "", 0},
        {"takeoff_index", "Take-off", index(phases.takeoff), "", 0},
        {"landing_index", "Landing", index(phases.landing), "", 0},
        {"body_weight_n", "Body weight", bodyWeight, "N", 1},
        {"body_weight_sd_n", "Body weight SD", bodyWeightSd, "N", 2},
        {"quiet_standing_ms", "Quiet standing", static_cast<double>(quietStanding), "ms", 0},
        {"takeoff_threshold_n", "Take-off threshold", takeoffThreshold, "N", 1},
        {"height_takeoff_velocity_cm", "Jump height (take-off velocity)", heightTakeoffVelocity,
         "cm", 2},
        {"height_flight_time_cm", "Jump height (flight time)", heightFlightTime, "cm", 2},
        {"takeoff_velocity_m_s", "Take-off velocity", takeoffVelocity, "m/s", 3},
        {"flight_time_ms", "Flight time", flightTime, "ms", 0},
        {"time_to_takeoff_ms", "Time to take-off", timeToTakeoff, "ms", 0},
        {"rsi_modified_m_s", "RSI modified", rsiModified, "m/s", 3},
        {"depth_cm", "Countermovement depth", depth, "cm", 2},
        {"peak_propulsive_force_n", "Peak propulsive force", peakPropulsiveForce, "N", 1},
        {"mean_propulsive_force_n", "Mean propulsive force", meanPropulsiveForce, "N", 1},
        {"peak_power_w", "Peak power", peakPower, "W", 1},
        {"peak_power_w_kg", "Peak power per kg", peakPowerPerKg, "W/kg", 2},
        {"braking_impulse_n_s", "Braking net impulse", brakingImpulse, "N s", 2},
        {"propulsive_impulse_n_s", "Propulsive net impulse", propulsiveImpulse, "N s", 2},
        {"mean_braking_rfd_n_s", "Mean braking RFD", meanBrakingRfd, "N/s", 0},
        {"peak_landing_force_n", "Peak landing force", peakLandingForce, "N", 1},
    };
}
