#include "store/recording_sidecar.h"

#include "core/datafiles/data_file.h"
#include "core/datafiles/force_export.h"
#include "core/datafiles/safe_file.h"
#include "core/reports/text_tables.h"
#include "store/file_names.h"
#include "store/store_text.h"
#include "store/trial_facts.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const char kFormat[] = "tensa42 recording facts";
constexpr int kFormatVersion = 1;

bool isSex(const QString& sex)
{
    return sex.isEmpty() || sex == QLatin1String("female") || sex == QLatin1String("male");
}

// A uid as the store makes them; anything else in a file is not taken for one.
bool isUid(const QString& uid)
{
    if (uid.isEmpty() || uid.size() > 64)
        return false;
    for (const QChar c : uid)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-'))
            return false;
    return true;
}

// The last kMaxSidecarNames texts of a list, cleaned as names; false for a name too long.
bool readNames(const QJsonValue& value, QStringList& into, bool uids)
{
    const QJsonArray list = value.toArray();
    for (const QJsonValue& v : list) {
        const QString text = uids ? v.toString().trimmed() : cleanName(v.toString());
        if (text.isEmpty())
            continue;
        if (uids ? !isUid(text) : text.size() > kMaxNameLength)
            return false;
        if (!into.contains(text))
            into << text;
    }
    while (into.size() > kMaxSidecarNames)
        into.removeFirst();
    return true;
}

} // namespace

QString trialKey(const QString& fileHash, int trial)
{
    return trial > 0 ? fileHash + QLatin1Char('#') + QString::number(trial) : fileHash;
}

TrialKeyParts splitTrialKey(const QString& key)
{
    const qsizetype mark = key.indexOf(QLatin1Char('#'));
    if (mark < 0)
        return {key, 0};
    bool ok = false;
    const int trial = key.mid(mark + 1).toInt(&ok);
    return {key.left(mark), ok && trial > 0 ? trial : 0};
}

QString sidecarPath(const QString& dataFilePath, int trial)
{
    return trial > 0 ? dataFilePath + QStringLiteral(".trial%1.json").arg(trial)
                     : dataFilePath + QStringLiteral(".json");
}

