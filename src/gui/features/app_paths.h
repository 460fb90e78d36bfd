#pragma once

// Where the program keeps its configuration file and data files. Computed once at start-up.

#include <QString>

struct AppPaths
{
    QString programDirectory; // without a trailing separator
    QString configPath;       // programDirectory + "/tensa42.cfg"
    QString dataDirectory;    // programDirectory + "/DATA"
    QString currentDataPath;  // the data file last chosen; empty at start
};

// The program's home: home when given (--home), otherwise the executable's directory when it is
// writable and not a system folder, otherwise the per-user data location (an installed
// program).
AppPaths computePaths(const QString& executableDirectory, const QString& home);

// Folders of installed programs (/usr, /opt), where the program writes nothing.
bool isSystemLocation(const QString& directory);

// The paths of one home directory.
AppPaths pathsForHome(const QString& directory);
