#pragma once

// A calibration of the plate: the current one, and the snapshot each test keeps.

struct Calibration
{
    float offset = 100.0f; // raw counts of the empty plate
    float gain = 1.0f;     // N per count

    bool operator==(const Calibration&) const = default;
};
