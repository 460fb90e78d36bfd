// tensa42-cli db report and db team on a squad imported by the store: the printed pages read
// back with pdftotext, the team's status as CSV.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <sstream>

namespace {

std::vector<std::string> csvLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

class DbReportCommand : public testing::Test
{
  protected:
    void SetUp() override
    {
        db = work.file("tensa42.db");
        const CliOutput imported = cli("import " + shellQuoted(squad.dir.path().string()));
        ASSERT_EQ(imported.status, 1) << imported.out; // the broken file is refused
        ASSERT_NE(imported.out.find("added: 7"), std::string::npos) << imported.out;
    }

    CliOutput cli(const std::string& args)
    {
        return runShell("TZ=UTC LC_ALL=C QT_QPA_PLATFORM=offscreen " + shellQuoted(cliPath()) +
                        " db " + args + " --database " + shellQuoted(db));
    }

    std::string pdfText(const std::string& pdf)
    {
        const CliOutput text = runShell("pdftotext -raw " + shellQuoted(pdf) + " -", false);
        EXPECT_EQ(text.status, 0);
        return text.out;
    }

    SquadFolder squad;
    TempDir work{"tensa42-report"};
    std::string db;
};

TEST_F(DbReportCommand, TheAthleteReportNamesTheAthleteTrendsSessionsAndExclusions)
{
    // Exclude Anna's first trial with a reason: the report lists it.
    const auto trials = csvLines(cli("trials --athlete 'anna berg' --format csv").out);
    ASSERT_GE(trials.size(), 4u);
    const std::string first = trials[1].substr(0, trials[1].find(','));
    ASSERT_EQ(cli("exclude " + first + " --reason 'sore knee'").status, 0);

    const std::string pdf = work.file("anna.pdf");
    const CliOutput r = cli("report --athlete 'Anna Berg' -o " + shellQuoted(pdf));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = pdfText(pdf);
    for (const char* expected :
         {"Athlete report", "Page 1 of 1", "Anna Berg", "Sex: female", "Countermovement jump",
          "Jump height", "RSI modified", "Peak power/kg", "Depth", "Last sessions",
          "Flags, exclusions and notes", "excluded: sore knee", "weight"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // Ben has jumps and force tests: one page per test type, as PNG files too.
    const std::string png = work.file("ben.png");
    ASSERT_EQ(cli("report --athlete 'Ben Ott' -o " + shellQuoted(png)).status, 0);
    for (const char* name : {"ben.png", "ben-2.png"}) {
        std::ifstream in(work.file(name), std::ios::binary);
        std::string magic(8, '\0');
        in.read(magic.data(), 8);
        EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n") << name;
    }
    const std::string benPdf = work.file("ben.pdf");
    ASSERT_EQ(cli("report --athlete 'Ben Ott' -o " + shellQuoted(benPdf)).status, 0);
    const std::string ben = pdfText(benPdf);
    for (const char* expected : {"Page 2 of 2", "Force test", "Peak force"})
        EXPECT_NE(ben.find(expected), std::string::npos) << expected;
}

TEST_F(DbReportCommand, TheTeamStatusComparesEachLatestSessionWithItsBaseline)
{
    const CliOutput r = cli("team --metric height_takeoff_velocity_cm --format csv");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto rows = csvLines(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0], "athlete,latest,value,baseline,change,percent,status,unit");
    // One previous session each: a baseline but no SD, so no change counts yet.
    EXPECT_EQ(rows[1].rfind("Anna Berg,2026-09-03,", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find(",within,cm"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[2].rfind("Ben Ott,2026-09-05,", 0), 0u) << rows[2];

    // A fixed band of 1 cm: both jumped about 2 cm higher than before.
    const auto banded =
        csvLines(cli("team --metric height_takeoff_velocity_cm --swc 1 --format csv").out);
    ASSERT_EQ(banded.size(), 3u);
    EXPECT_NE(banded[1].find(",better,cm"), std::string::npos) << banded[1];
    EXPECT_NE(banded[2].find(",better,cm"), std::string::npos) << banded[2];

    const std::string pdf = work.file("team.pdf");
    ASSERT_EQ(cli("team --metric height_takeoff_velocity_cm -o " + shellQuoted(pdf)).status, 0);
    const std::string text = pdfText(pdf);
    for (const char* expected :
         {"Team status: all athletes", "Jump height (cm)", "Anna Berg", "Ben Ott", "Baseline"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(DbReportCommand, TheTrendPlotShowsOneTestTypeOfTheMetric)
{
    // Ben pulls once too: peak force is then in his force tests and in an isometric test.
    const std::string raw = work.file("pull.raw");
    ASSERT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 5 -o " + shellQuoted(raw) +
                       " 'empty 0.5 s, stand 80 kg 1.5 s, isometric pull 1600 N rise 8000 N/s "
                       "hold 2 s, stand 1 s'")
                  .status,
              0);
    const CliOutput pulled =
        runCli("acquire --mode fill --limit 4500 --kind force --start-force 20 --offset 103 --gain "
               "1.25 --name 'Ben Ott' --start-time " +
               std::to_string(SquadFolder::kFirstDay + 10 * 86400) + " -i " + shellQuoted(raw) +
               " -o " + shellQuoted(work.file("pull.t42")) + " --database " + shellQuoted(db));
    ASSERT_EQ(pulled.status, 0) << pulled.out;

    const std::string png = work.file("ben.png");
    const CliOutput both =
        cli("trend --athlete 'Ben Ott' --metric peak_force_n -o " + shellQuoted(png));
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.out.find("'peak_force_n' has values in several test types (isometric, force); "
                            "choose one with --test TYPE"),
              std::string::npos)
        << both.out;
    EXPECT_FALSE(std::filesystem::exists(png));
    const std::string pdf = work.file("ben.pdf");
    ASSERT_EQ(cli("trend --athlete 'Ben Ott' --metric peak_force_n --test isometric -o " +
                  shellQuoted(pdf))
                  .status,
              0);
    const std::string text = pdfText(pdf);
    for (const char* expected : {"Ben Ott: Peak force", "N", "2026-09-11"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The rows follow --test too.
    EXPECT_EQ(csvLines(cli("trend --athlete 'Ben Ott' --metric peak_force_n --test force "
                           "--format csv")
                           .out)
                  .size(),
              3u);
}

TEST_F(DbReportCommand, BadRequestsAreRefusedClearly)
{
    struct Case
    {
        const char* args;
        int status;
        const char* message;
    } const cases[] = {
        {"report --athlete 'Anna Berg'", 2, "--athlete and -o are required"},
        {"report --athlete Nobody -o x.pdf", 1, "no athlete 'Nobody'"},
        {"report --athlete 'Anna Berg' -o x.txt", 1, "written as .pdf or .png"},
        {"team --metric no_such_metric", 1, "no values of 'no_such_metric'"},
        {"team --metric depth_cm --swc -1", 2, "--swc must be a positive number"},
        {"team", 2, "--metric is required"},
        {"trend --athlete 'Anna Berg' --metric depth_cm --test force -o x.png", 1,
         "no values of 'depth_cm' in test type 'force' for this athlete; there are in: cmj"},
        {"trend --athlete 'Anna Berg' --metric depth_cm --swc 1", 2, "give it with -o"},
    };
    for (const Case& c : cases) {
        const CliOutput r = cli(std::string(c.args));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    }
}

} // namespace
