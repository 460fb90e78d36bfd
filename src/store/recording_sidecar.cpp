#include "store/recording_sidecar.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

const char kFormat[] = "tensa42 recording facts";
constexpr int kFormatVersion = 1;
// A sidecar is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxSidecarBytes = 64 * 1024;

} // namespace

QString sidecarPath(const QString& dataFilePath)
{
    return dataFilePath + QStringLiteral(".json");
}

QString contentHashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<RecordingSidecar> readRecordingSidecar(const QString& dataFilePath,
                                                     const QString& contentHash)
{
    QFile file(sidecarPath(dataFilePath));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSidecarBytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (o.value(QLatin1String("format")).toString() != QLatin1String(kFormat) ||
        o.value(QLatin1String("version")).toInt() != kFormatVersion)
        return std::nullopt;
    RecordingSidecar s;
    s.contentHash = o.value(QLatin1String("content_sha256")).toString();
    if (s.contentHash.isEmpty() || s.contentHash != contentHash)
        return std::nullopt;
    if (const QJsonValue type = o.value(QLatin1String("test_type")); type.isString())
        s.testType = testTypeFromName(type.toString().toStdString());
    if (const QJsonValue box = o.value(QLatin1String("box_height_m")); box.isDouble()) {
        const double h = box.toDouble();
        if (std::isfinite(h) && h > 0.0 && h < 5.0)
            s.boxHeightM = h;
    }
    const QJsonObject athlete = o.value(QLatin1String("athlete")).toObject();
    s.athleteUid = athlete.value(QLatin1String("uid")).toString().trimmed();
    s.athleteName = athlete.value(QLatin1String("name")).toString();
    return s;
}

bool writeRecordingSidecar(const QString& dataFilePath, RecordingSidecar facts, QString& error)
{
    if (facts.contentHash.isEmpty()) {
        QFile data(dataFilePath);
        if (!data.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1: %2").arg(dataFilePath, data.errorString());
            return false;
        }
        facts.contentHash = contentHashOf(data.readAll());
        if (data.error() != QFileDevice::NoError) {
            error = QStringLiteral("cannot read %1: %2").arg(dataFilePath, data.errorString());
            return false;
        }
    }
    QJsonObject o;
    o.insert(QLatin1String("format"), QLatin1String(kFormat));
    o.insert(QLatin1String("version"), kFormatVersion);
    o.insert(QLatin1String("data_file"), QFileInfo(dataFilePath).fileName());
    o.insert(QLatin1String("content_sha256"), facts.contentHash);
    if (facts.testType)
        o.insert(QLatin1String("test_type"), QLatin1String(testTypeName(*facts.testType)));
    if (facts.boxHeightM)
        o.insert(QLatin1String("box_height_m"), *facts.boxHeightM);
    if (!facts.athleteUid.isEmpty() || !facts.athleteName.isEmpty()) {
        QJsonObject athlete;
        if (!facts.athleteUid.isEmpty())
            athlete.insert(QLatin1String("uid"), facts.athleteUid);
        if (!facts.athleteName.isEmpty())
            athlete.insert(QLatin1String("name"), facts.athleteName);
        o.insert(QLatin1String("athlete"), athlete);
    }
    QSaveFile file(sidecarPath(dataFilePath));
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    file.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}
