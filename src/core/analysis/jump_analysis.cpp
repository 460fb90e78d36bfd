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

namespace {

constexpr int kMaxFlights = 100;            // looked at in one recording
constexpr int32_t kOwenOnsetLeadMs = 30;    // before the threshold crossing
constexpr double kMaxTakeoffVelocity = 5.0; // m/s: no human jump takes off faster

// The phases and figures of the jump whose flight this is, weighed on the quiet standing (no
// figure from the body weight when it weighed nobody); from: where its movement may begin (the
// standing, or the previous landing); end: where the landing window ends (the next flight's
// take-off, or the end); rebound: a second take-off right after the landing, or none.
JumpAnalysis jumpOf(const ForceTrace& f, const AnalysisOptions& options, QuietStart quiet,
                    bool weighed, const Flight& flight, int32_t from, int32_t end, int32_t rebound)
{
    JumpAnalysis r;
    r.type = options.type;
    r.timebase = f.timebase;
    const Timebase& tb = f.timebase;
    JumpPhases& p = r.phases;
    p.takeoff = flight.takeoff;
    p.landing = flight.landing;
    r.takeoffThreshold = flight.threshold;

    const int32_t searchEnd = p.takeoff != kNoIndex ? p.takeoff : f.size();
    quiet.begin = from;
    const Onset onset = findOnset(f, quiet, searchEnd, options.onsetSds);
    // The velocity is integrated from the fitted onset, where the body is still at rest, so
    // the heights do not depend on the rule; the rule places the onset the times count from.
    const int32_t integrateFrom = onset.onset;
    p.onset = onset.onset;
    if (onset.exit != kNoIndex && options.jumpOnset != JumpOnsetRule::Fitted)
        p.onset = options.jumpOnset == JumpOnsetRule::Threshold
                      ? onset.exit
                      : std::max(from, onset.exit - tb.samples(kOwenOnsetLeadMs));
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
    bool notAJump = false;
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
        if (flightMs > kMaxFlightMs) {
            // Off the plate for longer than any jump: stepped off and on again.
            notAJump = true;
            r.flags.push_back({QualityFlagKind::LongFlight,
                               format("flight of %.0f ms is too long for a jump (over %d ms): "
                                      "no jump figures",
                                      flightMs, kMaxFlightMs)});
        }
        if (rebound != kNoIndex)
            r.flags.push_back({QualityFlagKind::SecondTakeoff,
                               format("second take-off %.0f ms after landing, at sample %d",
                                      tb.ms(rebound - p.landing), rebound)});
        p.peakLanding = landingPeak(f, p.landing, end);
        r.peakLandingForce = f(p.peakLanding);
    }

    const double w = quiet.weight;
    const double m = w / kG;
    if (p.onset == kNoIndex || !weighed || !(m > 0.0))
        return r;

    const Descent d = integrateToTakeoff(f, integrateFrom, p.takeoff, w, m);
    p.minVelocity = d.minVelocity;
    p.lowest = d.lowest;
    const double v = velocityAtTakeoff(f, flight, integrateFrom, d.velocity, w, m);
    r.takeoffVelocity = v;
    r.heightTakeoffVelocity = v > 0.0 ? v * v / (2.0 * kG) * 100.0 : 0.0;
    r.timeToTakeoff = tb.ms(p.takeoff - p.onset);
    if (r.timeToTakeoff > 0)
        r.rsiModified = r.heightTakeoffVelocity / 100.0 / (r.timeToTakeoff / 1000.0);
    if (p.takeoff > integrateFrom) {
        r.peakPower = d.peakPower;
        r.peakPowerPerKg = d.peakPower / m;
    }
    if (p.lowest != kNoIndex) {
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
    }
    if (notAJump) {
        r.takeoffVelocity = r.heightTakeoffVelocity = r.heightFlightTime = r.rsiModified =
            kNotAvailable;
        return r;
    }
    // Numbers no human jump can have are the analysis failing, not a result.
    if (!(v >= 0.0 && v <= kMaxTakeoffVelocity)) {
        r.flags.push_back({QualityFlagKind::ImplausibleVelocity,
                           format("take-off velocity of %.2f m/s is not a jump's (0 to %.0f "
                                  "m/s): its heights and power are not shown",
                                  v, kMaxTakeoffVelocity)});
        r.takeoffVelocity = r.heightTakeoffVelocity = r.rsiModified = r.peakPower =
            r.peakPowerPerKg = kNotAvailable;
    }
    // A height above kMaxJumpHeightCm needs a faster take-off or a longer flight than a jump's:
    // both are withheld above.
    return r;
}

// Every figure that rests on the body weight, withheld.
void withholdWeighed(JumpAnalysis& r)
{
    JumpPhases& p = r.phases;
    p.minVelocity = p.lowest = kNoIndex;
    for (double* value :
         {&r.bodyWeight, &r.bodyWeightSd, &r.mass, &r.takeoffVelocity, &r.heightTakeoffVelocity,
          &r.rsiModified, &r.depth, &r.peakPropulsiveForce, &r.meanPropulsiveForce, &r.peakPower,
          &r.peakPowerPerKg, &r.brakingImpulse, &r.propulsiveImpulse, &r.meanBrakingRfd,
          &r.countermovementDepth})
        *value = kNotAvailable;
}

} // namespace

