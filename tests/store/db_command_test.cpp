// tensa42-cli db as a user runs it, on a folder made by the simulator and acquire, against an
// SQLite file and the test PostgreSQL server.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <sys/wait.h>

#include <sstream>
#include <thread>

namespace {

std::vector<std::string> lines(const std::string& text)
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

// A squad's folder as the tools make it: two raw streams from the simulator, recorded by acquire
// under several names and days; an unreadable file and a copy under another name.
class SquadOnDisk
{
  public:
    SquadOnDisk()
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "data" / "week1");
        fs::create_directories(dir.path() / "data" / "week2");
        fs::create_directories(dir.path() / "home");
        const std::string jump = dir.file("jump.raw"), press = dir.file("press.raw");
        EXPECT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 3 -o " + shellQuoted(jump) +
                           " 'stand 70 kg 3 s, countermovement jump 30 cm, stand 1 s'")
                      .status,
                  0);
        EXPECT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 4 -o " + shellQuoted(press) +
                           " 'empty 0.5 s, reps 700 900, empty 1 s'")
                      .status,
                  0);
        struct Recording
        {
            const char* file;
            const char* name;
            int day;
            bool power;
        };
        const Recording recordings[] = {
            {"week1/mia-1.v42", "Mia Roth", 0, true},
            {"week1/tom-1.v42", "Tom Ek", 0, true},
            {"week1/tom-press.t42", "Tom Ek", 1, false},
            {"week2/mia-2.v42", "  mia   ROTH", 7, true},
            {"week2/bobby.v42", "Robert'); DROP TABLE athletes;--", 8, true},
        };
        for (const Recording& r : recordings) {
            const std::string common =
                " --offset 103 --gain 1.25 --name " + shellQuoted(r.name) + " --start-time " +
                std::to_string(SquadFolder::kFirstDay + 86400 * r.day) + " -o " +
                shellQuoted(dir.file(std::string("data/") + r.file));
            const CliOutput made =
                r.power
                    ? runCli("acquire --mode fill --limit 5000 --kind power --body-mass 70 -i " +
                             shellQuoted(jump) + common)
                    : runCli("acquire --mode fill --limit 3500 -i " + shellQuoted(press) + common);
            EXPECT_EQ(made.status, 0) << made.out;
        }
        std::ofstream(dir.file("data/week2/broken.t42")) << "no recording";
        fs::copy_file(dir.file("data/week1/mia-1.v42"), dir.file("data/week2/copy-of-mia.v42"));
    }

    std::string data() const { return dir.file("data"); }
    std::string home() const { return dir.file("home"); }

    TempDir dir{"tensa42-dbcli"};
    static constexpr int kRecordings = 5;
};

class DbCommand : public testing::TestWithParam<Backend>
{
  protected:
    CliOutput db(const std::string& arguments, bool mergeErrors = true)
    {
        return runCli("db " + arguments + " --home " + shellQuoted(squad.home()) + " --database " +
                          shellQuoted(database.url().toStdString()),
                      mergeErrors);
    }

