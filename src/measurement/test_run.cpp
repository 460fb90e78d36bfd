#include "measurement/test_run.h"

#include "analysis/kinematics.h"

#include <ctime>

void prepareTestRun(AcqRun& run, TestRecord& test, const Calibration& current,
                    const TestStart& start)
{
    run.portIndex = 0;
    run.serialOnly = 0;
    run.startMode = start.waitForStart ? 2 : 0;
    run.startThreshold = start.startForce;
    run.mode = start.mode;
    run.limit = start.limit;
    run.buffer = test.samples.data();
    // The spare cell is not the run's: it holds the value at index n of a full recording.
    run.bufferCells = kMaxSamples;
    run.clampNegative = 1;
    run.offset = static_cast<int32_t>(current.offset);

    test.idle = 0;
    test.dataPresent = 0;
    test.resultsValid = 0;
    test.kind = start.kind;
    test.startTime = start.startTime;
    test.calibration = current;
    test.repetitions.count = 0;
    test.sampleCount = 0;
    if (start.kind == 0)
        test.peakCount = 0;
}

int32_t currentStartTime()
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))));
}

namespace {

void endRecording(const AcqRun& run, TestRecord& test)
{
    test.sampleCount = run.count;
    test.idle = 1;
    test.dataPresent = 1;
    // The link is closed by now, so the samples are final.
    if (test.kind == 1)
        FinishPowerRecording(test);
}

} // namespace

void finishTestRun(const AcqRun& run, TestRecord& test)
{
    endRecording(run, test);
    test.saved = 0;
}

void stopTestRun(AcqRun& run, TestRecord& test)
{
    run.done = 1;
    endRecording(run, test);
}
