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
