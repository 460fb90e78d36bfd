#include "measurement/recording.h"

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

} // namespace
