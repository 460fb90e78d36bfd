#include "core/analysis/kinematics.h"
#include "core/measurement/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A recording of `count` samples as the reader thread leaves it.
struct FinishedRecording
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    AcqRun run;

    FinishedRecording(TestKind kind, int32_t count)
    {
        Calibration current{100.0f, 0.1f};
        TestStart start;
        start.kind = kind;
        start.limit = count;
        prepareTestRun(run, *test, current, start);
        test->bodyMass = 65.0f;
        for (int32_t i = 0; i < count; ++i)
            test->samples[i] = 6377 + static_cast<int32_t>(2000 * std::sin(i / 97.0)) + i % 5;
        run.count = count;
        run.done = 1;
    }
};

TEST(FinishTestRun, PowerRecordingIsSmoothedAndComputedOnEitherEnd)
{
    for (bool stopped : {false, true}) {
        FinishedRecording rec(TestKind::Power, 3000);
        auto expected = std::make_unique<TestRecord>(*rec.test);
        const int32_t raw = rec.test->samples[500];
        expected->sampleCount = 3000;
        finishPowerRecording(*expected);

        if (stopped)
            stopTestRun(rec.run, *rec.test);
        else
            finishTestRun(rec.run, *rec.test);
        EXPECT_EQ(rec.test->samples, expected->samples) << stopped;
        EXPECT_EQ(rec.test->series.velocity, expected->series.velocity) << stopped;
        EXPECT_EQ(rec.test->series.displacement, expected->series.displacement) << stopped;
        EXPECT_EQ(rec.test->series.analysisMass, 65.0f);
        EXPECT_NEAR(rec.test->series.velocity[3000], 0.0f, 1e-4f);
        EXPECT_NE(rec.test->samples[500], raw); // smoothed
    }
}

TEST(FinishTestRun, ForceRecordingIsLeftAsRecorded)
{
    FinishedRecording rec(TestKind::Force, 3000);
    auto before = std::make_unique<TestRecord>(*rec.test);
    finishTestRun(rec.run, *rec.test);
    EXPECT_EQ(rec.test->samples, before->samples);
    EXPECT_EQ(rec.test->series.velocity, before->series.velocity);
}

} // namespace
