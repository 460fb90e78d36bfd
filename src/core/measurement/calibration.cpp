#include "core/measurement/calibration.h"

#include "core/model/test_record.h"

namespace {

double meanOf(const int32_t* samples, int first, int count)
{
    double sum = 0.0;
    for (int i = first; i < first + count; ++i)
        sum += samples[i];
    return sum / count;
}

} // namespace

float calibrationMean(const int32_t* samples)
{
    // The calibration keeps its mean as a float: the offset is that value.
    return static_cast<float>(meanOf(samples, 10, 20));
}

float gainFromWeight(float weightKg, float meanCounts, float previousGain)
{
    if (meanCounts == 0.0f)
        return previousGain;
    return static_cast<float>(static_cast<double>(weightKg) * static_cast<double>(kGravity) /
                              static_cast<double>(meanCounts));
}

float bodyMassFromSamples(const int32_t* samples, float gain)
{
    const double mean = meanOf(samples, 10, 2000);
    return static_cast<float>(mean * static_cast<double>(gain) / static_cast<double>(kGravity));
}

bool plausibleOffset(float offset)
{
    // NaN fails both comparisons.
    return offset >= -kMaxPlausibleOffset && offset <= kMaxPlausibleOffset;
}

bool plausibleGain(float gain)
{
    return gain >= -kMaxPlausibleGain && gain <= kMaxPlausibleGain;
}
