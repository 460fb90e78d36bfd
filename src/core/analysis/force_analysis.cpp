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

struct Forces
{
    const int32_t* samples;
    double gain;
    int32_t n;

    double operator()(int32_t i) const { return samples[i] * gain; }
};

void measureFrom(const Forces& f, ForceEffort& e)
{
    e.peak = e.onset;
    for (int32_t i = e.onset; i < e.end; ++i)
        if (f(i) > f(e.peak))
            e.peak = i;
    e.peakForce = f(e.peak);
    e.timeToPeak = e.peak - e.onset;
    auto rfd = [&](int32_t ms) {
        return e.onset + ms < e.end ? (f(e.onset + ms) - f(e.onset)) / (ms / 1000.0)
                                    : kNotAvailable;
    };
    auto impulse = [&](int32_t ms) {
        if (e.onset + ms > e.end)
            return kNotAvailable;
        double sum = 0.0;
        for (int32_t i = e.onset; i < e.onset + ms; ++i)
            sum += (f(i) - e.baseline) / 1000.0;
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
bool stillStretch(const Forces& f, int32_t begin, int32_t end, double sd, double floor)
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
ForceEffort wholeEffort(const Forces& f, double floor, bool& noBaseline)
{
    ForceEffort e;
    e.end = f.n;
    const QuietStart quiet = findQuietStart(f.samples, f.gain, f.n, floor, false);
    noBaseline = quiet.firstMove - quiet.begin < kMinBaselineMs ||
                 !stillStretch(f, quiet.begin, quiet.firstMove, quiet.sd, floor);
    if (noBaseline) {
        e.peak = 0;
        for (int32_t i = 0; i < f.n; ++i)
            if (f(i) > f(e.peak))
                e.peak = i;
        e.peakForce = f(e.peak);
        return e;
    }
    e.baseline = quiet.mean;
    // The first rise above the baseline, back to where it left the baseline.
    e.onset = f.n - 1;
    for (int32_t i = quiet.firstMove; i < f.n; ++i)
        if (f(i) > quiet.mean + quiet.limit) {
            e.onset = excursionStart(f.samples, f.gain, i, quiet.mean, quiet.limit / 2.0);
            break;
        }
    measureFrom(f, e);
    return e;
}

// Repetitions as the stretches above the repetition threshold. Unlike the plate's counter,
// a dip under the threshold shorter than kMinRepetitionGapMs does not end a repetition and a
// stretch shorter than kMinRepetitionMs is not one: noise on a slow crossing makes both.
std::vector<ForceEffort> repetitionEfforts(const Forces& f, int32_t threshold, double floor)
{
    std::vector<ForceEffort> out;
    int32_t previousEnd = 0;
    int32_t i = 0;
    while (i < f.n && static_cast<int32_t>(out.size()) < kMaxRepetitions) {
        if (f.samples[i] <= threshold) {
            ++i;
            continue;
        }
        int32_t end = i;
        for (;;) {
            while (end < f.n && f.samples[end] > threshold)
                ++end;
            int32_t next = end;
            while (next < f.n && next - end < kMinRepetitionGapMs && f.samples[next] <= threshold)
                ++next;
            if (next >= f.n || next - end >= kMinRepetitionGapMs)
                break;
            end = next;
        }
        if (end - i < kMinRepetitionMs) {
            i = end;
            continue;
        }
        // The rise begins where the force leaves the trough before the repetition.
        double trough = f(i);
        for (int32_t k = previousEnd; k < i; ++k)
            trough = std::min(trough, f(k));
        ForceEffort e;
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
    ForceAnalysis r;
    const Forces f{test.samples.data(), test.calibration.gain,
                   std::clamp(test.sampleCount, 0, kMaxSamples)};
    if (const int32_t clipped = firstClippedSample(test); clipped != kNoIndex) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "readings at the plate's 12-bit maximum from sample %d on: the forces "
                      "there are too low",
                      clipped);
        r.flags.push_back({QualityFlagKind::Clipped, reason});
    }
    if (f.n < 1 || !std::isfinite(f.gain))
        return r;
    const double floor = 2.0 * std::abs(static_cast<double>(test.calibration.gain));
    bool noBaseline = false;
    r.whole = wholeEffort(f, floor, noBaseline);
    if (noBaseline)
        r.flags.push_back({QualityFlagKind::NoBaseline,
                           "no quiet baseline: the recording starts at the start force"});
    if (test.repetitions.count > 0)
        r.repetitions = repetitionEfforts(f, kRepetitionCounts, floor);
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
    };
}
