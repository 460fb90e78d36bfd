/*
 * Keeps a text log of calibrations next to the configuration file and compares its last record
 * with the calibration in use. The writer and the reader share one line format, time, offset and
 * gain separated by spaces, so a change to one needs the same change in the other. The optional
 * time the reader returns is what calibrationStatusText takes to word the status.
 */
#include "gui/features/calibration_record.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <cmath>

QString calibrationLogPath(const AppPaths& paths)
{
    return QFileInfo(paths.configPath).absolutePath() + QStringLiteral("/calibration.log");
}

bool appendCalibrationRecord(const QString& path, const Calibration& calibration,
                             const QDateTime& when)
{
    QFile file(path);
    // Append keeps the earlier records and creates the file when there is none.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << when.toString(Qt::ISODate) << " offset=" << QString::number(calibration.offset, 'f', 1)
        << " gain=" << QString::number(calibration.gain, 'f', 6) << '\n';
    // The stream is flushed before the file, so that a write error such as a full disk shows in
    // the result and not unnoticed in the destructor.
    out.flush();
    return file.flush() && out.status() == QTextStream::Ok;
}

std::optional<QDateTime> calibrationTime(const QString& path, const Calibration& calibration)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Earlier records and blank lines are passed over; an empty log leaves last empty, which then
    // fails the three-part check.
    QString last;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            last = line;
    }
    const QStringList parts = last.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3 || !parts[1].startsWith(QStringLiteral("offset=")) ||
        !parts[2].startsWith(QStringLiteral("gain=")))
        return std::nullopt;
    bool offsetOk = false;
    bool gainOk = false;
    const double offset = parts[1].mid(7).toDouble(&offsetOk);
    const double gain = parts[2].mid(5).toDouble(&gainOk);
    // Rounding to one decimal moves the offset by 0.05 at most: 101.34 is logged as 101.3, differs
    // by 0.04 and still matches, while 101.4 would not.
    const QDateTime when = QDateTime::fromString(parts[0], Qt::ISODate);
    // The log is rounded; the configuration holds the calibration itself.
    if (!offsetOk || !gainOk || !when.isValid() || std::abs(offset - calibration.offset) > 0.051 ||
        std::abs(gain - calibration.gain) > 1e-6 * std::max(1.0, std::abs(gain)))
        return std::nullopt;
    return when;
}

bool isUncalibrated(const Calibration& calibration)
{
    return calibration == Calibration{};
}

QString calibrationStatusText(const Calibration& calibration, std::optional<QDateTime> when)
{
    if (isUncalibrated(calibration))
        return QStringLiteral("Plate not calibrated: run Calibration");
    const QLocale locale;
    const QString values = QStringLiteral("offset %1, gain %2 N/count")
                               .arg(locale.toString(calibration.offset, 'f', 1),
                                    locale.toString(calibration.gain, 'f', 4));
    if (!when)
        return QStringLiteral("Calibration: ") + values;
    return QStringLiteral("Calibration of %1: %2")
        .arg(when->toString(QStringLiteral("dd.MM.yyyy")), values);
}
