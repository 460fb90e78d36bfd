/*
 * Keeps a home's settings and its list of waiting recordings in two small files, and picks the
 * database that a new recording goes to. The functions hold no state between calls: each reads the
 * files again, and the writers report whether the write succeeded. A recording goes through
 * indexRecording, which resolves the home first and hands the file to a StoreService. A recording
 * whose home cannot be resolved goes on the list, and addPendingRecordings later drains that list
 * into an open store.
 */
#include "store/store_home.h"

#include "store/athlete_store.h"
#include "store/program_home.h"
#include "store/store_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

namespace {

// QSettings takes the part before the slash as the INI section, so this is location under
// [database].
const char kDatabaseKey[] = "database/location";
const char kStationKey[] = "store/station";

QString homeFile(const QString& home, const char* name)
{
    return QDir(home).filePath(QString::fromLatin1(name));
}

} // namespace

QString defaultProgramHome(const QString& executableDirectory)
{
    const QFileInfo exe(executableDirectory);
    // The added slash makes whole folder names match: "/usr" becomes "/usr/" and counts as a
    // system folder, while "/optical/" does not match "/opt/".
    const QString dir = QDir::cleanPath(exe.absoluteFilePath()) + QLatin1Char('/');
    const bool system = dir.startsWith(QLatin1String("/usr/")) ||
                        dir.startsWith(QLatin1String("/opt/")) || dir == QLatin1String("/bin/") ||
                        dir == QLatin1String("/sbin/");
    if (exe.isDir() && exe.isWritable() && !system)
        return QDir::cleanPath(exe.absoluteFilePath());
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Sarvatek/tensa42");
}

QString stationIdOf(const QString& homeDirectory, bool create)
{
    const QString path = homeFile(homeDirectory, kStoreSettingsFileName);
    if (QFileInfo::exists(path)) {
        const QSettings settings(path, QSettings::IniFormat);
        const QString kept = settings.value(QLatin1String(kStationKey)).toString().trimmed();
        // A blank value counts as missing, so a new id can be made in its place.
        if (!kept.isEmpty())
            return kept;
    }
    if (!create)
        return {};
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QLatin1String(kStationKey), made);
        // Writes now rather than at destruction, so that status() can tell whether the id was
        // really kept before it is handed out.
        settings.sync();
        if (settings.status() == QSettings::NoError)
            return made;
    }
    // A version 5 UUID is a hash of its input, so the same host and the same cleaned absolute path
    // give the same id each time. A random id that could not be kept would make the home a new
    // station on every call.
    const QString where = QSysInfo::machineHostName() + QLatin1Char(':') +
                          QDir::cleanPath(QFileInfo(homeDirectory).absoluteFilePath());
    return QUuid::createUuidV5(QUuid(), where).toString(QUuid::WithoutBraces);
}

QString configuredDatabase(const QString& homeDirectory)
{
    const QString path = homeFile(homeDirectory, kStoreSettingsFileName);
    if (!QFileInfo::exists(path))
        return {};
    const QSettings settings(path, QSettings::IniFormat);
    return settings.value(QLatin1String(kDatabaseKey)).toString().trimmed();
}

bool setConfiguredDatabase(const QString& homeDirectory, const QString& text, QString& error)
{
    // Parsed only to refuse a bad text before the settings are touched. The parsed result is
    // dropped and the text is stored as given.
    DatabaseLocation check;
    if (!text.isEmpty() && !parseDatabaseLocation(text, check, error))
        return false;
    QSettings settings(homeFile(homeDirectory, kStoreSettingsFileName), QSettings::IniFormat);
    if (text.isEmpty())
        settings.remove(QLatin1String(kDatabaseKey));
    else
        settings.setValue(QLatin1String(kDatabaseKey), text);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("cannot write %1").arg(settings.fileName());
        return false;
    }
    return true;
}

