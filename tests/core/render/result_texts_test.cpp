/*
 * Checks the six result lines of power and force tests character by character, including padding
 * and rounding. One fixed set of results feeds the tests, which vary the kind of test, the values
 * or the numeric locale.
 */
#include "core/render/result_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

PowerResults sampleResults()
{
    PowerResults r;
    r.impulseHeight = 41.83f;
    r.powerMax = 3456.78f;
    r.powerMaxPerKg = 49.38f;
    r.velocityMax = 2.86f;
    r.gradientMax = 10.97f;
    r.forceMax = 1737.25f;
    r.gradientMean = 3.5f;
    r.timeToForceMax = 152.0f;
    r.timeToHalfForce = 67.0f;
    return r;
}

TEST(resultRowTexts, RowsOfEachKind)
{
    const auto power = resultRowTexts(sampleResults(), TestKind::Power);
    EXPECT_EQ(power[0], "h (from impulse): 41.8 cm");
    EXPECT_EQ(power[1], "P_max: 3456.8 (W)");
    EXPECT_EQ(power[2], "P_max/kg:  49.4 (W/kg)");
    EXPECT_EQ(power[3], "v_max:   2.9 (m/s)");
    EXPECT_EQ(power[4], "F_Gradient max:  11.0 (N/ms)");
    EXPECT_EQ(power[5], "F_Gradient mean:   3.5 (N/ms)");

    const auto force = resultRowTexts(sampleResults(), TestKind::Force);
    // A force test has no jump height, but its slot stays as an empty text, so the other lines
    // keep indices 1 to 5.
    EXPECT_EQ(force[0], "");
    // 1737.25 is exact in binary, so one decimal is a tie; it goes to the even digit and gives
    // 1737.2.
    EXPECT_EQ(force[1], "F_max: 1737.2 (N)");
    EXPECT_EQ(force[2], "t_Fmax:   152 (ms)");
    EXPECT_EQ(force[3], "t_(1/2):    67 (ms)");
    EXPECT_EQ(force[4], "F_Gradient max:  11.0 (N/ms)");
    EXPECT_EQ(force[5], "F_Gradient mean:   3.5 (N/ms)");
}

TEST(resultRowTexts, NonFiniteAndHugeValuesPrintWhole)
{
    PowerResults r = sampleResults();
    r.impulseHeight = std::numeric_limits<float>::infinity();
    r.powerMaxPerKg = std::numeric_limits<float>::quiet_NaN();
    r.powerMax = std::numeric_limits<float>::max();
    const auto power = resultRowTexts(r, TestKind::Power);
    EXPECT_EQ(power[0], "h (from impulse):  inf cm");
    EXPECT_EQ(power[2], "P_max/kg:   nan (W/kg)");
    // The largest float has 39 digits before the point; with the point and one decimal that makes
    // 41 characters, so nothing may be cut off.
    EXPECT_EQ(power[1].size(), std::string("P_max:  (W)").size() + 41);
}

TEST(resultRowTexts, FollowTheNumericLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const auto power = resultRowTexts(sampleResults(), TestKind::Power);
    // The locale is process-wide, so it is put back as soon as the texts exist and later tests
    // start from the earlier one.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(power[0], "h (from impulse): 41,8 cm");
    EXPECT_EQ(power[3], "v_max:   2,9 (m/s)");
}

} // namespace
