#pragma once

// Where the program keeps its configuration file and data files. Computed once at start-up.

#include "core/analysis/test_analysis.h"

#include <QString>

#include <cstdint>
#include <optional>

struct AppPaths
{
    QString programDirectory; // without a trailing separator
    QString configPath;       // programDirectory + "/tensa42.cfg"
    QString dataDirectory;    // programDirectory + "/DATA"
    QString currentDataPath;  // the data file last chosen; empty at start
    // The start time of the test that currentDataPath holds: a test recorded since is not that
    // file's, whatever the path says.
    int32_t currentDataStartTime = 0;
    // The test type the program knows for sure of the test that started at testTypeStartTime:
    // a protocol's trial, or a file whose type is stored. The analyses follow it.
    std::optional<TestType> testType;
    int32_t testTypeStartTime = 0;
};

// The known test type of the test in memory, or nothing.
std::optional<TestType> knownTestType(const AppPaths& paths, int32_t testStartTime);

// The file that holds the test in memory, or empty (a test recorded since the last Open or Save).
QString fileOfTest(const AppPaths& paths, int32_t testStartTime);

// The program's home: home when given (--home), otherwise the executable's directory when it is
// writable and not a system folder, otherwise the per-user data location (an installed
// program).
AppPaths computePaths(const QString& executableDirectory, const QString& home);

// Folders of installed programs (/usr, /opt), where the program writes nothing.
bool isSystemLocation(const QString& directory);

// The paths of one home directory.
AppPaths pathsForHome(const QString& directory);
