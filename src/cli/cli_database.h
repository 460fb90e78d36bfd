#pragma once

// A recording that record or acquire saved goes into the athlete database as well, when one is
// configured (--database, TENSA42_DATABASE, the program's choice) or the home's default exists.

#include "cli/cli_util.h"

#include <string>

// The options it reads: "--database", "--home".
std::set<std::string> databaseOptions();

// Adds the saved file and says so on standard output; when the database cannot take it, says on
// standard error where the file is and that "db sync" adds it later. The file is saved either
// way, so this never changes the exit status.
void addSavedRecording(const char* command, const CliArgs& args, const std::string& path);
