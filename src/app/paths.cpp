/*
 * Decides where configuration and data live. An explicit home wins, then the program's own folder
 * if it is writable, then a per-user folder; all three go through pathsForHome, so the layout
 * below them is the same.
 */
#include "app/paths.h"

#include "measurement/configuration.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

AppPaths pathsForHome(const QString& directory)
{
    QString dir = QDir::cleanPath(QDir(directory).absolutePath());
    AppPaths paths;
    paths.programDirectory = dir;
    // Only a root directory still ends in a slash after cleanPath; "/" gives "/DATA" and not
    // "//DATA".
    const QString withSeparator = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    paths.configPath = withSeparator + QString::fromLatin1(kConfigFileName);
    paths.dataDirectory = withSeparator + QStringLiteral("DATA");
    return paths;
}

AppPaths computePaths(const QString& executableDirectory, const QString& home)
{
    if (!home.isEmpty())
        return pathsForHome(home);
    const QFileInfo exe(executableDirectory);
    if (exe.isDir() && exe.isWritable())
        return pathsForHome(executableDirectory);
    // Installed where the user may not write: keep configuration and data per user.
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The per-user folder may not exist on a first start.
    QDir().mkpath(perUser);
    return pathsForHome(perUser);
}
