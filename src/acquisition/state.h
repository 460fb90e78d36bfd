#pragma once

// The process-wide records of the program: settings, calibration, subject, the test in memory
// and the four acquisition runs. Plain data with value semantics. Functions take the records
// they work on as arguments; only the application reaches them through appState().
//
// Threads: while a link is open, the reader thread writes the current run's done, received,
// count and waitingForStart, its buffer, TestRecord::peakCount, peakIndex and repetitions; the
// UI thread reads them on its timers and writes done to stop a run. Those fields are SharedInt.

#include "acquisition/shared_int.h"

#include <array>
#include <cstdint>
#include <string>

// Capacity of the sample buffer: 61 s at 1000 samples per second.
inline constexpr int32_t kMaxSamples = 61000;
// One spare cell holds the value at index n when a run has stored all kMaxSamples samples:
// graphs, kinematics and data files treat index n as part of the record.
inline constexpr int32_t kSampleCells = kMaxSamples + 1;
inline constexpr int32_t kMaxPeaks = 40;
inline constexpr int32_t kMaxRepetitions = 25;

// g as the program uses it everywhere: the single-precision value of 9.81.
inline constexpr float kGravity = 9.81f;

enum class Quantity : int32_t
{
    F = 0,
    a = 1,
    v = 2,
    h = 3,
    P = 4
};
inline constexpr int32_t kQuantityCount = 5;

enum class TestKind : int32_t
{
    Force = 0,
    Power = 1
};

struct AxisRange
{
    int32_t min = 0;
    int32_t max = 0;
    int32_t step = 0;
};

// The axis table as stored: three rows of seven, entries 5 and 6 are always 0.
struct AxisTable
{
    std::array<int32_t, 7> min{0, 0, -3, -50, 0, 0, 0};
    std::array<int32_t, 7> max{4000, 10, 3, 50, 4000, 0, 0};
    std::array<int32_t, 7> step{400, 1, 1, 10, 400, 0, 0};

    AxisRange operator[](Quantity q) const
    {
        const auto i = static_cast<size_t>(q);
        return {min[i], max[i], step[i]};
    }
    void set(Quantity q, AxisRange r)
    {
        const auto i = static_cast<size_t>(q);
        min[i] = r.min;
        max[i] = r.max;
        step[i] = r.step;
    }
    bool operator==(const AxisTable&) const = default;
};

struct AppSettings
{
    int32_t forceTestLimit = 10;   // seconds (time mode) or repetitions
    int32_t startForce = 20;       // N
    int32_t repetitionMode = 0;    // 0 time mode, 1 repetition mode
    int32_t takeoffThreshold = 20; // N
    int32_t takeoffWindow = 1000;  // samples
    int32_t powerTestTime = 5;     // s
    int32_t displayPeakValues = 1;
    int32_t forceGradientGraphics = 0; // 0 = "ON", 1 = "OFF"
    int32_t y1Quantity = 0;            // F
    int32_t y2Quantity = 3;            // h
    AxisTable axes;

    bool operator==(const AppSettings&) const = default;
};

struct Calibration
{
    float offset = 100.0f; // raw counts of the empty plate
    float gain = 1.0f;     // N per count

    bool operator==(const Calibration&) const = default;
};

enum class AcqMode : int32_t
{
    Fill = 1,
    Timed = 2,
    Repetitions = 3,
    Live = 4
};

struct AcqRun
{
    int32_t portIndex = 0;  // 0..4 for "COM1".."COM5"
    bool serialOnly = false; // false: try USB first
    SharedInt done;
    SharedInt received;
    SharedInt count;
    int32_t startMode = 0; // non-zero: wait for startThreshold
    AcqMode mode = AcqMode::Fill;
    int32_t limit = 0;
    SharedInt waitingForStart;
    int32_t* buffer = nullptr; // storage owned elsewhere, outlives the run
    int32_t bufferCells = 0;   // cells behind buffer; nothing is stored at or past it
    bool clampNegative = true;
    int32_t offset = 0;
    int32_t startThreshold = 0; // N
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

// Texts are Windows-1252 bytes; conversion happens at the UI boundary.
struct SubjectInfo
{
    std::string name;
    int32_t sex = 1; // 0 female, 1 male
    int32_t age = 0;
    int32_t height = 0;
    int32_t weight = 0;
    std::string comment1;
    std::string comment2;
    std::string comment3;

    bool operator==(const SubjectInfo&) const = default;
};

inline constexpr int32_t kCalibrationBufferCells = 100;
inline constexpr int32_t kCheckBufferCells = 10;

// Everything the program keeps from start to exit. Large (about 750 kB): allocate it once.
struct AppState
{
    AppSettings settings;
    Calibration calibration; // the current calibration of the plate
    SubjectInfo subject;
    TestRecord test;

    AcqRun calibrationRun;
    AcqRun checkRun;
    AcqRun testRun;
    AcqRun bodyWeightRun;
    std::array<int32_t, kCalibrationBufferCells> calibrationBuffer{};
    std::array<int32_t, kCheckBufferCells> checkBuffer{};

    // Values measured by the calibration dialog, in force once confirmed.
    float measuredOffset = 100.0f;
    float measuredGain = 1.0f;
};

// The one instance of the running program. Tests build their own records instead.
AppState& appState();
