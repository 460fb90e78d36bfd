#include "core/analysis/jump_analysis.h"

#include "core/analysis/jump_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kG = kGravity;
constexpr int32_t kMinWeighingMs = 20;

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

JumpAnalysis analyzeJump(const TestRecord& test, const AnalysisOptions& options)
{
    return analyzeJump(forceTraceOf(test), options);
}

JumpAnalysis analyzeJump(const ForceTrace& f, const AnalysisOptions& options)
{
    JumpAnalysis r;
    r.type = options.type;
    const Timebase& tb = f.timebase;
    JumpPhases& p = r.phases;

    if (f.clippedFrom != kNoIndex)
        r.flags.push_back({QualityFlagKind::Clipped,
                           format("readings at the plate's 12-bit maximum from sample %d on: the "
                                  "forces there are too low",
                                  f.clippedFrom)});
    if (f.size() < tb.samples(kMinWeighingMs)) {
        r.flags.push_back({QualityFlagKind::NoFlight, "no flight: the recording is too short"});
        return r;
    }
    if (!forcesFinite(f)) {
        r.flags.push_back(
            {QualityFlagKind::NoFlight, "no flight: the calibration's gain gives no forces"});
        return r;
    }

    const Flight flight = findFlight(f, 0, options.takeoffThreshold);
    p.takeoff = flight.takeoff;
    p.landing = flight.landing;
    r.takeoffThreshold = flight.threshold;

    // Quiet standing at the start: the weighing window ends where the first movement begins,
    // and the limit of that movement depends on the window's own spread.
    const int32_t searchEnd = p.takeoff != kNoIndex ? p.takeoff : f.size();
    const QuietStart quiet = findQuietStanding(f, searchEnd);
    p.quietStart = quiet.begin;
    p.quietEnd = quiet.firstMove;
    r.quietStanding = tb.ms(quiet.firstMove - quiet.begin);
    r.bodyWeight = quiet.mean;
    r.bodyWeightSd = quiet.sd;
    r.mass = quiet.mean / kG;
    addWeighingFlags(r.flags, quiet, f.storedMassKg, kMinQuietStandingMs, tb);

    const Onset onset = findOnset(f, quiet, searchEnd, options.onsetSds);
    p.onset = onset.onset;
    bool squatDip = false;
    if (onset.exit != kNoIndex && options.type == JumpType::Squat && f(onset.exit) < quiet.mean) {
        const double lowestForce = lowestForceBelow(f, onset.exit, searchEnd, quiet.mean);
        // A set percentage of body weight replaces the SD limit the exit was found with.
        squatDip = options.squatDipPercent <= 0.0 ||
                   quiet.mean - lowestForce > options.squatDipPercent / 100.0 * quiet.mean;
        if (squatDip)
            r.flags.push_back({QualityFlagKind::SquatJumpCountermovement,
                               format("countermovement in a squat jump: the force fell %.0f N "
                                      "below body weight before the push",
                                      quiet.mean - lowestForce)});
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
        const double flightMs = tb.ms(p.landing - p.takeoff);
        r.flightTime = flightMs;
        r.heightFlightTime = heightFromFlightTime(flightMs);
        if (flightMs < kMinFlightMs)
            r.flags.push_back({QualityFlagKind::ShortFlight,
                               format("flight of %.0f ms is too short for a jump (under %d ms)",
                                      flightMs, kMinFlightMs)});
        if (flightMs > kMaxFlightMs)
            r.flags.push_back({QualityFlagKind::LongFlight,
                               format("flight of %.0f ms is too long for a jump (over %d ms)",
                                      flightMs, kMaxFlightMs)});
        const LandingPeak landing = findLandingPeak(f, p.landing, options.takeoffThreshold);
        if (landing.secondTakeoff != kNoIndex)
            r.flags.push_back(
                {QualityFlagKind::SecondTakeoff,
                 format("second take-off %.0f ms after landing, at sample %d",
                        tb.ms(landing.secondTakeoff - p.landing), landing.secondTakeoff)});
        p.peakLanding = landing.peak;
        r.peakLandingForce = f(p.peakLanding);
    }

    if (p.onset == kNoIndex || !(r.mass > 0.0))
        return r;

    const double w = quiet.mean;
    const double m = r.mass;
    const Descent d = integrateToTakeoff(f, p.onset, p.takeoff, w, m);
    p.minVelocity = d.minVelocity;
    p.lowest = d.lowest;
    const double v = velocityAtTakeoff(f, flight, p.onset, d.velocity, w, m);
    r.takeoffVelocity = v;
    r.heightTakeoffVelocity = v > 0.0 ? v * v / (2.0 * kG) * 100.0 : 0.0;
    r.timeToTakeoff = tb.ms(p.takeoff - p.onset);
    if (r.timeToTakeoff > 0)
        r.rsiModified = r.heightTakeoffVelocity / 100.0 / (r.timeToTakeoff / 1000.0);
    if (p.takeoff > p.onset) {
        r.peakPower = d.peakPower;
        r.peakPowerPerKg = d.peakPower / m;
    }
    if (p.lowest == kNoIndex)
        return r;
    r.depth = -d.lowestX * 100.0;
    if (squatDip)
        r.countermovementDepth = r.depth;

    double braking = 0.0;
    for (int32_t i = p.minVelocity; i < p.lowest; ++i)
        braking += tb.perSample(f(i) - w);
    r.brakingImpulse = braking;
    if (p.lowest > p.minVelocity)
        r.meanBrakingRfd =
            (f(p.lowest) - f(p.minVelocity)) / (tb.ms(p.lowest - p.minVelocity) / 1000.0);
    if (p.takeoff > p.lowest) {
        double propulsive = 0.0, sum = 0.0, peak = f(p.lowest);
        for (int32_t i = p.lowest; i < p.takeoff; ++i) {
            propulsive += tb.perSample(f(i) - w);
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
    std::vector<MetricRow> out{
        {"onset_index", "Onset", index(phases.onset), "", 0},
        {"lowest_index", "Lowest point", index(phases.lowest), "", 0},
        {"takeoff_index", "Take-off", index(phases.takeoff), "", 0},
        {"landing_index", "Landing", index(phases.landing), "", 0},
        {"body_weight_n", "Body weight", bodyWeight, "N", 1},
        {"body_weight_sd_n", "Body weight SD", bodyWeightSd, "N", 2},
        {"quiet_standing_ms", "Quiet standing", quietStanding, "ms", 0},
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
    if (type == JumpType::Squat)
        out.push_back({"countermovement_depth_cm", "Countermovement depth before the push",
                       countermovementDepth, "cm", 2});
    return out;
}
