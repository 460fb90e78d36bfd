#pragma once

// An isometric pull or push recorded as a timed force test that starts with quiet standing on
// the plate: body weight from the weighing, the onset, peak force, force at fixed times, rate of
// force development and impulse over the early windows. A plain function over a trace: any
// thread.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/trial_metrics.h"
#include "core/model/test_record.h"

#include <array>
#include <vector>

inline constexpr std::array<int32_t, 6> kIsometricForceTimesMs{50, 90, 100, 150, 200, 250};
inline constexpr std::array<int32_t, 5> kIsometricRfdTimesMs{50, 100, 150, 200, 250};
inline constexpr std::array<int32_t, 3> kIsometricImpulseTimesMs{100, 200, 300};
inline constexpr double kPlateauFraction = 0.05; // of the net peak: the force levels off there
inline constexpr int32_t kMinPlateauMs = 250;

struct IsometricAnalysis
{
    Timebase timebase; // of the trace: the phases' times
    int32_t quietStart = kNoIndex;
    int32_t onset = kNoIndex;
    int32_t peak = kNoIndex;
    std::array<int32_t, 6> forceAtIndex{kNoIndex, kNoIndex, kNoIndex,
                                        kNoIndex, kNoIndex, kNoIndex}; // of forceAt
    double bodyWeight = kNotAvailable;                                 // N
    double bodyWeightSd = kNotAvailable;                               // N
    double onsetThreshold = kNotAvailable;                             // N, gross
    double peakForce = kNotAvailable;                                  // N, gross
    double peakNetForce = kNotAvailable;                               // N, above body weight
    double timeToPeak = kNotAvailable;                                 // ms
    std::array<double, 6> forceAt{
        kNotAvailable, kNotAvailable, kNotAvailable,
        kNotAvailable, kNotAvailable, kNotAvailable}; // N gross, at
                                                      // kIsometricForceTimesMs
    std::array<double, 5> rfd{kNotAvailable, kNotAvailable, kNotAvailable, kNotAvailable,
                              kNotAvailable}; // N/s over 0 … kIsometricRfdTimesMs
    std::array<double, 3> impulse{kNotAvailable, kNotAvailable,
                                  kNotAvailable}; // N s net, over 0 … kIsometricImpulseTimesMs
    std::vector<QualityFlag> flags;

    [[nodiscard]] std::vector<MetricRow> rows() const;
};

[[nodiscard]] IsometricAnalysis analyzeIsometric(const ForceTrace& trace,
                                                 const AnalysisOptions& options);
[[nodiscard]] IsometricAnalysis analyzeIsometric(const TestRecord& test,
                                                 const AnalysisOptions& options);

// A force test that starts with a weighing of at least kMinQuietStandingMs: quiet standing at a
// body weight well above the empty plate.
[[nodiscard]] bool startsWithWeighing(const ForceTrace& trace);
[[nodiscard]] bool startsWithWeighing(const TestRecord& test);
