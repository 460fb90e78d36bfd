#include "core/measurement/recording.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(PrepareTestRun, TheRunsOffsetIsTheTruncatedCalibrationOffsetHeldToItsRange)
{
    struct Case
    {
        float offset;
        int32_t runOffset;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {103.9f, 103},
        {-7.5f, -7},
        {1e10f, std::numeric_limits<int32_t>::max()},
        {-inf, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        auto test = std::make_unique<TestRecord>();
        AcqRun run;
        prepareTestRun(run, *test, Calibration{c.offset, 1.0f}, TestStart{});
        EXPECT_EQ(run.offset, c.runOffset) << c.offset;
    }
}

TEST(PrepareTestRun, TheStartFromTheSettingsHoldsItsLimitToTheIntRange)
{
    struct Case
    {
        const char* what;
        TestKind kind;
        int32_t forceTestLimit, repetitionMode, powerTestTime;
        AcqMode mode;
        int32_t limit;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"time mode", TestKind::Force, 10, 0, 5, AcqMode::Timed, 10000},
        {"repetition mode", TestKind::Force, 12, 1, 5, AcqMode::Repetitions, 12},
        {"power test", TestKind::Power, 10, 1, 5, AcqMode::Timed, 5000},
        {"huge time", TestKind::Force, 3000000, 0, 5, AcqMode::Timed, kMax},
        {"huge negative time", TestKind::Force, kMin, 0, 5, AcqMode::Timed, kMin},
        {"huge power time", TestKind::Power, 10, 0, kMax, AcqMode::Timed, kMax},
    };
    for (const Case& c : cases) {
        AppSettings settings;
        settings.forceTestLimit = c.forceTestLimit;
        settings.repetitionMode = static_cast<RepetitionMode>(c.repetitionMode);
        settings.powerTestTime = c.powerTestTime;
        settings.startForce = 35;
        const TestStart start = testStartFromSettings(settings, c.kind, 7);
        EXPECT_EQ(start.mode, c.mode) << c.what;
        EXPECT_EQ(start.limit, c.limit) << c.what;
        EXPECT_EQ(start.kind, c.kind) << c.what;
        EXPECT_TRUE(start.waitForStart) << c.what;
        EXPECT_EQ(start.startForce, 35) << c.what;
        EXPECT_EQ(start.startTime, 7) << c.what;
    }
}

} // namespace
