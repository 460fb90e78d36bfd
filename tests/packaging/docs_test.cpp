// The manual pages and the bash completion made from the help texts at build time.

#include "../cli/run_cli.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

const std::string kDocs = TENSA42_DOCS_DIR;

// The commands "tensa42-cli --help" lists.
std::vector<std::string> cliCommands()
{
    std::istringstream help(runCli("--help", false).out);
    std::vector<std::string> commands;
    bool listing = false;
    for (std::string line; std::getline(help, line);) {
        if (line == "Commands:")
            listing = true;
        else if (listing && line.rfind("  ", 0) == 0)
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        else if (listing)
            break;
    }
    return commands;
}

// The page as man shows it on an 80-column terminal; groff's warnings go to warnings.
std::string renderPage(const std::string& page, std::string& warnings)
{
    TempDir tmp;
    const CliOutput r = runShell("LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings "
                                 "-E UTF-8 -l '" +
                                     page + "' 2>'" + tmp.file("warnings") + "' | col -b",
                                 false);
    warnings = readFileBytes(tmp.file("warnings"));
    return r.out;
}

TEST(ManPage, EveryCommandWithItsUsageAndNoFormattingWarnings)
{
    std::string warnings;
    const std::string text = renderPage(kDocs + "/tensa42-cli.1", warnings);
    EXPECT_EQ(warnings, "");
    const auto commands = cliCommands();
    ASSERT_GE(commands.size(), 10u);
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string help = runCli(command + " --help", false).out;
        const std::string usage = help.substr(0, help.find('\n'));
        EXPECT_NE(text.find(usage), std::string::npos) << usage;
    }
    for (const char* section : {"EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"})
        EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
}

TEST(ManPage, ProgramAndSimulatorPagesCarryTheirOptions)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> pages = {
        {"tensa42-plate-sim.1",
         {"--script-file FILE", "--unplug-after SECONDS", "--version",
          "countermovement jump HEIGHT"}},
    };
#ifdef TENSA42_HAS_PROGRAM // not in builds without the desktop program
    pages.push_back({"tensa42.1", {"--home DIR", "--simulate", "--port-map MAP", "--version"}});
#endif
    for (const auto& [page, options] : pages) {
        SCOPED_TRACE(page);
        std::string warnings;
        const std::string text = renderPage(kDocs + "/" + page, warnings);
        EXPECT_EQ(warnings, "");
        for (const std::string& option : options)
            EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

// Runs the completion for a command line typed up to its end ("x " completes a new word) in
// folder, as bash does on Tab; the offered words sorted, one line each.
std::string complete(const std::string& folder, const std::string& line)
{
    const std::string script =
        "cd '" + folder + "' && source '" + kDocs +
        "/tensa42-cli.bash' && read -ra COMP_WORDS <<<'" + line + "'; " +
        (line.back() == ' ' ? "COMP_WORDS+=(''); " : "") +
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tensa42_cli; "
        "((${#COMPREPLY[@]})) && printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    std::ofstream(folder + "/complete.sh") << script;
    return runShell("bash '" + folder + "/complete.sh'", false).out;
}

TEST(Completion, CommandsOptionsWordsAndFilesByExtension)
{
    TempDir tmp;
    for (const char* name : {"a.t42", "B.V42", "c.txt", "d.png", "e.cfg"})
        std::ofstream(tmp.file(name)) << "x";
    std::filesystem::create_directory(tmp.path() / "sub");
    const std::string folder = tmp.path().string();

    const std::pair<std::string, std::string> cases[] = {
        {"tensa42-cli me", "metrics\n"},
        {"tensa42-cli --ver", "--version\n"},
        {"tensa42-cli report ", "digital\nforce\nhcalcul\njump\nrepetition\nsummary\n"},
        {"tensa42-cli report digital ", "B.V42\na.t42\nsub\n"},
        {"tensa42-cli report digital a.t42 --f", "--format\n"},
        {"tensa42-cli report digital a.t42 --format ", "clipboard\ntsv\n"},
        {"tensa42-cli info --kind ", "force\npower\n"},
        {"tensa42-cli info --kind power ", "B.V42\na.t42\nsub\n"},
        {"tensa42-cli render a.t42 --vi", "--view\n--visible\n"},
        {"tensa42-cli render a.t42 --view curve -o ", "d.png\nsub\n"},
        {"tensa42-cli render a.t42 --config ",
         "B.V42\na.t42\nc.txt\ncomplete.sh\nd.png\ne.cfg\nsub\n"},
        {"tensa42-cli render a.t42 --interval ", ""},
        {"tensa42-cli metrics a.t42 B.V42 ", "B.V42\na.t42\nsub\n"},
        {"tensa42-cli metrics --jump ", "countermovement\nsquat\n"},
        {"tensa42-cli metrics --test ", "cmj\ndrop\nforce\nhops\nisometric\nsj\n"},
        {"tensa42-cli metrics --onset-rule ", "force\npercent\nsd\n"},
        {"tensa42-cli metrics --format ", "csv\njson\ntable\n"},
        {"tensa42-cli info a.t42 ", ""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(complete(folder, line), expected) << line;
}

} // namespace
