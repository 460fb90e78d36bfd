#pragma once

// Motion of the centre of gravity during a power test, derived from the force samples.
// Plain functions over a TestRecord; they run on the UI thread after a recording has ended
// or a file has been loaded, never while the reader thread writes the record.

#include "core/model/settings.h"
#include "core/model/test_record.h"

// F, a, v, h or P at sample index i (0 … n inclusive); any other quantity gives 0.
float quantityAt(const TestRecord& test, int32_t i, Quantity q);

// Sets series.analysisMass for the interval start … end.
void chooseAnalysisMass(TestRecord& test, int32_t start, int32_t end);

// Integrates the interval start … end (both inclusive) into series.velocity and
// series.displacement, with or without drift correction.
void computeKinematics(TestRecord& test, int32_t start, int32_t end, bool correct);

// End of a power recording: smoothing, then the whole-record computation.
void finishPowerRecording(TestRecord& test);
