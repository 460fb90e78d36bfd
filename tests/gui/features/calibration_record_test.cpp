// The calibration in the status bar: read back from the log that the Calibration command
// writes beside the configuration file.

#include "core/acquisition/device_link.h"
#include "core/acquisition/sample_decoder.h"
#include "gui/app/main_window.h"
#include "gui/features/calibration_record.h"

#include "temp_dir.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

TEST(CalibrationRecord, TheLastRecordDatesTheCalibrationItHolds)
{
    TempDir tmp{"tensa42-calibration"};
    const QString log = QString::fromStdString(tmp.file("calibration.log"));
    const Calibration first{101.3f, 1.0021f};
    const Calibration second{99.8f, 0.9875f};
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 30));
    const QDateTime tuesday(QDate(2026, 12, 15), QTime(8, 5));

    EXPECT_FALSE(calibrationTime(log, first)); // no log yet
    ASSERT_TRUE(appendCalibrationRecord(log, first, monday));
    ASSERT_TRUE(appendCalibrationRecord(log, second, tuesday));
    EXPECT_EQ(calibrationTime(log, second), tuesday);
    // Only the last record is the calibration in force.
    EXPECT_FALSE(calibrationTime(log, first));

    struct Case
    {
        const char* what;
        Calibration calibration;
        std::optional<QDateTime> when;
        const char* expected;
    };
    const Case cases[] = {
        {"never calibrated", Calibration{}, std::nullopt, "Plate not calibrated: run Calibration"},
        {"dated", second, tuesday, "Calibration of 15.12.2026: offset 99.8, gain 0.9875 N/count"},
        {"from an older configuration", first, std::nullopt,
         "Calibration: offset 101.3, gain 1.0021 N/count"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calibrationStatusText(c.calibration, c.when).toStdString(), c.expected) << c.what;
}

TEST(CalibrationRecord, StatusBarSaysPlainlyWhenThePlateIsUncalibrated)
{
    TempDir tmp{"tensa42-calibration-ui"};
    auto state = std::make_unique<AppState>();
    AppPaths paths = pathsForHome(QString::fromStdString(tmp.path().string()));
    SampleDecoder decoder{state->test, state->calibration};
    DeviceLink link{decoder};
    {
        MainWindow frame{*state, paths, link};
        auto* label = frame.findChild<QLabel*>(QStringLiteral("calibrationStatus"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Plate not calibrated: run Calibration"));
    }
    state->calibration = {101.3f, 1.0021f};
    ASSERT_TRUE(appendCalibrationRecord(calibrationLogPath(paths), state->calibration,
                                        QDateTime(QDate(2026, 12, 14), QTime(9, 30))));
    MainWindow frame{*state, paths, link};
    EXPECT_EQ(frame.findChild<QLabel*>(QStringLiteral("calibrationStatus"))->text(),
              QStringLiteral("Calibration of 14.12.2026: offset 101.3, gain 1.0021 N/count"));
}

} // namespace
