#include "core/analysis/reactive_analysis.h"

#include "core/analysis/jump_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

namespace {

constexpr double kG = kGravity;
constexpr double kStandingBand = 0.01;        // of body weight: standing still after the landing
constexpr int32_t kMinDoubleContactGapMs = 2; // shorter dips under the threshold are noise
constexpr int32_t kMinRecordingMs = 20;
constexpr int32_t kStandingAverageMs = 10; // a lone reading out of the standing's band is noise
constexpr int32_t kStepOffMs = 500;        // the unloading of stepping off the plate

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

bool usable(const ForceTrace& f, std::vector<QualityFlag>& flags)
{
    if (f.clippedFrom != kNoIndex)
        flags.push_back({QualityFlagKind::Clipped,
                         format("readings at the plate's 12-bit maximum from sample %d on: the "
                                "forces there are too low",
                                f.clippedFrom)});
    if (f.size() < f.timebase.samples(kMinRecordingMs) || !forcesFinite(f)) {
        flags.push_back({QualityFlagKind::NoFlight, "no flight: the recording is too short or "
                                                    "its calibration gives no forces"});
        return false;
    }
    return true;
}

struct Standing
{
    int32_t start = kNoIndex;
    int32_t end = kNoIndex;
    MeanSd weight;
};

// The quiet standing that ends the recording after `from` (or that comes before the step-off
// that ends it): back from its end while the force, averaged over 10 ms, stays within 1 % of the
// level of its last second.
Standing finalStanding(const ForceTrace& f, int32_t from)
{
    Standing s;
    const Timebase& tb = f.timebase;
    const int32_t wanted = tb.samples(kMinFinalStandingMs);
    auto medianBefore = [&](int32_t end) {
        std::vector<double> last(f.total.begin() + (end - wanted), f.total.begin() + end);
        std::nth_element(last.begin(), last.begin() + static_cast<long>(last.size() / 2),
                         last.end());
        return last[last.size() / 2];
    };
    int32_t end = f.size();
    if (end - from < wanted)
        return s;
    double median = medianBefore(end);
    if (!(median >= kMinBodyWeightN)) {
        // Stepped off at the end: the standing ends where the unloading began.
        while (end > from && f(end - 1) < kMinBodyWeightN)
            --end;
        end -= tb.samples(kStepOffMs);
        if (end - from < wanted)
            return s;
        median = medianBefore(end);
        if (!(median >= kMinBodyWeightN))
            return s; // nobody stands on the plate after the landing
    }
    const double band = std::max(kStandingBand * median, 5.0 * std::abs(f.resolutionN));
    const int32_t half = tb.samples(kStandingAverageMs) / 2;
    auto within = [&](int32_t i) {
        if (std::abs(f(i) - median) <= band)
            return true;
        // A lone reading out of the band is noise, not the end of the standing.
        const int32_t lo = std::max(i - half, from), hi = std::min(i + half + 1, end);
        double sum = 0.0;
        for (int32_t k = lo; k < hi; ++k)
            sum += f(k);
        return std::abs(sum / (hi - lo) - median) <= band;
    };
    int32_t i = end;
    while (i > from && within(i - 1))
        --i;
    if (end - i < wanted)
        return s;
    s.start = i;
    s.end = end;
    s.weight = meanSd(f, i, end);
    return s;
}

// A contact that starts at `contact` and the flight after it; short dips under the threshold
// within the contact (a double contact) are kept in the contact.
struct ContactFlight
{
    Flight flight;
    bool doubleContact = false;
};

ContactFlight flightAfter(const ForceTrace& f, int32_t contact, double threshold)
{
    ContactFlight r;
    const Timebase& tb = f.timebase;
    int32_t from = contact;
    for (;;) {
        r.flight = findFlight(f, from, threshold);
        if (r.flight.takeoff == kNoIndex || r.flight.landing == kNoIndex ||
            tb.ms(r.flight.landing - r.flight.takeoff) >= kMinFlightMs)
            return r;
        // Off the plate for less than a jump's flight: the same contact, touched twice.
        if (tb.ms(r.flight.landing - r.flight.takeoff) >= kMinDoubleContactGapMs)
            r.doubleContact = true;
        from = r.flight.landing;
    }
}

} // namespace

