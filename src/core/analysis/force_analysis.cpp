#include "core/analysis/force_analysis.h"

#include "core/analysis/jump_analysis.h"
#include "core/analysis/quiet_standing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t kMinBaselineMs = 50;
constexpr int32_t kMinRepetitionMs = 50;
constexpr int32_t kMinRepetitionGapMs = 50;

void measureFrom(const ForceTrace& f, ForceEffort& e)
{
    e.peak = e.onset;
    for (int32_t i = e.onset; i < e.end; ++i)
        if (f(i) > f(e.peak))
            e.peak = i;
    const Timebase& tb = f.timebase;
    e.peakForce = f(e.peak);
    e.timeToPeak = tb.ms(e.peak - e.onset);
    auto rfd = [&](int32_t ms) {
        const int32_t at = e.onset + tb.samples(ms);
        return at < e.end ? (f(at) - f(e.onset)) / (ms / 1000.0) : kNotAvailable;
    };
    auto impulse = [&](int32_t ms) {
        const int32_t end = e.onset + tb.samples(ms);
        if (end > e.end)
            return kNotAvailable;
        double sum = 0.0;
        for (int32_t i = e.onset; i < end; ++i)
            sum += tb.perSample(f(i) - e.baseline);
        return sum;
    };
    e.rfd50 = rfd(50);
    e.rfd100 = rfd(100);
    e.rfd200 = rfd(200);
    e.impulse100 = impulse(100);
    e.impulse200 = impulse(200);
}

// A still stretch has no trend: its halves' means differ by less than its spread. A recording
// that starts at the start force rises through its first samples, and a window over the rise
// looks "still" to a limit of 5 SD because the rise itself makes the SD large.
bool stillStretch(const ForceTrace& f, int32_t begin, int32_t end, double sd, double floor)
{
    const int32_t half = (end - begin) / 2;
    double first = 0.0;
    double second = 0.0;
    for (int32_t i = 0; i < half; ++i) {
        first += f(begin + i);
        second += f(end - half + i);
    }
    return std::abs(second - first) / half <= std::max(sd, floor);
}

// The whole recording from the still baseline at its start. A recording without one (it
// starts at the start force, on the rise) has no onset: the figures measured from the onset
// and the baseline are left out, and noBaseline says so.
ForceEffort wholeEffort(const ForceTrace& f, double floor, bool& noBaseline)
{
    ForceEffort e;
    e.timebase = f.timebase;
    const int32_t n = f.size();
    e.end = n;
    const QuietStart quiet = findQuietStart(f, n, floor, false);
    noBaseline = f.timebase.ms(quiet.firstMove - quiet.begin) < kMinBaselineMs ||
                 !stillStretch(f, quiet.begin, quiet.firstMove, quiet.sd, floor);
    if (noBaseline) {
        e.peak = 0;
        for (int32_t i = 0; i < n; ++i)
            if (f(i) > f(e.peak))
                e.peak = i;
        e.peakForce = f(e.peak);
        return e;
    }
    e.baseline = quiet.mean;
    // The first rise above the baseline, back to where it left the baseline.
    e.onset = n - 1;
    for (int32_t i = quiet.firstMove; i < n; ++i)
        if (f(i) > quiet.mean + quiet.limit) {
            e.onset = excursionStart(f, i, quiet.mean, quiet.limit / 2.0);
            break;
        }
    measureFrom(f, e);
    return e;
}

// Repetitions as the stretches above the repetition threshold. Unlike the plate's counter,
// a dip under the threshold shorter than kMinRepetitionGapMs does not end a repetition and a
// stretch shorter than kMinRepetitionMs is not one: noise on a slow crossing makes both.
std::vector<ForceEffort> repetitionEfforts(const ForceTrace& f, double threshold, double floor)
{
    std::vector<ForceEffort> out;
    const int32_t n = f.size();
    const int32_t minGap = f.timebase.samples(kMinRepetitionGapMs);
    const int32_t minLength = f.timebase.samples(kMinRepetitionMs);
    int32_t previousEnd = 0;
    int32_t i = 0;
    while (i < n && static_cast<int32_t>(out.size()) < kMaxRepetitions) {
        if (f(i) <= threshold) {
            ++i;
            continue;
        }
        int32_t end = i;
        for (;;) {
            while (end < n && f(end) > threshold)
                ++end;
            int32_t next = end;
            while (next < n && next - end < minGap && f(next) <= threshold)
                ++next;
            if (next >= n || next - end >= minGap)
                break;
            end = next;
        }
        if (end - i < minLength) {
            i = end;
            continue;
        }
        // The rise begins where the force leaves the trough before the repetition.
        double trough = f(i);
        for (int32_t k = previousEnd; k < i; ++k)
            trough = std::min(trough, f(k));
        ForceEffort e;
        e.timebase = f.timebase;
        e.onset = i;
        while (e.onset > previousEnd && f(e.onset - 1) > trough + floor)
            --e.onset;
        e.baseline = trough;
        e.end = end;
        measureFrom(f, e);
        out.push_back(e);
        previousEnd = end;
        i = end;
    }
    return out;
}

} // namespace

ForceAnalysis analyzeForceTest(const TestRecord& test)
{
    return analyzeForceTest(forceTraceOf(test));
}

ForceAnalysis analyzeForceTest(const ForceTrace& f)
{
    ForceAnalysis r;
    if (f.clippedFrom != kNoIndex) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "readings at the plate's 12-bit maximum from sample %d on: the forces "
                      "there are too low",
                      f.clippedFrom);
        r.flags.push_back({QualityFlagKind::Clipped, reason});
    }
    if (f.size() < 1 || !forcesFinite(f))
        return r;
    const double floor = 2.0 * std::abs(f.resolutionN);
    bool noBaseline = false;
    r.whole = wholeEffort(f, floor, noBaseline);
    if (noBaseline)
        r.flags.push_back({QualityFlagKind::NoBaseline,
                           "no quiet baseline: the recording starts at the start force"});
    if (f.repetitionThresholdN)
        r.repetitions = repetitionEfforts(f, *f.repetitionThresholdN, floor);
    return r;
}

std::vector<MetricRow> ForceEffort::rows() const
{
    auto index = [](int32_t i) { return i == kNoIndex ? kNotAvailable : static_cast<double>(i); };
    return {
        {"onset_index", "Onset", index(onset), "", 0},
        {"peak_index", "Peak", index(peak), "", 0},
        {"baseline_n", "Baseline force", baseline, "N", 1},
        {"peak_force_n", "Peak force", peakForce, "N", 1},
        {"time_to_peak_ms", "Time to peak", timeToPeak, "ms", 0},
        {"rfd_0_50_n_s", "RFD 0-50 ms", rfd50, "N/s", 0},
        {"rfd_0_100_n_s", "RFD 0-100 ms", rfd100, "N/s", 0},
        {"rfd_0_200_n_s", "RFD 0-200 ms", rfd200, "N/s", 0},
        {"impulse_0_100_n_s", "Impulse 0-100 ms", impulse100, "N s", 3},
        {"impulse_0_200_n_s", "Impulse 0-200 ms", impulse200, "N s", 3},
        {"onset_at_ms", "Onset at", eventMs(timebase, onset), "ms", 1},
        {"peak_at_ms", "Peak at", eventMs(timebase, peak), "ms", 1},
    };
}
