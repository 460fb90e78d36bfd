#pragma once

// Inline helpers shared by the kinematics and the results: the record's last index and the
// values read from a sample, exactly as quantityAt gives them.

#include "core/model/test_record.h"

#include <algorithm>

namespace analysis_detail {

// Values are stored in single precision and every expression is evaluated in double.
inline constexpr double kG = kGravity;
inline constexpr float kMassFloor = 5.0f;

// Last index of the record, n = sampleCount, cut to the tables: a record at full capacity ends
// in the spare cell, and a count beyond that (a damaged record) never reaches past the tables.
inline int32_t recordEnd(const TestRecord& test)
{
    return std::min(test.sampleCount, kMaxSamples);
}

// F(i) for an index inside the tables.
inline float forceAt(const TestRecord& test, int32_t i)
{
    return static_cast<float>(static_cast<double>(test.samples[i]) * test.calibration.gain);
}

// a from a force, for a mass already checked against the floor.
inline float accelerationOf(float force, double mass)
{
    return static_cast<float>(static_cast<double>(force) / mass - kG);
}

} // namespace analysis_detail