DropJumpAnalysis analyzeDropJump(const TestRecord& test, const AnalysisOptions& options)
{
    return analyzeDropJump(forceTraceOf(test), options);
}

HopsAnalysis analyzeHops(const TestRecord& test, const AnalysisOptions& options)
{
    return analyzeHops(forceTraceOf(test), options);
}

DropJumpAnalysis analyzeDropJump(const ForceTrace& f, const AnalysisOptions& options)
{
    DropJumpAnalysis r;
    r.timebase = f.timebase;
    const Timebase& tb = f.timebase;
    if (!usable(f, r.flags))
        return r;
    // The recording starts at the contact; an empty start is skipped.
    int32_t contact = 0;
    while (contact < f.size() && f(contact) < options.takeoffThreshold)
        ++contact;
    if (contact >= f.size()) {
        r.flags.push_back({QualityFlagKind::NoFlight, "no flight: the plate stays empty"});
        return r;
    }
    r.contact = contact;
    const ContactFlight cf = flightAfter(f, contact, options.takeoffThreshold);
    const Flight& flight = cf.flight;
    if (cf.doubleContact)
        r.flags.push_back({QualityFlagKind::DoubleContact,
                           "double contact: the feet left the plate briefly during the contact"});
    if (flight.takeoff == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoFlight,
                           format("no flight: the force never fell below %.0f N after the contact",
                                  options.takeoffThreshold)});
        return r;
    }
    r.takeoff = flight.takeoff;
    r.contactTime = tb.ms(r.takeoff - contact);
    r.peakLanding = contact;
    for (int32_t i = contact; i < r.takeoff; ++i)
        if (f(i) > f(r.peakLanding))
            r.peakLanding = i;
    r.peakLandingForce = f(r.peakLanding);
    r.timeToPeakLanding = tb.ms(r.peakLanding - contact);
    if (r.contactTime > options.contactLimitMs)
        r.flags.push_back({QualityFlagKind::LongContact,
                           format("contact of %.0f ms is too long for a reactive jump (over %.0f "
                                  "ms)",
                                  r.contactTime, options.contactLimitMs)});
    if (flight.landing == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoLanding,
                           format("no landing: the plate stays empty from the take-off at sample "
                                  "%d to the end",
                                  r.takeoff)});
        return r;
    }
    r.landing = flight.landing;
    r.flightTime = tb.ms(r.landing - r.takeoff);
    r.heightFlightTime = heightFromFlightTime(r.flightTime);
    r.rsi = r.heightFlightTime / 100.0 / (r.contactTime / 1000.0);
    r.flightContactRatio = r.flightTime / r.contactTime;
    if (r.heightFlightTime > kMaxJumpHeightCm) {
        r.flags.push_back({QualityFlagKind::ImplausibleHeight,
                           format("a flight of %.0f ms is no rebound (a height above %.0f cm): "
                                  "its height and RSI are not shown",
                                  r.flightTime, kMaxJumpHeightCm)});
        r.heightFlightTime = r.rsi = r.flightContactRatio = kNotAvailable;
    }

    const Standing standing = finalStanding(f, r.landing);
    if (standing.start == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoFinalStanding,
                           format("no quiet standing of %d ms after the final landing: the "
                                  "flight-time figures only",
                                  kMinFinalStandingMs)});
        return r;
    }
    r.standingStart = standing.start;
    r.bodyWeight = standing.weight.mean;
    r.bodyWeightSd = standing.weight.sd;
    const double w = r.bodyWeight;
    const double m = w / kG;
    if (!(m > 0.0))
        return r;
    // Backwards from the standing, where the body is at rest: the velocity at the start of each
    // sample is minus the net impulse from there to the standing.
    auto velocityAt = [&](int32_t i) {
        double v = 0.0;
        for (int32_t k = i; k < standing.start; ++k)
            v -= tb.perSample((f(k) - w) / m);
        return v;
    };
    // Take-off: the velocity at the start of the flight's first sample, then on to the instant
    // the force reached the empty plate's level, as in the jumps.
    r.takeoffVelocity = velocityAtTakeoff(f, flight, contact, velocityAt(flight.takeoff), w, m);
    r.heightTakeoffVelocity =
        r.takeoffVelocity > 0.0 ? r.takeoffVelocity * r.takeoffVelocity / (2.0 * kG) * 100.0 : 0.0;
    // Touch-down: the velocity at the contact, downwards.
    r.touchdownVelocity = -velocityAt(contact);
    r.dropHeight = r.touchdownVelocity > 0.0
                       ? r.touchdownVelocity * r.touchdownVelocity / (2.0 * kG) * 100.0
                       : 0.0;
    // Numbers no drop jump can have are the analysis failing, not a result.
    if (!(r.takeoffVelocity >= 0.0 && r.takeoffVelocity <= kMaxTakeoffVelocity)) {
        r.flags.push_back({QualityFlagKind::ImplausibleVelocity,
                           format("take-off velocity of %.2f m/s is not a jump's (0 to %.0f "
                                  "m/s): its height is not shown",
                                  r.takeoffVelocity, kMaxTakeoffVelocity)});
        r.takeoffVelocity = r.heightTakeoffVelocity = kNotAvailable;
    }
    if (!(r.touchdownVelocity >= 0.0)) {
        r.flags.push_back({QualityFlagKind::ImplausibleVelocity,
                           format("touch-down velocity of %.2f m/s points upwards: the drop "
                                  "height is not shown",
                                  r.touchdownVelocity)});
        r.touchdownVelocity = r.dropHeight = kNotAvailable;
    } else if (r.dropHeight > kMaxJumpHeightCm) {
        r.flags.push_back({QualityFlagKind::ImplausibleHeight,
                           format("drop height of %.0f cm from the touch-down velocity is above "
                                  "%.0f cm: not shown",
                                  r.dropHeight, kMaxJumpHeightCm)});
        r.touchdownVelocity = r.dropHeight = kNotAvailable;
    }
    return r;
}

