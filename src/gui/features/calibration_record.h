#pragma once

// When the plate was calibrated: every calibration confirmed with OK is appended to
// "calibration.log" beside the configuration file (date and time, offset, gain), so the status
// bar can say which calibration is in use and since when, and a lab keeps the history of its
// plate. The configuration file keeps its format. UI thread.

#include "core/model/calibration.h"
#include "gui/features/app_paths.h"

#include <QDateTime>
#include <QString>

#include <optional>

QString calibrationLogPath(const AppPaths& paths);

// Appends "2026-12-15T16:54:03 offset=101.3 gain=1.002100"; false when it cannot be written.
bool appendCalibrationRecord(const QString& path, const Calibration& calibration,
                             const QDateTime& when);

// The time of the last record in the log when it holds this calibration; nothing otherwise (an
// older configuration, or a log written by another).
std::optional<QDateTime> calibrationTime(const QString& path, const Calibration& calibration);

// A calibration that was never measured: the program's defaults (offset 100, gain 1).
bool isUncalibrated(const Calibration& calibration);

// "Calibration of 15.12.2026: offset 101.3, gain 1.0021 N/count", or "Plate not calibrated:
// run Calibration".
QString calibrationStatusText(const Calibration& calibration, std::optional<QDateTime> when);
