#pragma once

// Metrics of a force test from its onset: peak force, time to peak, rate of force development
// and impulse over the first 50, 100 and 200 ms; in repetition mode also per repetition. A plain
// function over a trace: any thread.

#include "core/analysis/trial_metrics.h"
#include "core/model/force_trace.h"
#include "core/model/test_record.h"

#include <vector>

struct ForceEffort
{
    Timebase timebase; // of the trace: the phases' times
    int32_t onset = kNoIndex;
    int32_t peak = kNoIndex;
    int32_t end = kNoIndex;            // first sample after the effort
    double baseline = kNotAvailable;   // N, the force before the onset
    double peakForce = kNotAvailable;  // N
    double timeToPeak = kNotAvailable; // ms
    double rfd50 = kNotAvailable;      // N/s over 0 … 50 ms
    double rfd100 = kNotAvailable;     // N/s over 0 … 100 ms
    double rfd200 = kNotAvailable;     // N/s over 0 … 200 ms
    double impulse100 = kNotAvailable; // N s above the baseline over 0 … 100 ms
    double impulse200 = kNotAvailable; // N s above the baseline over 0 … 200 ms

    [[nodiscard]] std::vector<MetricRow> rows() const;
};

struct ForceAnalysis
{
    ForceEffort whole;                    // the whole recording
    std::vector<ForceEffort> repetitions; // repetition mode only
    std::vector<QualityFlag> flags;
};

// Repetitions when the trace was recorded by them (it carries the counter's threshold).
[[nodiscard]] ForceAnalysis analyzeForceTest(const ForceTrace& trace);
[[nodiscard]] ForceAnalysis analyzeForceTest(const TestRecord& test);