HopsAnalysis analyzeHops(const ForceTrace& f, const AnalysisOptions& options)
{
    HopsAnalysis r;
    const Timebase& tb = f.timebase;
    if (!usable(f, r.flags))
        return r;
    // Every flight in turn; a hop is the contact between two flights and the flight after it.
    // The contact before the first flight is one only when it is short (the test may start
    // with a landing): a standing start is not.
    std::vector<Flight> flights;
    for (int32_t from = 0; flights.size() < 1000;) {
        const ContactFlight cf = flightAfter(f, from, options.takeoffThreshold);
        if (cf.flight.takeoff == kNoIndex)
            break;
        flights.push_back(cf.flight);
        if (cf.flight.landing == kNoIndex)
            break;
        from = cf.flight.landing;
    }
    if (flights.empty()) {
        r.flags.push_back(
            {QualityFlagKind::NoFlight,
             format("no flight: the force never fell below %.0f N", options.takeoffThreshold)});
        return r;
    }
    int32_t firstContact = 0;
    while (firstContact < flights[0].takeoff && f(firstContact) < options.takeoffThreshold)
        ++firstContact;
    auto addHop = [&](int32_t contact, const Flight& flight) {
        Hop h;
        h.timebase = tb;
        h.contact = contact;
        h.takeoff = flight.takeoff;
        h.landing = flight.landing;
        h.contactTime = tb.ms(flight.takeoff - contact);
        const int number = static_cast<int>(r.hops.size()) + 1;
        if (flight.landing == kNoIndex) {
            r.flags.push_back({QualityFlagKind::HopNotFound,
                               format("hop %d: no landing after its take-off at sample %d", number,
                                      flight.takeoff)});
        } else {
            h.flightTime = tb.ms(flight.landing - flight.takeoff);
            h.heightFlightTime = heightFromFlightTime(h.flightTime);
            h.rsi = h.heightFlightTime / 100.0 / (h.contactTime / 1000.0);
            h.valid = h.contactTime <= options.hopContactLimitMs;
            if (h.heightFlightTime > kMaxJumpHeightCm) {
                r.flags.push_back({QualityFlagKind::ImplausibleHeight,
                                   format("hop %d: a flight of %.0f ms is no hop (a height above "
                                          "%.0f cm): not counted",
                                          number, h.flightTime, kMaxJumpHeightCm)});
                h.heightFlightTime = h.rsi = kNotAvailable;
                h.valid = false;
            } else if (!h.valid)
                r.flags.push_back({QualityFlagKind::NotAHop,
                                   format("hop %d: a contact of %.0f ms is not a hop (over %.0f "
                                          "ms)",
                                          number, h.contactTime, options.hopContactLimitMs)});
        }
        r.hops.push_back(h);
    };
    if (tb.ms(flights[0].takeoff - firstContact) <= options.hopContactLimitMs)
        addHop(firstContact, flights[0]);
    for (size_t k = 1; k < flights.size(); ++k)
        addHop(flights[k - 1].landing, flights[k]);
    if (r.hops.empty()) {
        r.flags.push_back({QualityFlagKind::HopNotFound, "no hop: no contact between two flights"});
        return r;
    }

    std::vector<int> order;
    double contactSum = 0.0, flightSum = 0.0;
    for (size_t k = 0; k < r.hops.size(); ++k) {
        if (!r.hops[k].valid)
            continue;
        order.push_back(static_cast<int>(k));
        contactSum += r.hops[k].contactTime;
        flightSum += r.hops[k].flightTime;
    }
    if (order.empty())
        return r;
    r.meanContactTime = contactSum / static_cast<double>(order.size());
    r.meanFlightTime = flightSum / static_cast<double>(order.size());
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return r.hops[size_t(a)].rsi > r.hops[size_t(b)].rsi; });
    order.resize(std::min<size_t>(order.size(), kBestHops));
    double sum = 0.0;
    for (int k : order) {
        sum += r.hops[static_cast<size_t>(k)].rsi;
        r.best.push_back(k + 1);
    }
    std::sort(r.best.begin(), r.best.end());
    r.rsiBestMean = sum / static_cast<double>(order.size());
    return r;
}

