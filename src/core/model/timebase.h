#pragma once

// Time and samples of a recording at its sample rate. The analyses keep their constants in
// milliseconds and report durations in milliseconds; this is the one place that turns them into
// sample counts and back. Plain value: any thread.

#include <cmath>
#include <cstdint>
#include <limits>

// The program's own plate: one reading a millisecond.
inline constexpr double kPlateRateHz = 1000.0;
// The rates a recording may have.
inline constexpr double kMinRateHz = 100.0;
inline constexpr double kMaxRateHz = 10000.0;

class Timebase
{
  public:
    constexpr Timebase() = default;
    constexpr explicit Timebase(double rateHz) : rate_(rateHz) {}

    [[nodiscard]] constexpr double rateHz() const { return rate_; }

    // The number of samples that last ms, to the nearest sample; at 1000 Hz exactly ms.
    [[nodiscard]] int32_t samples(double ms) const
    {
        const double n = std::round(ms * rate_ / 1000.0);
        if (!(n > -2147483648.0))
            return std::numeric_limits<int32_t>::min();
        return n < 2147483647.0 ? static_cast<int32_t>(n) : std::numeric_limits<int32_t>::max();
    }

    // The ms that a number of samples lasts, or the time of a (fractional) index from the first
    // sample; at 1000 Hz exactly the index.
    [[nodiscard]] constexpr double ms(double samples) const { return samples * 1000.0 / rate_; }

    // The change over one sample of a quantity that changes by perSecond a second (a velocity
    // from an acceleration, an impulse from a force).
    [[nodiscard]] constexpr double perSample(double perSecond) const { return perSecond / rate_; }

    bool operator==(const Timebase&) const = default;

  private:
    double rate_ = kPlateRateHz;
};

// A rate that a recording may have (NaN is not).
[[nodiscard]] constexpr bool validRate(double rateHz)
{
    return rateHz >= kMinRateHz && rateHz <= kMaxRateHz;
}
