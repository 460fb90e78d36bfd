// The commands on other plates' exports, run as a user runs them.

#include "run_cli.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExportInfo, ShowsTheColumnsAndTheMappingOrWhatToGive)
{
    TempDir dir;
    writeFileBytes(dir.file("two.csv"), "Time (s);Left (N);Right (N)\n"
                                        "0,000;300,5;400,25\n"
                                        "0,001;301,5;401,25\n"
                                        "0,002;302,5;402,25\n");
    const CliOutput two = runCli("info " + shellQuoted(dir.file("two.csv")), false);
    EXPECT_EQ(two.status, 0) << two.out;
    EXPECT_NE(two.out.find("format: export\n"
                           "column 1: \"Time (s)\" (time)\n"
                           "column 2: \"Left (N)\" (left)\n"
                           "column 3: \"Right (N)\" (right)\n"
                           "trials: 1\n"
                           "mapping: time=1 s \"Time (s)\"; left=2 \"Left (N)\"; right=3 \"Right "
                           "(N)\"; unit=N (names); rate=1000 Hz (time column); trial=1/1; "
                           "rows=2; sep=semicolon; decimal=comma\n"
                           "samples: 3\n"
                           "rate_hz: 1000\n"),
              std::string::npos)
        << two.out;

    writeFileBytes(dir.file("plain.txt"), "Fz\n700\n701\n702\n");
    const CliOutput refused = runCli("info " + shellQuoted(dir.file("plain.txt")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("plain.txt: no column gives the time, so the rate is not known; "
                               "give --rate HZ; columns found: 1 \"Fz\" (force)"),
              std::string::npos)
        << refused.out;
    const CliOutput given =
        runCli("info " + shellQuoted(dir.file("plain.txt")) + " --rate 1200 --unit kgf", false);
    EXPECT_EQ(given.status, 0);
    EXPECT_NE(given.out.find("unit=kgf (option); rate=1200 Hz (option)"), std::string::npos)
        << given.out;

    struct Usage
    {
        std::string arguments;
        const char* says;
    };
    for (const Usage& u : {Usage{"--rate 50", "--rate must be from 100 to 10000 Hz"},
                           Usage{"--unit stone", "--unit must be N, kN, kgf or lbf, not 'stone'"},
                           Usage{"--plates 2", "--plates takes two columns, A,B"},
                           Usage{"--trial 0", "--trial counts from 1"},
                           Usage{"--column 2 --plates 2,3", "ask for different plates"}}) {
        const CliOutput r =
            runCli("info " + shellQuoted(dir.file("plain.txt")) + " " + u.arguments);
        EXPECT_EQ(r.status, 2) << u.arguments;
        EXPECT_NE(r.out.find(u.says), std::string::npos) << u.arguments << "\n" << r.out;
    }
}

} // namespace
