#pragma once

// Scalar results of a power test over an interval. UI thread only, like the kinematics.

#include "core/model/test_record.h"

#include <string>

// Fills every field of test.results for start … end with a steepest-rise window of G samples.
void computeResults(TestRecord& test, int32_t start, int32_t end, int32_t g);

// The G interval as the Results button reads its edit box: a signed whole number (0 when the
// text is not one), kept within 2 … 100.
[[nodiscard]] int32_t gIntervalFromText(const std::string& text);
// The Results button: the results over start … end, marked valid for the graph and the reports.
void computeIntervalResults(TestRecord& test, int32_t start, int32_t end, int32_t g);

// Jump height in cm from the net impulse over start … end − 1; sets series.analysisMass.
float impulseHeight(TestRecord& test, int32_t start, int32_t end);

// Largest force rise per sample over any G samples inside start … end − 1; sets
// results.gradientSlope and results.gradientIntercept. When no window fits (end − start ≤ G, or
// G < 1) it returns −9999 and the line is the chord from F(start) to F(end), flat for an empty
// interval, so the line drawn always belongs to the test in memory.
float steepestRise(TestRecord& test, int32_t start, int32_t end, int32_t g);
