#include "core/measurement/recording.h"

#include "core/acquisition/device_link.h"
#include "core/acquisition/plate_run.h"
#include "core/analysis/kinematics.h"
#include "core/model/saturate.h"

#include <ctime>

void prepareTestRun(AcqRun& run, TestRecord& test, const Calibration& current,
                    const TestStart& start)
{
    PlateRunSetup setup;
    setup.mode = start.mode;
    setup.limit = start.limit;
    setup.buffer = test.samples.data();
    // The spare cell is not the run's: it holds the value at index n of a full recording.
    setup.bufferCells = kMaxSamples;
    setup.offset = current.offset;
    setup.waitForStart = start.waitForStart;
    setup.startForce = start.startForce;
    setup.preTrigger = start.preTrigger;
    preparePlateRun(run, setup);

    test.idle = false;
    test.dataPresent = false;
    test.resultsValid = false;
    test.kind = start.kind;
    test.startTime = start.startTime;
    test.calibration = current;
    // The whole table: the live bar of a repetition shows its slot's peak before it has one.
    test.repetitions = RepetitionStats{};
    test.sampleCount = 0;
    if (start.kind == TestKind::Force)
        test.peakCount = 0;
}

int32_t samplesOfSeconds(int32_t seconds)
{
    return saturatingInt32(int64_t{seconds} * 1000);
}

TestStart testStartFromSettings(const AppSettings& settings, TestKind kind, int32_t startTime)
{
    TestStart start;
    start.kind = kind;
    start.waitForStart = true;
    start.startForce = settings.startForce;
    start.startTime = startTime;
    if (kind == TestKind::Power) {
        start.mode = AcqMode::Timed;
        start.limit = samplesOfSeconds(settings.powerTestTime);
    } else if (settings.repetitionMode == RepetitionMode::Repetitions) {
        start.mode = AcqMode::Repetitions;
        start.limit = settings.forceTestLimit;
    } else {
        start.mode = AcqMode::Timed;
        start.limit = samplesOfSeconds(settings.forceTestLimit);
    }
    return start;
}

int32_t currentStartTime()
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))));
}

namespace {

void endRecording(const AcqRun& run, TestRecord& test)
{
    test.sampleCount = run.count;
    // The cell after the last sample is part of the record (files, kinematics): it holds 0, as
    // in a fresh buffer, never a reading of an earlier, longer recording.
    if (test.sampleCount >= 0 && test.sampleCount < kSampleCells)
        test.samples[static_cast<size_t>(test.sampleCount)] = 0;
    test.idle = true;
    test.dataPresent = true;
    if (test.kind == TestKind::Power)
        finishPowerRecording(test);
}

// What prepareTestRun changes in the test, so a failed start can put it back.
struct RecordHeader
{
    TestKind kind;
    int32_t startTime;
    Calibration calibration;
    int32_t sampleCount;
    RepetitionStats repetitions;
    int32_t peakCount;
    bool idle;
    bool dataPresent;
    bool resultsValid;
};

RecordHeader headerOf(const TestRecord& t)
{
    return {t.kind,      t.startTime, t.calibration, t.sampleCount, t.repetitions,
            t.peakCount, t.idle,      t.dataPresent, t.resultsValid};
}

void restoreHeader(TestRecord& t, const RecordHeader& h)
{
    t.kind = h.kind;
    t.startTime = h.startTime;
    t.calibration = h.calibration;
    t.sampleCount = h.sampleCount;
    t.repetitions = h.repetitions;
    t.peakCount = h.peakCount;
    t.idle = h.idle;
    t.dataPresent = h.dataPresent;
    t.resultsValid = h.resultsValid;
}

} // namespace

void finishTestRun(const AcqRun& run, TestRecord& test)
{
    endRecording(run, test);
    test.saved = false;
}

void stopTestRun(AcqRun& run, TestRecord& test)
{
    run.done = 1;
    endRecording(run, test);
    // What STOP kept was never saved: the unsaved-data question must see it. A STOP before the
    // start force kept nothing.
    if (test.sampleCount > 0)
        test.saved = false;
}

TestRecording::TestRecording(DeviceLink& link, AcqRun& run, TestRecord& test)
    : link_(link), run_(run), test_(test)
{
}

TestRecording::~TestRecording()
{
    if (active_)
        stop();
}

bool TestRecording::start(const Calibration& current, const TestStart& start,
                          std::function<void()> whenDone)
{
    if (active_)
        return false;
    const RecordHeader before = headerOf(test_);
    // The counters are reset before the reader can write them.
    prepareTestRun(run_, test_, current, start);
    if (!link_.open(run_, std::move(whenDone))) {
        restoreHeader(test_, before);
        return false;
    }
    active_ = true;
    return true;
}

void TestRecording::finish()
{
    if (!active_)
        return;
    active_ = false;
    link_.close();
    finishTestRun(run_, test_);
}

void TestRecording::stop()
{
    if (!active_)
        return;
    active_ = false;
    // done before close, so the reader stores nothing after STOP.
    run_.done = 1;
    link_.close();
    stopTestRun(run_, test_);
}
