#include "core/analysis/isometric_analysis.h"

#include "core/analysis/jump_phases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kMinRecordingMs = 20;

std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

bool startsWithWeighing(const TestRecord& test)
{
    return startsWithWeighing(forceTraceOf(test));
}

bool startsWithWeighing(const ForceTrace& f)
{
    const Timebase& tb = f.timebase;
    if (f.size() < tb.samples(kMinQuietStandingMs) || !forcesFinite(f))
        return false;
    const QuietStart quiet = findQuietStanding(f, f.size());
    return tb.ms(quiet.firstMove - quiet.begin) >= kMinQuietStandingMs &&
           quiet.weight > kMinBodyWeightN;
}

IsometricAnalysis analyzeIsometric(const TestRecord& test, const AnalysisOptions& options)
{
    return analyzeIsometric(forceTraceOf(test), options);
}

namespace {

IsometricAnalysis measurePull(const ForceTrace& f, const AnalysisOptions& options)
{
    IsometricAnalysis r;
    r.timebase = f.timebase;
    const Timebase& tb = f.timebase;
    const int32_t n = f.size();
    if (f.clippedFrom != kNoIndex)
        r.flags.push_back({QualityFlagKind::Clipped,
                           format("readings at the plate's 12-bit maximum from sample %d on: the "
                                  "forces there are too low",
                                  f.clippedFrom)});
    if (n < tb.samples(kMinRecordingMs) || !forcesFinite(f)) {
        r.flags.push_back({QualityFlagKind::ShortQuietStanding,
                           "no weighing: the recording is too short or its calibration gives no "
                           "forces"});
        return r;
    }
    const QuietStart quiet = findQuietStanding(f, n);
    r.quietStart = quiet.begin;
    r.bodyWeight = quiet.weight;
    r.bodyWeightSd = quiet.weightSd;
    // A force test carries no weighing of its own to compare with.
    addWeighingFlags(r.flags, quiet, static_cast<float>(quiet.weight / kGravity),
                     kMinQuietStandingMs, tb);
    const double w = quiet.weight;
    const double sdLimit =
        std::max(options.onsetSds * quiet.weightSd, 2.0 * std::abs(f.resolutionN));
    switch (options.onsetRule) {
    case OnsetRule::Sds:
        r.onsetThreshold = w + sdLimit;
        break;
    case OnsetRule::Force:
        r.onsetThreshold = w + options.onsetForce;
        break;
    case OnsetRule::Percent:
        r.onsetThreshold = w + options.onsetPercent / 100.0 * std::abs(w);
        break;
    }
    int32_t crossing = kNoIndex;
    for (int32_t i = quiet.begin; i < n; ++i)
        if (f(i) > r.onsetThreshold) {
            crossing = i;
            break;
        }
    if (crossing == kNoIndex) {
        r.flags.push_back({QualityFlagKind::NoPlateau,
                           format("no pull: the force never rose above %.0f N", r.onsetThreshold)});
        return r;
    }
    // The SD rule follows the rise back to where it left the quiet band (a pull rises steeply
    // from the start, unlike an unweighting); the fixed thresholds
    // are the onset where they are crossed, as the methods that use them define it.
    r.onset = crossing;
    if (options.onsetRule == OnsetRule::Sds) {
        const int32_t rough = excursionStart(f, crossing, w, sdLimit / 2.0);
        r.onset = backToQuietBand(f, crossing, rough, quiet.begin, false);
    }

    double lowest = w;
    for (int32_t i = quiet.begin; i < r.onset; ++i)
        lowest = std::min(lowest, f(i));
    if (lowest < w - sdLimit)
        r.flags.push_back({QualityFlagKind::PullCountermovement,
                           format("countermovement before the pull: the force fell %.0f N below "
                                  "body weight",
                                  w - lowest)});

    r.peak = r.onset;
    for (int32_t i = r.onset; i < n; ++i)
        if (f(i) > f(r.peak))
            r.peak = i;
    r.peakForce = f(r.peak);
    r.peakNetForce = r.peakForce - w;
    r.timeToPeak = tb.ms(r.peak - r.onset);
    for (size_t k = 0; k < kIsometricForceTimesMs.size(); ++k) {
        const int32_t at = r.onset + tb.samples(kIsometricForceTimesMs[k]);
        if (at < n) {
            r.forceAt[k] = f(at);
            r.forceAtIndex[k] = at;
        }
    }
    for (size_t k = 0; k < kIsometricRfdTimesMs.size(); ++k) {
        const int32_t t = kIsometricRfdTimesMs[k];
        const int32_t at = r.onset + tb.samples(t);
        if (at < n)
            r.rfd[k] = (f(at) - f(r.onset)) / (t / 1000.0);
    }
    for (size_t k = 0; k < kIsometricImpulseTimesMs.size(); ++k) {
        const int32_t end = r.onset + tb.samples(kIsometricImpulseTimesMs[k]);
        if (end > n)
            continue;
        double sum = 0.0;
        for (int32_t i = r.onset; i < end; ++i)
            sum += tb.perSample(f(i) - w);
        r.impulse[k] = sum;
    }
    const double plateau = w + (1.0 - kPlateauFraction) * r.peakNetForce;
    int32_t near = 0;
    for (int32_t i = r.onset; i < n; ++i)
        near += f(i) >= plateau ? 1 : 0;
    if (tb.ms(near) < kMinPlateauMs)
        r.flags.push_back({QualityFlagKind::NoPlateau,
                           format("the force never levels off: it stays within %.0f %% of its "
                                  "peak for %.0f ms, less than %d ms",
                                  kPlateauFraction * 100.0, tb.ms(near), kMinPlateauMs)});
    return r;
}

} // namespace

