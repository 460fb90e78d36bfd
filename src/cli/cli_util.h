#pragma once

// Small pieces every command of the command-line tool uses: option parsing with clear errors,
// locale-independent number output.

#include "core/model/test_record.h"
#include "core/reports/text_tables.h"

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Parses "--name value", "--flag", "-o value" and positional arguments. Options are declared
// up front, so a misspelt option is an error rather than silently ignored.
class CliArgs
{
  public:
    // valueOptions take one value each ("--limit", "-o"); flags take none ("--no-correct").
    CliArgs(std::set<std::string> valueOptions, std::set<std::string> flags);

    // False (with error() set) on an unknown option or a missing value. "--help"/"-h" sets
    // helpRequested().
    bool parse(const std::vector<std::string>& args);

    const std::string& error() const { return error_; }
    bool helpRequested() const { return help_; }
    const std::vector<std::string>& positional() const { return positional_; }

    bool has(const std::string& name) const;
    std::optional<std::string> value(const std::string& name) const;

    // Typed values: nullopt when absent; false (with error() set) when present but malformed.
    bool intValue(const std::string& name, std::optional<int32_t>& out);
    bool floatValue(const std::string& name, std::optional<double>& out);

  private:
    std::set<std::string> valueOptions_;
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
    std::set<std::string> seenFlags_;
    std::vector<std::string> positional_;
    std::string error_;
    bool help_ = false;
};

// What a command expects before its own options are read: its name for messages, its help and
// how many positional arguments it takes.
struct CommandShape
{
    const char* name;
    std::function<void()> printHelp;
    size_t minPositional = 0;
    size_t maxPositional = 0;
    // The usage error when the count is wrong; empty: "unexpected argument 'X'".
    std::string positionalMessage;
};

// The start every command shares: parses args, prints the help on --help and checks the count
// of positional arguments. The exit status when the command ends here (0 after the help, 2 on a
// usage error, with the message printed), nullopt to go on.
std::optional<int> startCommand(CliArgs& args, const std::vector<std::string>& argv,
                                const CommandShape& shape);
// A printHelp for a fixed help text.
std::function<void()> helpText(const char* text);

// "%.9g" with a point as decimal separator whatever the locale.
std::string formatG9(double value);

// Parses a whole string as a number in the C locale; nullopt when it is not one.
std::optional<double> parseNumber(const std::string& text);
std::optional<int32_t> parseInt(const std::string& text);

// Prints "tensa42-cli CMD: MESSAGE" to stderr and returns the exit status for usage errors (2).
int cliUsageError(const char* command, const std::string& message);
// Prints "tensa42-cli CMD: MESSAGE" to stderr and returns the exit status for failures (1).
int cliFailure(const char* command, const std::string& message);

// A file operation's message for the terminal: the program's own text, then the file (unless the
// text names it already) and the system's reason when error (an errno value) is not 0.
std::string fileMessage(const std::string& message, const std::string& path, int error);

// Takes "--name V1 … Vcount" out of args, for options that carry several values. False (with
// message) when the option is given twice or fewer values follow it.
bool takeGroup(std::vector<std::string>& args, const std::string& name, size_t count,
               std::optional<std::vector<std::string>>& values, std::string& message);

// The test kind from "--kind force|power", defaulting by the extension (.v42 power, else force).
// False (with message) for an unknown kind.
bool kindFromOption(const std::optional<std::string>& option, const std::string& path,
                    TestKind& kind, std::string& message);
