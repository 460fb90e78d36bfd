#include "store/program_home.h"

#include "store/store_home.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

bool resolveProgramHome(const QString& directory, const QString& given, ProgramHome& home,
                        QString& error)
{
    home = ProgramHome();
    home.directory = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    const QDir dir(home.directory);
    home.dataDirectory = dir.filePath(QStringLiteral("DATA"));
    home.settingsPath = dir.filePath(QString::fromLatin1(kStoreSettingsFileName));
    home.pendingPath = dir.filePath(QString::fromLatin1(kPendingFileName));
    home.station = QSysInfo::machineHostName();
    home.stationId = stationIdOf(home.directory, false);
    home.settings = loadAnalysisSettings(home.directory, &home.settingsProblems);
    return resolveDatabase(given, home.directory, home.database, home.databaseConfigured, error);
}
