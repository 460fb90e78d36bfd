// tensa42-cli version: which build this is, for problem reports and stored results.

#include "cli/cli_command.h"
#include "cli/cli_util.h"
#include "core/version.h"

#include <cstdio>

namespace {

const char kHelp[] =
    "usage: tensa42-cli version\n\n"
    "Prints the program's version, the commit it was built from (when built from a checkout)\n"
    "and the version of the analysis that the metrics carry. Same as 'tensa42-cli --version'.\n";

int run(const std::vector<std::string>& args)
{
    CliArgs a({}, {});
    // Zero for both limits: the command takes no plain arguments.
    if (const auto status = startCommand(a, args, {"version", helpText(kHelp), 0, 0, ""}))
        return *status;
    return printCliVersion();
}

const CliRegistrar registrar({"version", "print the version of this build", &run});

} // namespace

// Serves both the version command and the '--version' option handled in main, so the two print the
// same text. Returns 1 when the write or the flush fails, because buffered output may report an
// error only at the flush.
int printCliVersion()
{
    const std::string text = versionText("tensa42-cli");
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
