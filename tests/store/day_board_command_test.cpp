// tensa42-cli board: the board of a testing day from the database, as the program's panel shows
// it, and the day's trials as CSV; on a home filled by the simulator and acquire.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <sstream>

namespace {

// Each test starts from a home built by running the real programs: the plate simulator writes a
// raw recording, acquire turns it into a .v42 trial, and db import loads the folder into the
// database. After that the tests only read, through the board command, so their expected counts
// rest on the four jumps listed here.
class DayBoardCommand : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.path() / "home" / "DATA");
        // One raw file serves all jumps and is overwritten in turn, so each must be acquired
        // before the next is simulated.
        const std::string raw = dir.file("jump.raw");
        // Two athletes: Mia jumps twice (30 and 32 cm), Tom once (36 cm); Mia once the day before.
        const struct
        {
            const char* name;
            double kg;
            int cm;
            int64_t time;
        } jumps[] = {
            {"Mia Roth", 58, 30, testingDayAt(10, 0)},
            {"Mia Roth", 58, 32, testingDayAt(10, 5)},
            {"Tom Ek", 80, 36, testingDayAt(10, 10)},
            {"Mia Roth", 58, 28, testingDayAt(9, 0) - 86400},
        };
        // Used twice for each jump: as the simulator's seed and in the file name, jump1.v42 to
        // jump4.v42, so no trial overwrites another.
        int seed = 1;
        for (const auto& j : jumps) {
            ASSERT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed " + std::to_string(seed) +
                               " -o " + shellQuoted(raw) + " 'stand " + std::to_string(j.kg) +
                               " kg 2 s, " + "countermovement jump " + std::to_string(j.cm) +
                               " cm, stand 1 s'")
                          .status,
                      0);
            // The body mass is the one just simulated, and the start time alone decides which
            // testing day the trial falls on: 86400 seconds less puts the last jump on the day
            // before.
            const CliOutput r = runCli(
                "acquire --mode fill --limit 5000 --kind power --body-mass " +
                std::to_string(j.kg) + " --offset 103 --gain 1.25 -i " + shellQuoted(raw) +
                " --name " + shellQuoted(j.name) + " --start-time " + std::to_string(j.time) +
                " -o " + shellQuoted(dir.file("home/DATA/jump" + std::to_string(seed) + ".v42")));
            ASSERT_EQ(r.status, 0) << r.out;
            ++seed;
        }
        ASSERT_EQ(runCli("db import " + shellQuoted(dir.file("home/DATA")) + home()).status, 0);
    }
    // Gives the whole option with a leading space, not a path, so it can be appended straight to a
    // command.
    std::string home() const { return " --home " + shellQuoted(dir.file("home")); }
    TempDir dir;
};

} // namespace

TEST_F(DayBoardCommand, CountsBestAndLastOfEachAthleteAndTest)
{
    const CliOutput csv = runCli("board --date 2026-03-14 --format csv" + home());
    ASSERT_EQ(csv.status, 0) << csv.out;
    // CSV rows end in CRLF and getline cuts only at the line feed, so each string read here keeps
    // its carriage return.
    std::istringstream lines(csv.out);
    std::string header, mia, tom, extra;
    std::getline(lines, header);
    std::getline(lines, mia);
    std::getline(lines, tom);
    EXPECT_EQ(header, "athlete,cmj_count,cmj_best_height_takeoff_velocity_cm,"
                      "cmj_last_height_takeoff_velocity_cm\r");
    // Mia's two jumps of the day (the day before's stays out): best the higher, last the later.
    EXPECT_EQ(mia.substr(0, 11), "Mia Roth,2,") << mia;
    std::istringstream cells(mia);
    std::string name, count, best, last;
    std::getline(cells, name, ',');
    std::getline(cells, count, ',');
    // The last cell is read up to the carriage return; otherwise best and last would differ by
    // that character.
    std::getline(cells, best, ',');
    std::getline(cells, last, '\r');
    // A tolerance of 1 cm still tells the 32 cm jump from the 30 cm one.
    EXPECT_NEAR(std::stod(best), 32.0, 1.0);
    EXPECT_EQ(best, last); // the later jump is the higher one
    EXPECT_EQ(tom.substr(0, 9), "Tom Ek,1,") << tom;
    // A fourth line may exist only if it is empty; a row for another athlete would fail here.
    EXPECT_FALSE(std::getline(lines, extra) && !extra.empty());

    const CliOutput table = runCli("board --date 2026-03-14" + home());
    ASSERT_EQ(table.status, 0);
    EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "Testing day 2026-03-14");
    EXPECT_NE(table.out.find("cmj: Jump height (cm)"), std::string::npos) << table.out;

    const CliOutput trials = runCli("board --date 2026-03-14 --trials" + home());
    ASSERT_EQ(trials.status, 0);
    // rfind from position 0 is a test for a prefix, so further metric columns may follow.
    EXPECT_EQ(trials.out.rfind("athlete,date,time,test,height_takeoff_velocity_cm,", 0), 0u)
        << trials.out;
    // The leading line break ties the match to the start of a row.
    EXPECT_NE(trials.out.find("\r\nMia Roth,2026-03-14,10:05:00,cmj,"), std::string::npos)
        << trials.out;

    const CliOutput one =
        runCli("board --date 2026-03-14 --athlete 'Tom Ek' --format json" + home());
    ASSERT_EQ(one.status, 0) << one.out;
    EXPECT_EQ(one.out.find("Mia Roth"), std::string::npos);
    EXPECT_NE(one.out.find("{\"athlete\": \"Tom Ek\", \"cells\": [{\"count\": 1,"),
              std::string::npos)
        << one.out;
}

TEST_F(DayBoardCommand, ADayWithoutTrialsAndBadArgumentsAreSaid)
{
    // A day without trials is no error: the header shrinks to the athlete column, as no test has
    // results to show.
    const CliOutput empty = runCli("board --date 2026-01-01 --format csv" + home());
    ASSERT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "athlete\r\n");
    const struct
    {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"board --date 14.03.2026", 2, "--date must be YYYY-MM-DD"},
        {"board --format xml", 2, "--format must be"},
        {"board --athlete Nobody", 2, "no athlete 'Nobody'"},
        {"board --battery none", 2, "there is no battery 'none'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliOutput r = runCli(std::string(c.args) + home());
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // A home without a database gives 1, unlike the bad arguments above, which give 2.
    TempDir nothing;
    const CliOutput none = runCli("board --home " + shellQuoted(nothing.path().string()));
    EXPECT_EQ(none.status, 1) << none.out;
}
