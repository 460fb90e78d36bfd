#pragma once

// The arithmetic of the calibration and body-weight measurements, apart from their dialogs.

#include <cstdint>

// Mean of the samples 10 … 29 of a calibration run (the first ten after opening are skipped).
float calibrationMean(const int32_t* samples);

// Gain in N per count from a known weight in kg and the mean count above the offset; a mean of
// 0 keeps the previous gain.
float gainFromWeight(float weightKg, float meanCounts, float previousGain);

// Body mass in kg from samples 10 … 2009 of the body-weight run.
float bodyMassFromSamples(const int32_t* samples, float gain);

// What a plate can have, with a wide margin: its offset is a 12-bit reading (0 … 4095) and the
// calibration dialog's steepest gain is 200 kg on one count, about 40000 N per count. A value
// beyond these (or not finite) comes from a damaged file or a typing error and is never used.
inline constexpr float kMaxPlausibleOffset = 100000.0f; // raw counts, either sign
inline constexpr float kMaxPlausibleGain = 100000.0f;   // N per count, either sign

[[nodiscard]] bool plausibleOffset(float offset);
[[nodiscard]] bool plausibleGain(float gain);
