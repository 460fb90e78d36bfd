#include "core/analysis/kinematics.h"

#include "core/analysis/sample_values.h"

#include <algorithm>

using namespace analysis_detail;

float quantityAt(const TestRecord& test, int32_t i, Quantity q)
{
    // Index n is part of the record; the spare cell holds it at full capacity. Anything outside
    // the tables reads as 0 instead of touching foreign memory.
    if (i < 0 || i >= kSampleCells)
        return 0.0f;
    switch (q) {
    case Quantity::F:
        return forceAt(test, i);
    case Quantity::a:
        if (test.series.analysisMass < kMassFloor)
            return 0.0f;
        return accelerationOf(forceAt(test, i), test.series.analysisMass);
    case Quantity::v:
        return test.series.velocity[i];
    case Quantity::h:
        return static_cast<float>(static_cast<double>(test.series.displacement[i]) / 10.0);
    case Quantity::P:
        return static_cast<float>(static_cast<double>(test.samples[i]) * test.calibration.gain *
                                  test.series.velocity[i]);
    }
    return 0.0f;
}

void chooseAnalysisMass(TestRecord& test, int32_t start, int32_t end)
{
    if (start == 0 && end == test.sampleCount) {
        test.series.analysisMass = test.bodyMass;
        return;
    }
    // The force at the interval's first sample stands for the body weight.
    const float force = quantityAt(test, start, Quantity::F);
    test.series.analysisMass = static_cast<float>(static_cast<double>(force) / kG);
}

void computeKinematics(TestRecord& test, int32_t start, int32_t end, bool correct)
{
    const int32_t n = recordEnd(test);
    if (n < 1)
        return;
    chooseAnalysisMass(test, start, end);
    // Keep every access inside the record 0 … n, which lies inside the tables.
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);

    PowerSeries& s = test.series;
    s.velocity[start] = 0.0f;
    s.displacement[start] = 0.0f;
    if (end <= start)
        return;

    // Below the mass floor every acceleration reads 0, so the velocity stays 0.
    const double mass = s.analysisMass;
    const bool moving = s.analysisMass >= kMassFloor;
    auto a = [&](int32_t i) { return moving ? accelerationOf(forceAt(test, i), mass) : 0.0f; };

    float sum = 0.0f;
    for (int32_t i = start + 1; i <= end; ++i)
        sum = static_cast<float>(static_cast<double>(sum) + a(i) / 1000.0);

    // The mean acceleration over the interval; removing it brings velocity[end] back to 0.
    const float c = correct ? static_cast<float>(static_cast<double>(sum) / (end - start)) : 0.0f;

    float vmax = 0.0f;
    for (int32_t i = start + 1; i <= end; ++i) {
        const float v = static_cast<float>(a(i) / 1000.0 + s.velocity[i - 1] - c);
        s.velocity[i] = v;
        s.displacement[i] = static_cast<float>(static_cast<double>(s.displacement[i - 1]) + v);
        if (v > vmax) {
            vmax = v;
            s.peakVelocityIndex = i;
        }
    }
}

void finishPowerRecording(TestRecord& test)
{
    const int32_t n = recordEnd(test);
    if (n >= 4) {
        // Three-point smoothing, each step on the unsmoothed neighbours.
        int32_t previous = test.samples[0];
        for (int32_t i = 1; i <= n - 3; ++i) {
            const int32_t current = test.samples[i];
            const int64_t sum = int64_t{previous} + current + test.samples[i + 1];
            test.samples[i] = static_cast<int32_t>(sum / 3);
            previous = current;
        }
    }
    computeKinematics(test, 0, n, true);
}
