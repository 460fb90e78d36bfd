// What the three programs print before any work: --version and --help, also without a display,
// and no Qt start-up noise from the command-line tool where the session leaves things unset.

#include "../run_cli.h"

#include "core/datafiles/data_file.h"
#include "core/version.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A session with nothing set up: no display, no XDG_RUNTIME_DIR, no Qt platform (ssh, cron).
std::string bareSession(const TempDir& home)
{
    // env -i empties the environment, and only PATH and HOME are put back. It applies to the one
    // program that follows, so it has to stand directly before that program's path, which is what
    // the blank at the end is for.
    return "env -i PATH=/usr/bin:/bin HOME='" + home.path().string() + "' ";
}

TEST(ProgramVersion, EveryProgramSaysItsVersionCommitAndAnalysis)
{
    TempDir home;
    struct Case
    {
        // The name passed to versionText for the expected text; path is the binary that is really
        // run.
        std::string program;
        std::string path;
        std::string arguments;
    };
    const Case cases[] = {
        {"tensa42-cli", TENSA42_CLI_PATH, "--version"},
        {"tensa42-cli", TENSA42_CLI_PATH, "version"},
        {"tensa42-plate-sim", TENSA42_PLATE_SIM_PATH, "--version"},
        {"tensa42", TENSA42_PROGRAM_PATH, "--version"},
        {"tensa42", TENSA42_PROGRAM_PATH, "--simulate --version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.arguments);
        const CliOutput r =
            runShell(bareSession(home) + "'" + c.path + "' " + c.arguments, /*mergeErrors=*/true);
        EXPECT_EQ(r.status, 0);
        // Compares the whole output with standard error merged in, so a single warning line from
        // Qt would fail the test. The text is built in this process from the same version source.
        EXPECT_EQ(r.out, versionText(c.program.c_str()));
    }
}

TEST(ProgramHelp, TheDesktopProgramAnswersHelpWithoutADisplay)
{
    TempDir home;
    const CliOutput r = runShell(bareSession(home) + "'" TENSA42_PROGRAM_PATH "' --help", true);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(r.out.rfind("Usage: tensa42 ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--version"), std::string::npos);
}

TEST(CliQuiet, PicturesInABareSessionPrintNothingOnStandardError)
{
    TempDir dir;
    auto test = std::make_unique<TestRecord>();
    test->sampleCount = 2000;
    // A sawtooth from 400 to 699 that repeats every 300 samples, enough to give the curve and the
    // peak force something to show.
    for (int32_t i = 0; i < test->sampleCount; ++i)
        test->samples[static_cast<size_t>(i)] = 400 + i % 300;
    SubjectInfo ann;
    ann.name = "Ann";
    ASSERT_TRUE(saveTestFile(dir.file("force.t42"), ann, *test).ok);
    // Blanks at both ends let it stand in the middle of a command. The same folder holds the
    // recording, the database home and the pictures.
    const std::string db = " --home '" + dir.path().string() + "' ";
    // The trend and team pictures read from the database, so the import has to come first. It runs
    // in the ordinary environment, as only the drawing commands are under test.
    ASSERT_EQ(runCli("db import '" + dir.path().string() + "'" + db).status, 0);

    for (const std::string& options : std::vector<std::string>{
             "render force.t42 --view curve -o curve.png",
             "render force.t42 --view digital -o page.pdf",
             "db trend --athlete Ann --metric peak_force_n" + db + "-o trend.png",
             "db team --metric peak_force_n" + db + "-o team.pdf"}) {
        SCOPED_TRACE(options);
        // The cd makes the bare file names in the options work and puts stderr.txt into the
        // folder. The redirection starts that file anew in each round, so it holds the messages of
        // one command.
        const CliOutput r = runShell("cd '" + dir.path().string() + "' && " + bareSession(dir) +
                                         "'" TENSA42_CLI_PATH "' " + options + " 2>stderr.txt",
                                     false);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(readFileBytes(dir.file("stderr.txt")), "");
        // Takes what follows the last blank: "-o curve.png" gives curve.png. Every entry in the
        // list must therefore end with its output name.
        const std::string picture = options.substr(options.rfind(' ') + 1);
        EXPECT_GT(std::filesystem::file_size(dir.file(picture)), 0u);
    }
}

} // namespace
