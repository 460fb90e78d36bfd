/*
 * Times the two steps that follow a power recording, on a synthetic record of kMaxSamples samples:
 * finishPowerRecording, then computeResults, which is measured on a record finished once
 * beforehand.
 */
#include "core/analysis/kinematics.h"
#include "core/analysis/results.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// A full-capacity power record: standing, then repeated jumps.
std::unique_ptr<TestRecord> fullRecord()
{
    auto test = std::make_unique<TestRecord>();
    test->kind = TestKind::Power;
    test->calibration.gain = 0.25f;
    test->bodyMass = 75.0f;
    test->sampleCount = kMaxSamples;
    for (int32_t i = 0; i <= kMaxSamples; ++i) {
        const double wave = std::sin(i / 180.0);
        // Multiplying by the absolute value keeps the sign of the sine, so the counts swing
        // between about 1443 and 4443 around 2943, plus 0 to 6. At gain 0.25 the centre is 735.75,
        // which is 75 × 9.81.
        test->samples[i] = static_cast<int32_t>(2943 + 1500 * wave * std::fabs(wave)) + i % 7;
    }
    return test;
}

void BM_FinishPowerRecording(benchmark::State& state)
{
    // Smoothing an already smoothed record costs the same, so the record is not restored.
    auto test = fullRecord();
    for (auto _ : state) {
        finishPowerRecording(*test);
        benchmark::DoNotOptimize(test->series.velocity[kMaxSamples]);
    }
}
BENCHMARK(BM_FinishPowerRecording)->Unit(benchmark::kMicrosecond);

void BM_ComputeResults(benchmark::State& state)
{
    auto test = fullRecord();
    finishPowerRecording(*test);
    for (auto _ : state) {
        computeResults(*test, 0, kMaxSamples, 10);
        benchmark::DoNotOptimize(test->results.impulseHeight);
    }
}
BENCHMARK(BM_ComputeResults)->Unit(benchmark::kMicrosecond);

} // namespace