std::vector<MetricRow> DropJumpAnalysis::rows() const
{
    auto index = [](int32_t i) { return i == kNoIndex ? kNotAvailable : static_cast<double>(i); };
    return {
        {"contact_index", "Contact", index(contact), "", 0},
        {"takeoff_index", "Take-off", index(takeoff), "", 0},
        {"landing_index", "Landing", index(landing), "", 0},
        {"contact_time_ms", "Contact time", contactTime, "ms", 0},
        {"flight_time_ms", "Flight time", flightTime, "ms", 0},
        {"height_flight_time_cm", "Jump height (flight time)", heightFlightTime, "cm", 2},
        {"height_takeoff_velocity_cm", "Jump height (take-off velocity)", heightTakeoffVelocity,
         "cm", 2},
        {"rsi_m_s", "RSI", rsi, "m/s", 3},
        {"flight_contact_ratio", "Flight time / contact time", flightContactRatio, "", 3},
        {"touchdown_velocity_m_s", "Touch-down velocity", touchdownVelocity, "m/s", 3},
        {"drop_height_cm", "Effective drop height", dropHeight, "cm", 1},
        {"peak_landing_force_n", "Peak landing force", peakLandingForce, "N", 1},
        {"time_to_peak_landing_ms", "Time to peak landing force", timeToPeakLanding, "ms", 0},
        {"body_weight_n", "Body weight", bodyWeight, "N", 1},
        {"contact_at_ms", "Contact at", eventMs(timebase, contact), "ms", 1},
        {"takeoff_at_ms", "Take-off at", eventMs(timebase, takeoff), "ms", 1},
        {"landing_at_ms", "Landing at", eventMs(timebase, landing), "ms", 1},
    };
}

std::vector<MetricRow> Hop::rows() const
{
    return {
        {"contact_time_ms", "Contact time", contactTime, "ms", 0},
        {"flight_time_ms", "Flight time", flightTime, "ms", 0},
        {"height_flight_time_cm", "Jump height (flight time)", heightFlightTime, "cm", 2},
        {"rsi_m_s", "RSI", rsi, "m/s", 3},
        {"contact_at_ms", "Contact at", eventMs(timebase, contact), "ms", 1},
        {"takeoff_at_ms", "Take-off at", eventMs(timebase, takeoff), "ms", 1},
    };
}

std::vector<MetricRow> HopsAnalysis::rows() const
{
    return {
        {"hop_count", "Hops", static_cast<double>(hops.size()), "", 0},
        {"rsi_best5_mean_m_s", "RSI, mean of the best five", rsiBestMean, "m/s", 3},
        {"mean_contact_time_ms", "Mean contact time", meanContactTime, "ms", 0},
        {"mean_flight_time_ms", "Mean flight time", meanFlightTime, "ms", 0},
    };
}
