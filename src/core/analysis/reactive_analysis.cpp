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
    MeanSd weight;
};

// The quiet standing that ends the recording after `from`: back from the end while the force
// stays within 1 % of the level of its last second.
Standing finalStanding(const ForceTrace& f, int32_t from)
{
    Standing s;
    const int32_t n = f.size();
    const int32_t wanted = f.timebase.samples(kMinFinalStandingMs);
    const int32_t tail = std::min(wanted, n - from);
    if (tail < wanted)
        return s;
    std::vector<double> last;
    for (int32_t i = n - tail; i < n; ++i)
        last.push_back(f(i));
    std::nth_element(last.begin(), last.begin() + static_cast<long>(last.size() / 2), last.end());
    const double median = last[last.size() / 2];
    const double band = std::max(kStandingBand * median, 5.0 * std::abs(f.resolutionN));
    if (!(median > 10.0 * std::abs(f.resolutionN)))
        return s; // the plate is empty at the end
    int32_t i = n;
    while (i > from && std::abs(f(i - 1) - median) <= band)
        --i;
    if (n - i < wanted)
        return s;
    s.start = i;
    s.weight = meanSd(f, i, n);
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
            if (!h.valid)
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
    };
}

std::vector<MetricRow> Hop::rows() const
{
    return {
        {"contact_time_ms", "Contact time", contactTime, "ms", 0},
        {"flight_time_ms", "Flight time", flightTime, "ms", 0},
        {"height_flight_time_cm", "Jump height (flight time)", heightFlightTime, "cm", 2},
        {"rsi_m_s", "RSI", rsi, "m/s", 3},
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