bool resolveDatabase(const QString& given, const QString& homeDirectory, DatabaseLocation& location,
                     bool& configured, QString& error)
{
    // The settings are read only when both the argument and the environment variable are empty.
    if (!given.isEmpty() || !qEnvironmentVariableIsEmpty(kDatabaseVariable))
        return chooseDatabaseLocation(given, homeDirectory, location, configured, error);
    const QString kept = configuredDatabase(homeDirectory);
    if (!kept.isEmpty()) {
        // Set before parsing, so it is true even when the kept text is bad. That case ends in an
        // error and does not fall back to the default file, which would quietly split the data
        // over two databases.
        configured = true;
        if (parseDatabaseLocation(kept, location, error))
            return true;
        error =
            QStringLiteral("%1: %2").arg(homeFile(homeDirectory, kStoreSettingsFileName), error);
        return false;
    }
    return chooseDatabaseLocation(QString(), homeDirectory, location, configured, error);
}

QStringList pendingRecordings(const QString& homeDirectory)
{
    QFile file(homeFile(homeDirectory, kPendingFileName));
    QStringList paths;
    // A list that cannot be opened, such as one not made yet, reads as empty.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return paths;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Repeated lines are dropped and the first one keeps its place.
        if (!line.isEmpty() && !paths.contains(line))
            paths << line;
    }
    return paths;
}

bool setPendingRecordings(const QString& homeDirectory, const QStringList& paths)
{
    const QString path = homeFile(homeDirectory, kPendingFileName);
    if (paths.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    // QSaveFile writes to a temporary file and replaces the list only in commit(), so a failed
    // write leaves the old list whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString& p : paths)
        file.write(p.toUtf8() + '\n');
    return file.commit();
}

bool addPendingRecording(const QString& homeDirectory, const QString& path)
{
    QStringList paths = pendingRecordings(homeDirectory);
    // Stored as an absolute path because a later start may run in another working folder. It also
    // lets two spellings of one path, such as "a/../b.txt" and "b.txt", count as one entry.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (paths.contains(absolute))
        return true;
    paths << absolute;
    return setPendingRecordings(homeDirectory, paths);
}

IndexedRecording indexRecording(const QString& homeDirectory, const QString& given,
                                const QString& path, bool createDefault)
{
    IndexedRecording result;
    ProgramHome home;
    QString error;
    if (!resolveProgramHome(homeDirectory, given, home, error)) {
        result.state = IndexedRecording::State::Pending;
        result.message = error;
        addPendingRecording(homeDirectory, path);
        return result;
    }
    result.database = home.database.text;
    // Only an unconfigured default file may be absent without being a failure. The state stays
    // NoDatabase and the recording is not put on the list.
    if (!home.databaseConfigured && !createDefault && !QFileInfo::exists(home.database.sqlitePath))
        return result;
    StoreService service(home);
    const SavedRecording saved = service.addRecording(path);
    result.trialId = saved.trialId;
    result.unassigned = saved.unassigned;
    result.message = saved.message;
    switch (saved.state) {
    case SavedRecording::State::Added:
        result.state = IndexedRecording::State::Added;
        break;
    case SavedRecording::State::AlreadyThere:
        result.state = IndexedRecording::State::AlreadyThere;
        break;
    case SavedRecording::State::Refused:
        result.state = IndexedRecording::State::Refused;
        break;
    case SavedRecording::State::Pending:
        result.state = IndexedRecording::State::Pending;
        break;
    }
    return result;
}

ImportSummary addPendingRecordings(AthleteStore& store, const QString& homeDirectory)
{
    ImportSummary summary;
    const QStringList pending = pendingRecordings(homeDirectory);
    QStringList still;
    for (const QString& path : pending) {
        // After the first failure the rest are kept untried, in their order. With A added, B
        // refused, C failed and D left, the list becomes C, D, and the summary has one added and
        // one refused.
        if (!summary.failure.isEmpty()) {
            still << path;
            continue;
        }
        const AddResult r = store.addTrialFile(path);
        switch (r.outcome) {
        case AddOutcome::Added:
            ++summary.added;
            summary.unassigned += r.unassigned ? 1 : 0;
            break;
        case AddOutcome::AlreadyThere:
            ++summary.alreadyThere;
            break;
        case AddOutcome::Refused:
            // A refused file leaves the list, since the fault lies in the file and another try
            // would not help.
            summary.refused.emplace_back(path, r.message);
            break;
        case AddOutcome::Failed:
            summary.failure = r.message;
            still << path;
            break;
        }
    }
    // The file is rewritten only when something left the list. When nothing is left, this removes
    // it.
    if (still != pending)
        setPendingRecordings(homeDirectory, still);
    return summary;
}
