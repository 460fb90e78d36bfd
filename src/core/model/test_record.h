#pragma once

// The test in memory: samples, peaks, repetitions and the power-test series and results.
//
// Threads: while a link is open, the reader thread writes peakCount, peakIndex and repetitions;
// the UI thread reads them on its timers.

#include "core/model/calibration.h"
#include "core/model/shared_int.h"

#include <array>
#include <cstdint>

// Capacity of the sample buffer: 61 s at 1000 samples per second.
inline constexpr int32_t kMaxSamples = 61000;
// One spare cell holds the value at index n when a run has stored all kMaxSamples samples:
// graphs, kinematics and data files treat index n as part of the record.
inline constexpr int32_t kSampleCells = kMaxSamples + 1;
inline constexpr int32_t kMaxPeaks = 40;
inline constexpr int32_t kMaxRepetitions = 25;

// g as the program uses it everywhere: the single-precision value of 9.81.
inline constexpr float kGravity = 9.81f;

enum class TestKind : int32_t
{
    Force = 0,
    Power = 1
};

struct RepetitionStats
{
    SharedInt count;
    std::array<SharedInt, kMaxRepetitions> peak{};
    std::array<SharedInt, kMaxRepetitions> mean{};
};

struct PowerSeries
{
    std::array<float, kSampleCells> velocity{};     // m/s
    std::array<float, kSampleCells> displacement{}; // mm
    float analysisMass = 0.0f;                      // kg
    int32_t peakVelocityIndex = 0;
};

struct PowerResults
{
    float impulseHeight = 0.0f; // cm
    float powerMax = 0.0f;      // W
    float powerMaxPerKg = 0.0f; // W/kg
    float velocityMax = 0.0f;   // m/s
    float gradientMax = 0.0f;
    float forceMax = 0.0f; // N
    float gradientMean = 0.0f;
    float gradientSlope = 0.0f;
    float gradientIntercept = 0.0f;
    float timeToForceMax = 0.0f;  // ms
    float timeToHalfForce = 0.0f; // ms
};

struct TestRecord
{
    TestKind kind = TestKind::Force;
    int32_t startTime = 0;
    Calibration calibration;
    float bodyMass = 0.0f;
    int32_t sampleCount = 0;
    std::array<int32_t, kSampleCells> samples{};
    SharedInt peakCount;
    std::array<SharedInt, kMaxPeaks> peakIndex{};
    RepetitionStats repetitions;
    PowerSeries series;
    PowerResults results;
    bool idle = true;
    bool dataPresent = false;
    bool saved = true;
    bool resultsValid = false;
};
