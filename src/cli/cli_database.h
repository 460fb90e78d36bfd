#pragma once

// A recording that record or acquire saved goes into the athlete database as well, when one is
// configured (--database, TENSA42_DATABASE, the program's choice) or the home's default exists,
// with what the command line says for sure about it (--test, --box-height, --athlete), which
// also goes into the recording's sidecar file.

#include "cli/cli_util.h"
#include "core/analysis/test_analysis.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>
#include <string>

// The options it reads: "--database", "--home", "--test", "--box-height", "--athlete".
std::set<std::string> databaseOptions();

// The help lines of those options, for the commands' help texts.
extern const char kRecordingFactsHelp[];

// What the command line says for sure about a recording.
struct CommandLineFacts
{
    std::optional<TestType> testType;
    std::optional<double> boxHeightM;
    std::optional<std::string> athlete; // a name (kept as given) or an id
};

// Reads --test, --box-height and --athlete before anything is recorded: a type that does not fit
// the recording's kind, or a box height without a drop jump, is a usage error (false with
// message).
bool parseRecordingFacts(const CliArgs& args, TestKind kind, CommandLineFacts& facts,
                         std::string& message);

// Adds the saved file and says so on standard output; when the database cannot take it, says on
// standard error where the file is and that "db sync" adds it later. The file is saved either
// way; false when its sidecar file could not be written (a full disk), which was said.
[[nodiscard]] bool addSavedRecording(const char* command, const CliArgs& args,
                                     const std::string& path, const CommandLineFacts& facts = {});

// A QCoreApplication for the command when the process has none yet (Qt SQL, QSettings and the
// program's folder want one); null when there is one.
std::unique_ptr<QCoreApplication> coreApplicationIfNone();
// The same for a command that draws: an application with Qt's GUI parts (fonts), where this build
// has them, or else a QCoreApplication.
std::unique_ptr<QCoreApplication> drawingApplicationIfNone();

// The program's home a command means: --home DIR made absolute, else the program's own home.
// Needs an application object.
QString commandHome(const CliArgs& args);

// The reason when --home names no folder; nothing when it does or is not given.
std::optional<std::string> badHome(const CliArgs& args);

// What a listing command prints.
enum class OutputFormat
{
    Table,
    Csv,
    Json
};

// --format table|csv|json (table when not given): 0, or the usage error's status after saying
// why.
int parseOutputFormat(const char* command, const CliArgs& args, OutputFormat& format);

// Text for a terminal: control characters (a newline, an escape sequence, a bidirectional
// override) shown as visible escapes such as "\n" or "\x1b", never acted on.
std::string terminalText(const std::string& utf8);
