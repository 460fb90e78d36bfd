#pragma once

// The persistent test and display settings: what the configuration file keeps.

#include <array>
#include <cstddef>
#include <cstdint>

enum class Quantity : int32_t
{
    F = 0,
    a = 1,
    v = 2,
    h = 3,
    P = 4
};
inline constexpr int32_t kQuantityCount = 5;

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

// File codes: the configuration file stores these as 32-bit integers; other values read from a
// file are kept as they are.
enum class RepetitionMode : int32_t { Time = 0, Repetitions = 1 };
enum class GradientGraphics : int32_t { On = 0, Off = 1 };

struct AppSettings
{
    int32_t forceTestLimit = 10;   // seconds (time mode) or repetitions
    int32_t startForce = 20;       // N
    RepetitionMode repetitionMode = RepetitionMode::Time;
    int32_t takeoffThreshold = 20; // N
    int32_t takeoffWindow = 1000;  // samples
    int32_t powerTestTime = 5;     // s
    int32_t displayPeakValues = 1;
    GradientGraphics forceGradientGraphics = GradientGraphics::On;
    int32_t y1Quantity = 0;            // F
    int32_t y2Quantity = 3;            // h
    AxisTable axes;

    bool operator==(const AppSettings&) const = default;
};
