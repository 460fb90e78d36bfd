#pragma once

// Starting and ending a recorded test, apart from the dialogs and timers that drive them:
// the run is prepared as a force or power test start prepares it, and the test is marked as
// the normal end or STOP marks it. UI thread; the link is closed before a test is finished.

#include "acquisition/state.h"

struct TestStart
{
    int32_t kind = 0; // 0 force test, 1 power test
    AcqMode mode = AcqMode::Timed;
    int32_t limit = 0;        // samples (Fill, Timed) or repetitions (Repetitions)
    bool waitForStart = true; // wait until the force reaches startForce
    int32_t startForce = 20;  // N
    int32_t startTime = 0;    // seconds since 1970, low 32 bits
};

// Fills the run and the test record for a new recording into test.samples.
void prepareTestRun(AcqRun& run, TestRecord& test, const Calibration& current,
                    const TestStart& start);

// The current time as a test's start time: the low 32 bits of the seconds since 1970.
int32_t currentStartTime();

// The run has ended by itself: the test becomes present and unsaved; a power recording is
// smoothed and computed.
void finishTestRun(const AcqRun& run, TestRecord& test);

// STOP: the run is ended by the operator; the test becomes present, saved is left as it was.
void stopTestRun(AcqRun& run, TestRecord& test);
