#include "gui/features/app_paths.h"

#include "core/measurement/configuration.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

bool isSystemLocation(const QString& directory)
{
    // An installed program keeps no files beside itself, even when run by an administrator
    // who could write there.
    const QString dir = QDir::cleanPath(directory) + QLatin1Char('/');
    return dir.startsWith(QLatin1String("/usr/")) || dir.startsWith(QLatin1String("/opt/")) ||
           dir == QLatin1String("/bin/") || dir == QLatin1String("/sbin/");
}

AppPaths pathsForHome(const QString& directory)
{
    QString dir = QDir::cleanPath(QDir(directory).absolutePath());
    AppPaths paths;
    paths.programDirectory = dir;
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
    if (exe.isDir() && exe.isWritable() && !isSystemLocation(exe.absoluteFilePath()))
        return pathsForHome(executableDirectory);
    // Installed where the user may not write: keep configuration and data per user.
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Created with "DATA" at start-up.
    return pathsForHome(perUser);
}

QString fileOfTest(const AppPaths& paths, int32_t testStartTime)
{
    return testStartTime == paths.currentDataStartTime ? paths.currentDataPath : QString();
}

std::optional<TestType> knownTestType(const AppPaths& paths, int32_t testStartTime)
{
    if (paths.testType && paths.testTypeStartTime == testStartTime)
        return paths.testType;
    return std::nullopt;
}