JumpAnalysis analyzeJump(const ForceTrace& f, const AnalysisOptions& options)
{
    JumpAnalysis r;
    r.type = options.type;
    r.timebase = f.timebase;
    const Timebase& tb = f.timebase;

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

    // The flights in order; each one after a landing is another jump when the athlete stood
    // still before it, a second take-off of the jump before it when not. One that never lands,
    // or lasts longer than a jump's flight, is stepping off.
    std::vector<Flight> flights{findFlight(f, 0, options.takeoffThreshold)};
    const Flight first = flights.front();

    // Quiet standing at the start: the weighing window ends where the first movement begins,
    // and the limit of that movement depends on the window's own spread.
    const int32_t searchEnd = first.takeoff != kNoIndex ? first.takeoff : f.size();
    const QuietStart quiet = findQuietStanding(f, searchEnd);
    std::vector<QualityFlag> weighing;
    addWeighingFlags(weighing, quiet, f.storedMassKg, kMinQuietStandingMs, tb);
    // Nobody weighed, or a still stretch too short to weigh anyone on.
    const bool weighed = quiet.weight >= kMinBodyWeightN &&
                         tb.ms(quiet.firstMove - quiet.begin) >= kMinWeighingStandMs;

    std::vector<int32_t> rebounds{kNoIndex};
    std::vector<int32_t> ends{f.size()};
    for (int32_t after = first.landing;
         after != kNoIndex && static_cast<int>(flights.size()) < kMaxFlights;) {
        const Flight next = findFlight(f, after, options.takeoffThreshold);
        if (next.takeoff == kNoIndex)
            break;
        if (ends.back() == f.size())
            ends.back() = next.takeoff;
        if (next.landing == kNoIndex || tb.ms(next.landing - next.takeoff) > kMaxFlightMs)
            break;
        if (weighed && standsStill(f, quiet, after, next.takeoff, options.onsetSds)) {
            flights.push_back(next);
            rebounds.push_back(kNoIndex);
            ends.push_back(f.size());
        } else if (rebounds.back() == kNoIndex) {
            rebounds.back() = next.takeoff;
        }
        after = next.landing;
    }

    std::vector<JumpAnalysis> jumps;
    for (size_t k = 0; k < flights.size(); ++k) {
        const int32_t from = k == 0 ? quiet.begin : flights[k - 1].landing;
        JumpAnalysis& j = jumps.emplace_back(
            jumpOf(f, options, quiet, weighed, flights[k], from, ends[k], rebounds[k]));
        // Every jump is weighed on the standing at the start.
        j.phases.quietStart = quiet.begin;
        j.phases.quietEnd = quiet.firstMove;
        j.quietStanding = tb.ms(quiet.firstMove - quiet.begin);
        if (weighed) {
            j.bodyWeight = quiet.weight;
            j.bodyWeightSd = quiet.weightSd;
            j.mass = quiet.weight / kG;
        } else {
            withholdWeighed(j);
        }
    }
    // The best jump is the trial's: the highest from its take-off velocity.
    auto better = [](const JumpAnalysis& a, const JumpAnalysis& b) {
        if (std::isnan(b.heightTakeoffVelocity))
            return !std::isnan(a.heightTakeoffVelocity) || a.heightFlightTime > b.heightFlightTime;
        return a.heightTakeoffVelocity > b.heightTakeoffVelocity;
    };
    size_t best = 0;
    for (size_t k = 1; k < jumps.size(); ++k)
        if (better(jumps[k], jumps[best]))
            best = k;
    r = jumps[best];
    std::vector<QualityFlag> flags = r.flags;
    r.flags.clear();
    if (f.clippedFrom != kNoIndex)
        r.flags.push_back({QualityFlagKind::Clipped,
                           format("readings at the plate's 12-bit maximum from sample %d on: the "
                                  "forces there are too low",
                                  f.clippedFrom)});
    r.flags.insert(r.flags.end(), weighing.begin(), weighing.end());
    r.flags.insert(r.flags.end(), flags.begin(), flags.end());
    if (!weighed)
        r.flags.push_back(
            {QualityFlagKind::FailedWeighing,
             quiet.weight >= kMinBodyWeightN
                 ? format("no weighing: the athlete stood still for %.0f ms only (under %d "
                          "ms), so nothing that rests on the body weight is shown",
                          tb.ms(quiet.firstMove - quiet.begin), kMinWeighingStandMs)
                 : format("no weighing: %.0f N at the start is nobody standing on the plate "
                          "(under %.0f N), so nothing that rests on the body weight is shown",
                          quiet.weight, kMinBodyWeightN)});
    if (jumps.size() > 1) {
        r.flags.push_back({QualityFlagKind::SecondTakeoff,
                           format("%zu jumps in the recording: the best, jump %zu, is shown, each "
                                  "one as a part",
                                  jumps.size(), best + 1)});
        for (const JumpAnalysis& j : jumps)
            r.jumps.push_back(j.rows());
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
    out.insert(out.end(),
               {
                   {"onset_at_ms", "Onset at", eventMs(timebase, phases.onset), "ms", 1},
                   {"lowest_at_ms", "Lowest point at", eventMs(timebase, phases.lowest), "ms", 1},
                   {"takeoff_at_ms", "Take-off at", eventMs(timebase, phases.takeoff), "ms", 1},
                   {"landing_at_ms", "Landing at", eventMs(timebase, phases.landing), "ms", 1},
               });
    return out;
}
