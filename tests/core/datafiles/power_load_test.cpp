/*
 * Saves one power recording and loads it twice, once as a force test and once as a power test, to
 * show that the kind passed by the caller decides whether loadTestFile computes the series. The
 * reference comes from calling computeKinematics directly on a copy of the saved record.
 */
#include "core/analysis/kinematics.h"
#include "core/datafiles/data_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// A loaded power file gets its whole-record series at once; a force file does not.
TEST(PowerFileLoad, ComputesTheWholeRecordSeriesOnlyForAPowerTest)
{
    const TempDir tmp;
    const fs::path path = tmp.file("power.v42");
    auto saved = std::make_unique<TestRecord>();
    saved->kind = TestKind::Power;
    saved->bodyMass = 60.0f;
    saved->calibration.gain = 0.1f;
    saved->sampleCount = 3000;
    // 5886 counts at a gain of 0.1 are 588.6 N, the weight of 60 kg at 9.81 m/s², so the force
    // swings by 90 N around body weight.
    for (int32_t i = 0; i <= 3000; ++i)
        saved->samples[i] = 5886 + static_cast<int32_t>(900 * std::sin(i / 150.0));
    SubjectInfo subject;
    ASSERT_TRUE(saveTestFile(path.string(), subject, *saved).ok);

    auto expected = std::make_unique<TestRecord>(*saved);
    computeKinematics(*expected, 0, 3000, true);

    for (TestKind kind : {TestKind::Force, TestKind::Power}) {
        auto loaded = std::make_unique<TestRecord>();
        // Marker values: they must survive the force load and be overwritten by the power load.
        loaded->series.velocity.fill(9.0f);
        loaded->series.peakVelocityIndex = -7;
        ASSERT_TRUE(loadTestFile(path.string(), kind, subject, *loaded).ok);
        if (kind == TestKind::Power) {
            EXPECT_EQ(loaded->series.analysisMass, 60.0f);
            EXPECT_EQ(loaded->series.peakVelocityIndex, expected->series.peakVelocityIndex);
            EXPECT_GT(loaded->series.peakVelocityIndex, 0);
            for (int32_t i = 0; i <= 3000; i += 10) {
                ASSERT_EQ(loaded->series.velocity[i], expected->series.velocity[i]) << i;
                ASSERT_EQ(loaded->series.displacement[i], expected->series.displacement[i]) << i;
            }
            // Checked apart from the reference, since a drift inside computeKinematics would
            // appear in both series and still compare equal.
            EXPECT_NEAR(loaded->series.velocity[3000], 0.0f, 1e-4f);
        } else {
            EXPECT_EQ(loaded->series.velocity[1500], 9.0f);
            EXPECT_EQ(loaded->series.peakVelocityIndex, -7);
        }
    }
}

} // namespace