QString contentHashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<RecordingSidecar> readRecordingSidecar(const QString& dataFilePath,
                                                     const QString& contentHash, QString* problem)
{
    auto refuse = [&](const QString& why) -> std::optional<RecordingSidecar> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    const TrialKeyParts key = splitTrialKey(contentHash);
    std::string bytes;
    const FileReadResult read =
        readRegularFile(nativePath(sidecarPath(dataFilePath, key.trial)).toStdString(),
                        static_cast<size_t>(kMaxSidecarBytes), bytes);
    if (!read.ok)
        return read.error == ENOENT ? std::nullopt : refuse(QString::fromStdString(read.reason));
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    const QJsonObject o = doc.object();
    if (!doc.isObject() || o.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
        return refuse(QStringLiteral("not a sidecar of this program"));
    if (o.value(QLatin1String("version")).toInt() != kFormatVersion)
        return refuse(QStringLiteral("a sidecar of another version of the program"));
    RecordingSidecar s;
    const QString fileHash = o.value(QLatin1String("content_sha256")).toString();
    if (fileHash.isEmpty() || fileHash != key.fileHash ||
        o.value(QLatin1String("trial")).toInt(0) != key.trial)
        return std::nullopt; // left behind by a changed or replaced file
    s.contentHash = contentHash;
    if (const QJsonValue type = o.value(QLatin1String("test_type")); type.isString())
        s.testType = testTypeFromName(type.toString().toStdString());
    if (const QJsonValue box = o.value(QLatin1String("box_height_m")); box.isDouble()) {
        const double h = box.toDouble();
        if (std::isfinite(h) && h > 0.0 && h < 5.0)
            s.boxHeightM = h;
    }
    const QJsonObject athlete = o.value(QLatin1String("athlete")).toObject();
    const QString uid = athlete.value(QLatin1String("uid")).toString().trimmed();
    if (!uid.isEmpty() && !isUid(uid))
        return refuse(QStringLiteral("its athlete's uid is not one"));
    s.athleteUid = uid;
    s.athleteName = cleanName(athlete.value(QLatin1String("name")).toString());
    if (s.athleteName.size() > kMaxNameLength)
        return refuse(QStringLiteral("its athlete's name has %1 characters; a name has at most %2")
                          .arg(s.athleteName.size())
                          .arg(kMaxNameLength));
    if (const QJsonValue sex = athlete.value(QLatin1String("sex"));
        sex.isString() && isSex(sex.toString()))
        s.athleteSex = sex.toString();
    if (!readNames(athlete.value(QLatin1String("former_names")), s.formerNames, false) ||
        !readNames(athlete.value(QLatin1String("merged_uids")), s.mergedUids, true))
        return refuse(QStringLiteral("a former name or merged uid of its athlete is not one"));
    if (const QJsonValue excluded = o.value(QLatin1String("excluded")); excluded.isBool()) {
        s.excluded = excluded.toBool();
        if (*s.excluded)
            s.excludeReason =
                cleanText(o.value(QLatin1String("exclude_reason")).toString()).trimmed();
    }
    if (const QJsonValue notes = o.value(QLatin1String("notes")); notes.isString())
        s.notes = cleanText(notes.toString()).trimmed();
    if (const QJsonValue mapping = o.value(QLatin1String("export_mapping")); mapping.isString()) {
        std::string why;
        if (!mappingFromText(mapping.toString().toStdString(), why))
            return refuse(QStringLiteral("its export mapping is not one: ") +
                          QString::fromStdString(why));
        s.exportMapping = mapping.toString();
    }
    if (const QJsonValue at = o.value(QLatin1String("recorded_at")); at.isDouble()) {
        const double seconds = at.toDouble();
        if (std::isfinite(seconds) && seconds >= 0.0 && seconds < 1e11 &&
            seconds == std::floor(seconds))
            s.recordedAt = static_cast<int64_t>(seconds);
    }
    return s;
}

size_t maxRecordingBytes(const QString& path)
{
    return isDataFileName(path.toStdString()) ? kMaxDataFileBytes : kMaxExportFileBytes;
}

bool writeRecordingSidecar(const QString& dataFilePath, RecordingSidecar facts, QString& error)
{
    if (facts.contentHash.isEmpty()) {
        std::string bytes;
        const FileReadResult read = readRegularFile(nativePath(dataFilePath).toStdString(),
                                                    maxRecordingBytes(dataFilePath), bytes);
        if (!read.ok) {
            error = QStringLiteral("cannot read %1: %2")
                        .arg(shownPath(dataFilePath), QString::fromStdString(read.reason));
            return false;
        }
        facts.contentHash =
            contentHashOf(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    }
    const TrialKeyParts key = splitTrialKey(facts.contentHash);
    JsonWriter json;
    json.beginObject()
        .key("format")
        .string(kFormat)
        .key("version")
        .integer(kFormatVersion)
        .key("data_file")
        .string(QFileInfo(dataFilePath).fileName().toStdString())
        .key("content_sha256")
        .string(key.fileHash.toStdString());
    if (key.trial > 0)
        json.key("trial").integer(key.trial);
    if (facts.testType)
        json.key("test_type").string(testTypeName(*facts.testType));
    if (facts.boxHeightM)
        json.key("box_height_m").real(*facts.boxHeightM);
    const auto names = [&json](const char* key, const QStringList& list) {
        if (list.isEmpty())
            return;
        json.key(key).beginArray();
        for (qsizetype i = std::max<qsizetype>(0, list.size() - kMaxSidecarNames); i < list.size();
             ++i)
            json.string(list[i].toStdString());
        json.end();
    };
    if (!facts.athleteUid.isEmpty() || !facts.athleteName.isEmpty() || facts.athleteSex ||
        !facts.formerNames.isEmpty() || !facts.mergedUids.isEmpty()) {
        json.key("athlete").beginObject();
        if (!facts.athleteUid.isEmpty())
            json.key("uid").string(facts.athleteUid.toStdString());
        if (!facts.athleteName.isEmpty())
            json.key("name").string(facts.athleteName.toStdString());
        if (facts.athleteSex)
            json.key("sex").string(facts.athleteSex->toStdString());
        names("former_names", facts.formerNames);
        names("merged_uids", facts.mergedUids);
        json.end();
    }
    if (facts.excluded) {
        json.key("excluded").boolean(*facts.excluded);
        if (*facts.excluded)
            json.key("exclude_reason").string(facts.excludeReason.toStdString());
    }
    if (facts.notes)
        json.key("notes").string(facts.notes->toStdString());
    if (!facts.exportMapping.isEmpty())
        json.key("export_mapping").string(facts.exportMapping.toStdString());
    if (facts.recordedAt)
        json.key("recorded_at").integer(*facts.recordedAt);
    const QByteArray text = QByteArray::fromStdString(json.end().text());
    const QString path = sidecarPath(dataFilePath, key.trial);
    if (text.size() > kMaxSidecarBytes) {
        error = QStringLiteral("cannot write %1: its facts would take %2 bytes, more than a "
                               "sidecar has")
                    .arg(shownPath(path))
                    .arg(text.size());
        return false;
    }
    if (!writeFileAtomically(nativePath(path).toStdString(), text.toStdString())) {
        error = QStringLiteral("cannot write %1: %2 (nothing of it was written)")
                    .arg(shownPath(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}
