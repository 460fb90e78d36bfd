#include "core/model/force_trace.h"

#include "core/model/saturate.h"

#include <algorithm>
#include <cmath>

ForceTrace twoPlateTrace(Timebase timebase, std::vector<double> left, std::vector<double> right)
{
    ForceTrace t;
    t.timebase = timebase;
    const size_t n = std::min(left.size(), right.size());
    left.resize(n);
    right.resize(n);
    t.total.resize(n);
    for (size_t i = 0; i < n; ++i)
        t.total[i] = left[i] + right[i];
    t.left = std::move(left);
    t.right = std::move(right);
    return t;
}

std::string traceProblem(const ForceTrace& t)
{
    if (!validRate(t.rateHz()))
        return "the sample rate must be 100 to 10000 Hz";
    if (static_cast<int64_t>(t.total.size()) > kMaxTraceSamples)
        return "the recording holds too many samples";
    if (t.left.size() != t.right.size() || (!t.left.empty() && t.left.size() != t.total.size()))
        return "the plates do not hold a force for every sample of the total";
    for (size_t i = 0; i < t.left.size(); ++i)
        if (!(std::abs(t.left[i] + t.right[i] - t.total[i]) <=
              1e-9 * std::max(1.0, std::abs(t.total[i]))))
            return "the plates do not add up to the total at sample " + std::to_string(i);
    return {};
}

bool forcesFinite(const ForceTrace& t)
{
    // A NaN or an infinity makes the sum one, and a sum runs fast in four independent parts: a
    // recording is nearly always all numbers. (Forces so large that their sum overflows count as
    // none, which they are.)
    const double* f = t.total.data();
    const size_t n = t.total.size();
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (size_t k = 0; k < 4; ++k)
            sum[k] += f[i + k];
    for (; i < n; ++i)
        sum[0] += f[i];
    return std::isfinite(sum[0] + sum[1] + sum[2] + sum[3]);
}

namespace {

int32_t firstClippedOf(const TestRecord& test, int32_t n)
{
    // Samples are stored with the truncated offset removed; the readings stop at 4095.
    // A file's offset can be any float: held to the int range rather than overflowing.
    const int32_t top = saturatingInt32(
        int64_t{4095} - saturatingInt32(static_cast<double>(test.calibration.offset)));
    for (int32_t i = 0; i < n; ++i)
        if (test.samples[static_cast<size_t>(i)] >= top)
            return i;
    return -1;
}

} // namespace

int32_t firstClippedSample(const TestRecord& test)
{
    return firstClippedOf(test, std::clamp(test.sampleCount, 0, kMaxSamples));
}

ForceTrace forceTraceOf(const TestRecord& test)
{
    return forceTraceOf(test, test.sampleCount);
}

ForceTrace forceTraceOf(const TestRecord& test, int32_t count)
{
    ForceTrace t;
    t.timebase = Timebase(kPlateRateHz);
    const int32_t n = std::clamp(count, 0, kMaxSamples);
    const double gain = test.calibration.gain;
    t.total.resize(static_cast<size_t>(n));
    // Plain pointers: the loop vectorises.
    const int32_t* counts = test.samples.data();
    double* newtons = t.total.data();
    for (int32_t i = 0; i < n; ++i)
        newtons[i] = counts[i] * gain;
    t.resolutionN = gain;
    t.clippedFrom = firstClippedOf(test, n);
    t.storedMassKg = test.bodyMass;
    if (test.repetitions.count > 0)
        t.repetitionThresholdN = kRepetitionCounts * gain;
    return t;
}