IsometricAnalysis analyzeIsometric(const ForceTrace& f, const AnalysisOptions& options)
{
    IsometricAnalysis r = measurePull(f, options);
    if (!std::isnan(r.bodyWeight) && !(r.bodyWeight >= kMinBodyWeightN)) {
        r.flags.push_back({QualityFlagKind::FailedWeighing,
                           format("no weighing: %.0f N at the start is nobody standing on the "
                                  "plate (under %.0f N), so nothing net of body weight is shown",
                                  r.bodyWeight, kMinBodyWeightN)});
        r.bodyWeight = r.bodyWeightSd = r.peakNetForce = kNotAvailable;
        r.impulse.fill(kNotAvailable);
    }
    return r;
}

std::vector<MetricRow> IsometricAnalysis::rows() const
{
    auto index = [](int32_t i) { return i == kNoIndex ? kNotAvailable : static_cast<double>(i); };
    return {
        {"onset_index", "Onset", index(onset), "", 0},
        {"peak_index", "Peak", index(peak), "", 0},
        {"body_weight_n", "Body weight", bodyWeight, "N", 1},
        {"body_weight_sd_n", "Body weight SD", bodyWeightSd, "N", 2},
        {"onset_threshold_n", "Onset threshold", onsetThreshold, "N", 1},
        {"peak_force_n", "Peak force", peakForce, "N", 1},
        {"peak_net_force_n", "Peak net force", peakNetForce, "N", 1},
        {"time_to_peak_ms", "Time to peak", timeToPeak, "ms", 0},
        {"force_50ms_n", "Force at 50 ms", forceAt[0], "N", 1},
        {"force_90ms_n", "Force at 90 ms", forceAt[1], "N", 1},
        {"force_100ms_n", "Force at 100 ms", forceAt[2], "N", 1},
        {"force_150ms_n", "Force at 150 ms", forceAt[3], "N", 1},
        {"force_200ms_n", "Force at 200 ms", forceAt[4], "N", 1},
        {"force_250ms_n", "Force at 250 ms", forceAt[5], "N", 1},
        {"rfd_0_50_n_s", "RFD 0-50 ms", rfd[0], "N/s", 0},
        {"rfd_0_100_n_s", "RFD 0-100 ms", rfd[1], "N/s", 0},
        {"rfd_0_150_n_s", "RFD 0-150 ms", rfd[2], "N/s", 0},
        {"rfd_0_200_n_s", "RFD 0-200 ms", rfd[3], "N/s", 0},
        {"rfd_0_250_n_s", "RFD 0-250 ms", rfd[4], "N/s", 0},
        {"impulse_0_100_n_s", "Impulse 0-100 ms", impulse[0], "N s", 2},
        {"impulse_0_200_n_s", "Impulse 0-200 ms", impulse[1], "N s", 2},
        {"impulse_0_300_n_s", "Impulse 0-300 ms", impulse[2], "N s", 2},
        {"onset_at_ms", "Onset at", eventMs(timebase, onset), "ms", 1},
        {"peak_at_ms", "Peak at", eventMs(timebase, peak), "ms", 1},
    };
}
