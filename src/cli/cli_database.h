#pragma once

// A recording that record or acquire saved goes into the athlete database as well, when one is
// configured (--database, TENSA42_DATABASE, the program's choice) or the home's default exists.

#include "cli/cli_util.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>
#include <string>

// The options it reads: "--database", "--home".
std::set<std::string> databaseOptions();

// Adds the saved file and says so on standard output; when the database cannot take it, says on
// standard error where the file is and that "db sync" adds it later. The file is saved either
// way, so this never changes the exit status.
void addSavedRecording(const char* command, const CliArgs& args, const std::string& path);

// A QCoreApplication for the command when the process has none yet (Qt SQL, QSettings and the
// program's folder want one); null when there is one.
std::unique_ptr<QCoreApplication> coreApplicationIfNone();

// The program's home a command means: --home DIR made absolute, else the program's own home.
// Needs an application object.
QString commandHome(const CliArgs& args);

// The reason when --home names no folder; nothing when it does or is not given.
std::optional<std::string> badHome(const CliArgs& args);