    SquadOnDisk squad;
    ScratchDatabase database{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Backends, DbCommand, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(DbCommand, ImportsTheFolderAndListsAthletesTrialsAndTrends)
{
    const CliOutput imported = db("import " + shellQuoted(squad.data()));
    EXPECT_EQ(imported.status, 1) << imported.out; // one file refused
    EXPECT_NE(imported.out.find("added: 5\nalready there: 1\nrefused: 1\n"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.out.find("broken.t42: "), std::string::npos) << imported.out;

    const CliOutput again =
        db("import " + shellQuoted(squad.data() + "/week1") + " " + shellQuoted(squad.data()));
    EXPECT_NE(again.out.find("added: 0\nalready there: 9\n"), std::string::npos) << again.out;

    const CliOutput athletes = db("athletes --format csv", false);
    EXPECT_EQ(athletes.status, 0);
    EXPECT_EQ(lines(athletes.out), (std::vector<std::string>{
                                       "id,name,sex,team,trials,birth_year,height_cm,external_id",
                                       "1,Mia Roth,male,,2,,,",
                                       "3,Robert'); DROP TABLE athletes;--,male,,1,,,",
                                       "2,Tom Ek,male,,2,,,",
                                   }))
        << athletes.out;

    const CliOutput trials = db("trials --athlete 'MIA ROTH' --format csv", false);
    ASSERT_EQ(trials.status, 0) << trials.out;
    const auto rows = lines(trials.out);
    ASSERT_EQ(rows.size(), 3u) << trials.out;
    EXPECT_EQ(rows[0].rfind("id,athlete,athlete_id,recorded_at,kind,test_type,file,flags,excluded,"
                            "exclude_reason,notes,onset_index,",
                            0),
              0u)
        << rows[0];
    EXPECT_NE(rows[0].find(",height_flight_time_cm,"), std::string::npos);
    EXPECT_NE(rows[1].find(",Mia Roth,1,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find(",power,cmj,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("week1/mia-1.v42"), std::string::npos) << rows[1];

    // The days of the recordings select them.
    const CliOutput week2 = db("trials --since 2026-09-05 --until 2026-09-08 --format csv", false);
    EXPECT_EQ(lines(week2.out).size(), 2u) << week2.out; // mia-2 on the 8th
    const CliOutput presses = db("trials --test force --format json", false);
    EXPECT_NE(presses.out.find("\"test_type\": \"force\""), std::string::npos) << presses.out;
    EXPECT_NE(presses.out.find("\"peak_force_n\": "), std::string::npos) << presses.out;

    const CliOutput trend = db("trend --athlete 'mia roth' --metric height_flight_time_cm", false);
    ASSERT_EQ(trend.status, 0) << trend.out;
    const auto points = lines(trend.out);
    ASSERT_EQ(points.size(), 3u) << trend.out;
    EXPECT_EQ(points[0].substr(0, 5), "trial");
    EXPECT_NE(points[1].find("  cm"), std::string::npos);

    for (const char* ext : {".png", ".svg", ".pdf"}) {
        const std::string out = squad.dir.file(std::string("trend") + ext);
        const CliOutput drawn =
            db("trend --athlete 1 --metric height_flight_time_cm -o " + shellQuoted(out));
        EXPECT_EQ(drawn.status, 0) << drawn.out;
        EXPECT_GT(std::filesystem::file_size(out), 1000u) << ext;
    }
    const CliOutput text = runShell("pdftotext " + shellQuoted(squad.dir.file("trend.pdf")) + " -");
    EXPECT_NE(text.out.find("Mia Roth: height_flight_time_cm"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("2026-09-01"), std::string::npos) << text.out;
}

TEST_P(DbCommand, ChangesAthletesAndTrialsAndRebuildGivesTheSameTrials)
{
    db("import " + shellQuoted(squad.data()));
    const std::string before = db("trials --format csv", false).out;

    EXPECT_EQ(db("rename-athlete 3 'Bobby Tables'").status, 0);
    EXPECT_EQ(db("set-team 'bobby tables' 'U19'").status, 0);
    EXPECT_EQ(db("merge-athletes 'Tom Ek' 'Bobby Tables'").status, 0);
    EXPECT_EQ(db("exclude 1 --reason 'stepped off'").status, 0);
    const CliOutput athletes = db("athletes --team U19 --format csv", false);
    EXPECT_EQ(lines(athletes.out).size(), 2u) << athletes.out;
    EXPECT_NE(athletes.out.find("2,Tom Ek,male,U19,3,"), std::string::npos) << athletes.out;
    const CliOutput trend = db("trend --athlete 1 --metric height_flight_time_cm", false);
    EXPECT_EQ(lines(trend.out).size(), 2u) << trend.out; // trial 1 is excluded
    EXPECT_NE(db("trials --format csv", false).out.find(",yes,stepped off,"), std::string::npos);
    // A note on a trial, shown with it; --clear takes it away, and a note needs a text.
    EXPECT_EQ(db("note 2 'new shoes, felt heavy'").status, 0);
    EXPECT_NE(db("trials --format csv", false).out.find(",no,,\"new shoes, felt heavy\","),
              std::string::npos);
    EXPECT_EQ(db("note 2").status, 2);
    EXPECT_EQ(db("note 2 '   '").status, 2);
    EXPECT_EQ(db("note 2 --clear").status, 0);
    EXPECT_EQ(db("trials --format csv", false).out.find("new shoes"), std::string::npos);
    EXPECT_EQ(db("note 2 'new shoes, felt heavy'").status, 0);

    const std::string decided = db("trials --format csv", false).out;
    const CliOutput rebuilt = db("rebuild " + shellQuoted(squad.data()));
    EXPECT_EQ(rebuilt.status, 1) << rebuilt.out; // the broken file
    EXPECT_NE(rebuilt.out.find("rebuilt: 5\nadded: 0\nalready there: 1\nrefused: 1\nremoved: 0\n"),
              std::string::npos)
        << rebuilt.out;
    const std::string after = db("trials --format csv", false).out;
    // The same trials with the same ids, still with Tom's merged trials and the exclusion.
    EXPECT_EQ(after, decided);
    EXPECT_NE(after.find(",yes,stepped off,"), std::string::npos) << after;
    EXPECT_EQ(lines(after).size(), lines(before).size());
    std::string excludedId;
    for (const std::string& line : lines(after))
        if (line.find(",yes,stepped off,") != std::string::npos)
            excludedId = line.substr(0, line.find(','));
    EXPECT_EQ(db("exclude " + excludedId + " --include").status, 0);
    EXPECT_EQ(db("trials --format csv", false).out.find(",yes,"), std::string::npos);
    const CliOutput reanalysed = db("reanalyse");
    EXPECT_EQ(reanalysed.status, 0) << reanalysed.out;
    EXPECT_NE(reanalysed.out.find("reanalysed: 0"), std::string::npos) << reanalysed.out;
}

TEST_P(DbCommand, ARecordingSavedWhileTheDatabaseIsAwayIsAddedBySync)
{
    const std::string raw = squad.dir.file("jump2.raw");
    ASSERT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 9 -o " + shellQuoted(raw) +
                       " 'stand 80 kg 3 s, countermovement jump 35 cm, stand 1 s'")
                  .status,
              0);
    std::filesystem::create_directories(squad.home() + "/DATA");
    const std::string file = squad.home() + "/DATA/late.v42";
    const CliOutput saved =
        runCli("acquire --mode fill --limit 5000 --kind power --offset 103 "
               "--gain 1.25 --name 'Lea Berg' -i " +
               shellQuoted(raw) + " -o " + shellQuoted(file) + " --home " +
               shellQuoted(squad.home()) + " --database " +
               shellQuoted("postgresql://tensa42@/x?host=" + squad.dir.file("none") +
                           "&connect_timeout=1"));
    EXPECT_EQ(saved.status, 0) << saved.out;
    EXPECT_NE(saved.out.find("the recording is saved in " + file + " but not yet in the database"),
              std::string::npos)
        << saved.out;
    EXPECT_TRUE(std::filesystem::exists(file));

    const CliOutput synced = db("sync");
    EXPECT_EQ(synced.status, 0) << synced.out;
    EXPECT_NE(synced.out.find("added: 1\n"), std::string::npos) << synced.out;
    EXPECT_NE(db("athletes", false).out.find("Lea Berg"), std::string::npos);
    EXPECT_NE(db("sync").out.find("added: 0\n"), std::string::npos);

    // With the database reachable, the next recording goes in at once.
    const CliOutput direct = runCli(
        "acquire --mode fill --limit 5000 --kind power --offset 103 "
        "--gain 1.25 --name 'Lea Berg' --start-time 1790000000 -i " +
        shellQuoted(raw) + " -o " + shellQuoted(squad.home() + "/DATA/next.v42") + " --home " +
        shellQuoted(squad.home()) + " --database " + shellQuoted(database.url().toStdString()));
    EXPECT_NE(direct.out.find("database: trial 2 added"), std::string::npos) << direct.out;
    const CliOutput trials = db("trials --athlete 'Lea Berg' --format csv", false);
    EXPECT_NE(trials.out.find(",late.v42,"), std::string::npos) << trials.out; // inside DATA
    EXPECT_EQ(lines(trials.out).size(), 3u);
}

TEST_P(DbCommand, RecordingFactsFromTheCommandLineComeBackInANewDatabase)
{
    const std::string data = squad.home() + "/DATA";
    std::filesystem::create_directories(data);
    const std::string drop = squad.dir.file("drop.raw"), jump = squad.dir.file("sj.raw");
    ASSERT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 5 -o " + shellQuoted(drop) +
                       " 'empty 1 s, drop jump 0.40 m contact 200 ms, stand 75 kg 3 s'")
                  .status,
              0);
    ASSERT_EQ(runShell(shellQuoted(plateSimPath()) + " --seed 6 -o " + shellQuoted(jump) +
                       " 'stand 75 kg 3 s, squat jump 25 cm, stand 1 s'")
                  .status,
              0);
    const std::string where = " --home " + shellQuoted(squad.home()) + " --database " +
                              shellQuoted(database.url().toStdString());
    const std::string dropJump = "acquire --mode timed --limit 5000 --start-force 20 --offset 103 "
                                 "--gain 1.25 -i " +
                                 shellQuoted(drop) + " -o " + shellQuoted(data + "/drop.t42");
    const std::string squatJump = "acquire --mode fill --limit 5000 --kind power --body-mass 75 "
                                  "--offset 103 --gain 1.25 -i " +
                                  shellQuoted(jump) + " -o " + shellQuoted(data + "/sj.v42");
    // What does not fit is refused before anything is recorded.
    struct Case
    {
        std::string arguments;
        const char* message;
    };
    const Case refused[] = {
        {squatJump + " --test drop", "--test drop is a force test"},
        {dropJump + " --test cmj", "--test cmj is a power test"},
        {dropJump + " --test hops --box-height 0.4", "--box-height belongs to a drop jump"},
        {dropJump + " --test leap", "--test must be cmj, sj, drop, hops, isometric or force"},
    };
    for (const Case& c : refused) {
        const CliOutput r = runCli(c.arguments + where);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(data + "/drop.t42"));

    const CliOutput first =
        runCli(dropJump + " --test drop --box-height 0.4 --athlete 'Łucja Zoë'" + where);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(first.out.find("database: athlete 1 made"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("database: trial 1 added"), std::string::npos) << first.out;
    EXPECT_TRUE(std::filesystem::exists(data + "/drop.t42.json"));
    const CliOutput second = runCli(squatJump + " --test sj --athlete 1" + where);
    ASSERT_EQ(second.status, 0) << second.out;
    const CliOutput trials = db("trials --format csv", false);
    EXPECT_NE(trials.out.find("1,Łucja Zoë,1,"), std::string::npos) << trials.out;
    EXPECT_NE(trials.out.find(",force,drop,drop.t42,"), std::string::npos) << trials.out;
    EXPECT_NE(trials.out.find(",power,sj,sj.v42,"), std::string::npos) << trials.out;

    // From the folder alone, into a database that never saw them.
    ScratchDatabase fresh(GetParam());
    const std::string again = " --home " + shellQuoted(squad.home()) + " --database " +
                              shellQuoted(fresh.url().toStdString());
    const CliOutput rebuilt = runCli("db rebuild " + shellQuoted(data) + again);
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.out;
    const CliOutput back = runCli("db trials --format csv" + again, false);
    EXPECT_NE(back.out.find(",Łucja Zoë,1,"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find(",force,drop,drop.t42,"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find(",power,sj,sj.v42,"), std::string::npos) << back.out;
    EXPECT_EQ(lines(runCli("db athletes --format csv" + again, false).out).size(), 2u);
    // The box stays with the drop jump's values, for a script to keep boxes apart.
    const CliOutput trend =
        runCli("db trend --athlete 1 --metric contact_time_ms --format csv" + again, false);
    ASSERT_EQ(trend.status, 0) << trend.out;
    const std::vector<std::string> rows = lines(trend.out);
    ASSERT_EQ(rows.size(), 2u) << trend.out;
    EXPECT_EQ(rows[0], "trial,recorded_at,value,unit,box_height_m");
    EXPECT_TRUE(rows[1].ends_with(",ms,0.40")) << rows[1];
}

TEST(DbCommandErrors, UsageErrorsAreStatus2)
{
    TempDir home("tensa42-dberr");
    const std::string h = " --home " + shellQuoted(home.path().string());
    struct Case
    {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"db", 2, "usage: tensa42-cli db SUBCOMMAND"},
        {"db frobnicate", 2, "unknown subcommand 'frobnicate'"},
        {"db import" + h, 2, "give at least one folder or file"},
        {"db athletes --format xml" + h, 2, "--format must be"},
        {"db trials --since yesterday" + h, 2, "--since must be a date"},
        {"db trend --athlete x" + h, 2, "--athlete and --metric are required"},
        {"db exclude 1" + h, 2, "give --reason TEXT"},
        {"db athletes --database 'postgresql://me:Zq7secret@host/db'" + h, 2, "holds a password"},
        {"db athletes --home " + shellQuoted(home.file("missing")), 2, "--home: no such folder"},
    };
    for (const Case& c : cases) {
        const CliOutput r = runCli(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
        EXPECT_EQ(r.out.find("Zq7secret"), std::string::npos) << r.out;
    }
    EXPECT_EQ(runCli("db --help").status, 0);
    EXPECT_EQ(runCli("db trials --help").status, 0);
    EXPECT_FALSE(std::filesystem::exists(home.file("tensa42.db")));
}

// Two programs import overlapping folders into one server at the same time: each file ends up
// there exactly once.
TEST(DbCommandTogether, TwoImportsIntoOnePostgresDatabaseAddEachFileOnce)
{
    SquadOnDisk squad;
    ScratchDatabase database(Backend::Postgres);
    namespace fs = std::filesystem;
    // More files, so that the two imports really overlap in time.
    for (int k = 0; k < 30; ++k) {
        fs::create_directories(squad.data() + "/week3");
        const std::string file = squad.data() + "/week3/j" + std::to_string(k) + ".v42";
        fs::copy_file(squad.data() + "/week1/tom-1.v42", file);
        // Another start time (the file's last field) makes another recording.
        std::string bytes = readFileBytes(file);
        bytes[bytes.size() - 4] = static_cast<char>(k + 1);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    const std::string common = " --home " + shellQuoted(squad.home()) + " --database " +
                               shellQuoted(database.url().toStdString());
    const std::string first = shellQuoted(cliPath()) + " db import " +
                              shellQuoted(squad.data() + "/week3") + " " +
                              shellQuoted(squad.data() + "/week1") + common;
    const std::string second =
        shellQuoted(cliPath()) + " db import " + shellQuoted(squad.data()) + common;
    // Each one's output and status, for the message when it fails.
    const CliOutput both =
        runShell("(" + first + " > " + shellQuoted(squad.home() + "/first.txt") + " 2>&1 & a=$!; " +
                 second + " > " + shellQuoted(squad.home() + "/second.txt") +
                 " 2>&1 & b=$!; wait $a; x=$?; wait $b; " + "echo \"$x $?\")");
    const std::string outputs =
        readFileBytes(squad.home() + "/first.txt") + readFileBytes(squad.home() + "/second.txt");
    // Only the second sees the broken file, and refuses it.
    EXPECT_EQ(both.out, "0 1\n") << outputs;
    const CliOutput trials = runCli("db trials --format csv --home " + shellQuoted(squad.home()) +
                                    " --database " + shellQuoted(database.url().toStdString()));
    const auto rows = lines(trials.out);
    ASSERT_GE(rows.size(), 2u) << trials.out;
    std::set<std::string> files;
    for (size_t i = 1; i < rows.size(); ++i)
        files.insert(rows[i]);
    const CliOutput again =
        runCli("db import " + shellQuoted(squad.data()) + " --home " + shellQuoted(squad.home()) +
               " --database " + shellQuoted(database.url().toStdString()));
    EXPECT_NE(again.out.find("added: 0\n"), std::string::npos) << again.out;
    EXPECT_EQ(rows.size() - 1, static_cast<size_t>(SquadOnDisk::kRecordings + 30)) << trials.out;
    const CliOutput athletes =
        runCli("db athletes --format csv --home " + shellQuoted(squad.home()) + " --database " +
               shellQuoted(database.url().toStdString()));
    EXPECT_EQ(lines(athletes.out).size(), 4u) << athletes.out; // no athlete made twice
}

} // namespace
