#include "core/analysis/results.h"

#include "core/analysis/kinematics.h"
#include "core/analysis/sample_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>

using namespace analysis_detail;

namespace {

constexpr float kNoRise = -9999.0f;

// The straight line through (e, F(e)) and (e + w, F(e + w)), force against sample index.
void setLine(TestRecord& test, int32_t e, int32_t w)
{
    const double f0 = forceAt(test, e);
    const double f1 = forceAt(test, e + w);
    test.results.gradientSlope = static_cast<float>((f1 - f0) / w);
    test.results.gradientIntercept =
        static_cast<float>((f0 * (static_cast<double>(e) + w) - f1 * e) / w);
}

// The line of the best window e, or when no window fits the chord of the interval, so that the
// line drawn always belongs to this test and to indices inside the record.
void setRiseLine(TestRecord& test, int32_t e, int32_t g, int32_t first, int32_t last)
{
    if (e >= 0) {
        setLine(test, e, g);
    } else if (last > first) {
        setLine(test, first, last - first);
    } else {
        test.results.gradientSlope = 0.0f;
        test.results.gradientIntercept = forceAt(test, first);
    }
}

float riseOver(const TestRecord& test, int32_t i, int32_t g)
{
    return static_cast<float>((static_cast<double>(forceAt(test, i + g)) - forceAt(test, i)) / g);
}

// Height in cm reached with the velocity of the net impulse s (N·ms) of a mass m.
float heightFromImpulse(float s, double m)
{
    const float vTakeoff = static_cast<float>(s / m / 1000.0);
    return static_cast<float>(static_cast<double>(vTakeoff) * vTakeoff / kG * 0.5 * 100.0);
}

} // namespace

float impulseHeight(TestRecord& test, int32_t start, int32_t end)
{
    const int32_t n = recordEnd(test);
    if (n < 1)
        return 0.0f;
    chooseAnalysisMass(test, start, end);
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);

    // A mass of 0 gives a non-finite height; whoever shows it prints it as it is.
    const double m = test.series.analysisMass;
    const double weight = m * kG;
    float s = 0.0f;
    for (int32_t i = start; i < end; ++i)
        s = static_cast<float>(forceAt(test, i) + static_cast<double>(s) - weight);
    return heightFromImpulse(s, m);
}

float steepestRise(TestRecord& test, int32_t start, int32_t end, int32_t g)
{
    const int32_t n = recordEnd(test);
    if (n < 1)
        return kNoRise;
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);

    float best = kNoRise;
    int32_t e = -1;
    if (g >= 1) {
        for (int32_t i = start; i <= end - g - 1; ++i) {
            const float rise = riseOver(test, i, g);
            if (rise > best) {
                best = rise;
                e = i;
            }
        }
    }
    setRiseLine(test, e, g, start, end);
    return best;
}

// Computes the same as chooseAnalysisMass, computeKinematics without correction, the scan,
// impulseHeight and steepestRise in turn, but in one pass: the rounding chains of the velocity
// and of the impulse then overlap instead of running one after the other.
void computeResults(TestRecord& test, int32_t start, int32_t end, int32_t g)
{
    const int32_t n = recordEnd(test);
    if (n < 1)
        return;
    chooseAnalysisMass(test, start, end);
    const int32_t first = std::clamp(start, 0, n);
    const int32_t last = std::clamp(end, 0, n);

    PowerSeries& s = test.series;
    const double m = s.analysisMass;
    const bool moving = s.analysisMass >= kMassFloor;
    const double weight = m * kG;
    const int32_t lastWindow = g >= 1 ? last - g - 1 : first - 1;

    s.velocity[first] = 0.0f;
    s.displacement[first] = 0.0f;
    float vPeak = 0.0f;
    int32_t peakIndex = s.peakVelocityIndex;

    float fMax = 0.0f;
    int32_t iF = first;
    float vMax = -9000.0f;
    float pMax = 0.0f;
    float impulse = 0.0f;
    float best = kNoRise;
    int32_t e = -1;

    for (int32_t i = first; i <= last; ++i) {
        const float f = forceAt(test, i);
        float v = 0.0f;
        if (i > first) {
            const float a = moving ? accelerationOf(f, m) : 0.0f;
            v = static_cast<float>(a / 1000.0 + s.velocity[i - 1]);
            s.velocity[i] = v;
            s.displacement[i] = static_cast<float>(static_cast<double>(s.displacement[i - 1]) + v);
            if (v > vPeak) {
                vPeak = v;
                peakIndex = i;
            }
        }
        if (i < last) {
            if (f > fMax) {
                fMax = f;
                iF = i;
            }
            if (v > vMax)
                vMax = v;
            const float p = static_cast<float>(static_cast<double>(v) * f);
            if (p > pMax)
                pMax = p;
            impulse = static_cast<float>(f + static_cast<double>(impulse) - weight);
        }
        if (i <= lastWindow) {
            const float rise = riseOver(test, i, g);
            if (rise > best) {
                best = rise;
                e = i;
            }
        }
    }
    s.peakVelocityIndex = peakIndex;

    PowerResults& r = test.results;
    r.impulseHeight = heightFromImpulse(impulse, m);
    r.powerMax = pMax;
    r.powerMaxPerKg = static_cast<float>(static_cast<double>(pMax) / m);
    r.velocityMax = vMax;
    r.gradientMax = best;
    setRiseLine(test, e, g, first, last);
    r.forceMax = fMax;

    const double fStart = forceAt(test, first);
    const int32_t rise = iF - first;
    r.gradientMean = rise >= 1 ? static_cast<float>((fMax - fStart) / rise) : 0.0f;
    r.timeToForceMax = static_cast<float>(rise);

    // The last sample at or below half the rise before the maximum.
    const float half = static_cast<float>(fStart + (fMax - fStart) * 0.5);
    r.timeToHalfForce = 0.0f;
    for (int32_t j = iF; j >= first + 1; --j) {
        if (forceAt(test, j) <= half) {
            r.timeToHalfForce = static_cast<float>(j - first);
            break;
        }
    }
}

int32_t gIntervalFromText(const std::string& text)
{
    // A signed decimal number, blanks around it allowed; anything else, or a number beyond 32
    // bits, reads as 0.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last)
        value = 0;
    return std::clamp(value, 2, 100);
}

void computeIntervalResults(TestRecord& test, int32_t start, int32_t end, int32_t g)
{
    computeResults(test, start, end, g);
    test.resultsValid = true;
}
