/*
 * Holds the list of commands and hands control to the one named first on the command line.
 * CliRegistrar objects at namespace scope in the command files fill the list before main looks a
 * name up; main then passes on the arguments after the name and returns the command's result as
 * the exit status. A missing or unknown name prints the usage to stderr and gives 2.
 */
#include "cli/cli_command.h"
#include "core/datafiles/safe_file.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

std::vector<CliCommand>& registry()
{
    // Built on first use, so registrars in other files can add commands in whichever order static
    // initialisation runs.
    static std::vector<CliCommand> commands;
    return commands;
}

void printUsage(std::FILE* out)
{
    std::fprintf(out, "usage: tensa42-cli COMMAND [OPTIONS]\n\n"
                      "Works on tensa42 data files with the same code as the desktop program.\n\n"
                      "Commands:\n");
    // A copy, so sorting leaves the registry's own order alone.
    auto commands = registry();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    for (const CliCommand& c : commands)
        if (c.summary != nullptr) // commands without a summary are not offered
            std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
    std::fprintf(out, "\n'tensa42-cli COMMAND --help' describes a command.\n");
}

} // namespace

CliRegistrar::CliRegistrar(const CliCommand& command)
{
    registry().push_back(command);
}

const std::vector<CliCommand>& cliCommands()
{
    return registry();
}

int main(int argc, char** argv)
{
    ignoreFileSizeSignal();
    // Numbers follow the user's locale, as in the desktop program.
    std::setlocale(LC_NUMERIC, "");
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return 0;
    }
    if (name == "--version")
        return printCliVersion();
    for (const CliCommand& c : registry()) {
        if (name == c.name)
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "tensa42-cli: unknown command '%s'\n\n", name.c_str());
    printUsage(stderr);
    return 2;
}
