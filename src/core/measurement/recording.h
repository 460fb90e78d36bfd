#pragma once

// One recorded test from start to end, for the program and the command-line tool alike: the run
// is prepared and the link opened, and the test ends either by itself (the run is done) or by
// STOP. Both ends close the link first, so the samples are final, and a power recording is
// smoothed and computed exactly once.
//
// Threads: UI thread. While the link is open the reader thread writes the run's counters, the
// samples and the peak and repetition tables of the test.

#include "core/model/acq_run.h"
#include "core/model/calibration.h"
#include "core/model/settings.h"
#include "core/model/test_record.h"

#include <functional>

class DeviceLink;

struct TestStart
{
    TestKind kind = TestKind::Force;
    AcqMode mode = AcqMode::Timed;
    int32_t limit = 0;        // samples (Fill, Timed) or repetitions (Repetitions)
    bool waitForStart = true; // wait until the force reaches startForce
    int32_t startForce = 20;  // N
    int32_t startTime = 0;    // seconds since 1970, low 32 bits
    int32_t preTrigger = 0;   // readings before the start force kept (the testing day's)
};

// The start of a force test (time or repetition mode) or of a power test from the settings:
// limits in samples are the seconds × 1000, held to the int32 range whatever a configuration
// file held.
TestStart testStartFromSettings(const AppSettings& settings, TestKind kind, int32_t startTime);

// Seconds as samples (one a millisecond), held to the int32 range.
int32_t samplesOfSeconds(int32_t seconds);

// Fills the run and the test record for a new recording into test.samples.
void prepareTestRun(AcqRun& run, TestRecord& test, const Calibration& current,
                    const TestStart& start);

// The current time as a test's start time: the low 32 bits of the seconds since 1970.
int32_t currentStartTime();

// The run has ended by itself: the test becomes present and unsaved; a power recording is
// smoothed and computed. The run must no longer be fed (link closed).
void finishTestRun(const AcqRun& run, TestRecord& test);

// STOP: the run is ended by the operator; every sample it stored stays in the test, which becomes
// present and, when it kept any sample, unsaved. The run must no longer be fed (link closed).
void stopTestRun(AcqRun& run, TestRecord& test);

class TestRecording
{
  public:
    TestRecording(DeviceLink& link, AcqRun& run, TestRecord& test);
    ~TestRecording();
    TestRecording(const TestRecording&) = delete;
    TestRecording& operator=(const TestRecording&) = delete;

    // Prepares the run and opens the link. False when the plate cannot be opened (the operator
    // is told "Error in communication"); the test in memory is then left as it was. whenDone:
    // called once on the reader thread when the run has ended by itself (see DeviceLink::open).
    [[nodiscard]] bool start(const Calibration& current, const TestStart& start,
                             std::function<void()> whenDone = {});

    // Between a successful start and its end.
    bool active() const { return active_; }
    // The run has ended by itself and waits for finish().
    bool runDone() const { return active_ && run_.done != 0; }

    // Normal end: closes the link and finishes the test (present, unsaved).
    void finish();
    // STOP: ends the run, closes the link and keeps every stored sample; saved is unchanged.
    void stop();

    const AcqRun& run() const { return run_; }

  private:
    DeviceLink& link_;
    AcqRun& run_;
    TestRecord& test_;
    bool active_ = false;
};
