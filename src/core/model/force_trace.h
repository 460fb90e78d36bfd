#pragma once

// A recording's vertical force as every analysis beyond the classic ones takes it: newtons at
// one sample rate, from one plate or from two (left and right, whose sum is the total), with
// the time of its first sample and what the recording says besides its forces. The program's
// own recordings become a 1000 Hz trace; other plates' exports are read into one. Plain data:
// any thread.

#include "core/model/test_record.h"
#include "core/model/timebase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ForceTrace
{
    Timebase timebase;          // the sample rate
    double firstSampleMs = 0.0; // time of sample 0 on the recording's clock (its trigger at 0)
    std::vector<double> total;  // N, one value a sample
    // N; both empty for one plate, else as long as total, and total[i] = left[i] + right[i].
    std::vector<double> left;
    std::vector<double> right;

    // What the recording says besides its forces.
    double resolutionN = 0.0; // N of one step of the readings (the plate's count); 0: unknown
    int32_t clippedFrom = -1; // first sample at the plate's range limit; -1: none known
    std::optional<float> storedMassKg;          // the body mass stored with it (a weighing)
    std::optional<double> repetitionThresholdN; // recorded by repetitions: above it, one

    [[nodiscard]] int32_t size() const { return static_cast<int32_t>(total.size()); }
    // The total force of sample i, 0 ≤ i < size().
    [[nodiscard]] double operator()(int32_t i) const { return total[static_cast<size_t>(i)]; }
    [[nodiscard]] bool twoPlates() const { return !left.empty(); }
    [[nodiscard]] double rateHz() const { return timebase.rateHz(); }
};

// The longest trace: indices are int32.
inline constexpr int64_t kMaxTraceSamples = 2147483647 - 1;

// A trace of two plates; the total is their sum, sample by sample.
[[nodiscard]] ForceTrace twoPlateTrace(Timebase timebase, std::vector<double> left,
                                       std::vector<double> right);

// What makes a trace unusable ("" when it can be analysed): a rate outside 100 … 10,000 Hz,
// plates of other lengths than the total or that do not add up to it, too many samples.
[[nodiscard]] std::string traceProblem(const ForceTrace& trace);

// Every force is a number (a calibration that is not one gives none; forces beyond 1e300 N count
// as none too).
[[nodiscard]] bool forcesFinite(const ForceTrace& trace);

// The program's own recording: samples 0 … n − 1 (n = sampleCount, held to the table) as
// counts × the calibration's gain at 1000 Hz; readings at the plate's 12-bit maximum mark the
// trace clipped; the body mass it was stored with; the plate's repetition counter threshold
// when it was recorded by repetitions.
[[nodiscard]] ForceTrace forceTraceOf(const TestRecord& test);
// The first count samples of a recording that may still be running (count loaded with acquire
// order), held to the table.
[[nodiscard]] ForceTrace forceTraceOf(const TestRecord& test, int32_t count);

// Index of the first sample at the plate's 12-bit maximum, or -1.
[[nodiscard]] int32_t firstClippedSample(const TestRecord& test);

// Counts above the offset that a sample needs to belong to a repetition, as the plate's
// repetition counter has it.
inline constexpr int32_t kRepetitionCounts = 70;
