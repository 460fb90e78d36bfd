#pragma once

// What every command that reads other plates' force-time exports shares: which files are
// exports, the options that settle how one is read, and their help.

#include "cli/cli_util.h"
#include "core/datafiles/force_export.h"

#include <set>
#include <string>

// --rate, --column, --plates, --unit and --trial added to a command's value options.
[[nodiscard]] std::set<std::string> withExportOptions(std::set<std::string> options);

// The options as given; false (with message, a usage error) when one is malformed.
[[nodiscard]] bool exportOptionsFrom(CliArgs& args, ExportOptions& options, std::string& message);

// True when one of the export options is given (the program's own files take none).
[[nodiscard]] bool exportOptionsGiven(const CliArgs& args);

// The options' lines for a command's help.
extern const char kExportOptionsHelp[];
