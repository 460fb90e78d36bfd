// How "db" treats the database file and the terminal: read commands open it read-only (also a
// read-only file, folder or mount) and never make one; only what adds trials makes one, readable
// by its owner only, and says so; the exit statuses tell a bad option, a refused file and a
// failed database apart; tables escape control characters and shorten long names, CSV and JSON
// give them whole.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <sys/stat.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;

// Splits output into lines and drops one trailing carriage return from each, so CSV and tables can
// be counted alike. A final line break adds no empty entry: "a\r\nb\r\n" gives two lines and empty
// text gives none.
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

// Sets up an empty home and, beside it, a data folder with one recording. No database exists yet:
// each test makes it by running import, which is why most begin with that step, and it then holds
// one athlete and trial 1.
class DbAccess : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(home());
        fs::create_directories(work.file("data"));
        SimulatedTest sim = simulatedJump(0.3, 70.0, 101);
        saveSimulated(work.file("data/mia.v42"), subjectNamed("Mia Roth", Sex::Female), sim,
                      SquadFolder::kFirstDay);
    }
    std::string home() const { return work.file("home"); }
    std::string database() const { return home() + "/tensa42.db"; }
    // Runs a db subcommand on this fixture's home. Messages are looked for in the merged output;
    // tests that check the exact text or form of the output pass false, so nothing else mixes in.
    CliOutput db(const std::string& arguments, bool mergeErrors = true)
    {
        return runCli("db " + arguments + " --home " + shellQuoted(home()), mergeErrors);
    }

    TempDir work{"tensa42-access"};
};

TEST_F(DbAccess, ExitStatusesTellUsageRefusalAndAFailedDatabaseApart)
{
    // Nothing there yet: reading says so and makes nothing.
    const CliOutput none = db("athletes");
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_NE(none.out.find("there is no such database file; 'tensa42-cli db import' makes one"),
              std::string::npos)
        << none.out;
    EXPECT_FALSE(fs::exists(database()));
    // Import comes only after the check above, and the cases below need the database it makes:
    // "exclude 1" and "set-test 1" name its only trial.
    const CliOutput made = db("import " + shellQuoted(work.file("data")));
    EXPECT_EQ(made.status, 0) << made.out;
    EXPECT_NE(made.out.find("database: made " + database()), std::string::npos) << made.out;

    writeFileBytes(work.file("notes.db"), "these are my notes, not a database\n");
    // A host that is a folder means a Unix socket to the PostgreSQL client, so this fails on the
    // missing folder without needing a server or a network.
    const std::string unreachable =
        "postgresql://tensa42@/x?host=" + work.file("nowhere") + "&connect_timeout=1";
    struct Case
    {
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 2 is for what is wrong with the arguments, 1 for a request the data cannot meet, 3
    // for a database that will not open. So "set-test 1 cmj --box-height 0.4" gives 2, as the
    // options contradict each other, but "set-test 1 drop" gives 1: drop is a valid type, and only
    // the stored trial shows that it does not fit.
    const Case cases[] = {
        {"athletes --database 'some typo'", 2, "there is no such database file"},
        {"import " + shellQuoted(work.file("data")) + " --database " +
             shellQuoted(work.file("typo")),
         2, "a new one is made only under a name ending in .db"},
        {"athletes --database " + shellQuoted(work.file("no/such/folder.db")), 2,
         "there is no such database file"},
        {"athletes --database " + shellQuoted(work.file("notes.db")), 3, "file is not a database"},
        {"athletes --database " + shellQuoted(unreachable), 3, "cannot connect"},
        {"trend --athlete nobody --metric m", 1, "no athlete 'nobody'"},
        {"exclude 7 --reason x", 1, "no trial '7'"},
        {"exclude 1", 2, "give --reason TEXT"},
        {"set-test 1 jumping", 2, "TYPE must be cmj, sj, drop, hops, isometric or force"},
        {"set-test 1 cmj --box-height 0.4", 2, "--box-height belongs to a drop jump"},
        {"set-test 1 drop", 1, "'drop' is the analysis of a force test"},
        {"rebuild", 2, "give at least one folder"},
        {"import " + shellQuoted(work.file("missing")), 1, "no such file or folder"},
    };
    for (const Case& c : cases) {
        const CliOutput r = db(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
        // Qt's own SQL warnings must not reach the user next to the program's message; they would
        // show here because the error stream is merged in.
        for (const char* warning : {"QSql", "Unable to free", "database not open"})
            EXPECT_EQ(r.out.find(warning), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::exists(work.file("some typo")));
    EXPECT_FALSE(fs::exists(work.file("typo")));
    // A refused file must stay byte for byte as it was.
    EXPECT_EQ(readFileBytes(work.file("notes.db")), "these are my notes, not a database\n");
    // Every status is in the help, and so in the manual page.
    for (const char* help : {"db --help", "db import --help", "db trials --help"}) {
        const CliOutput h = runCli(help);
        EXPECT_NE(h.out.find("3 the database failed"), std::string::npos) << help;
        EXPECT_NE(h.out.find("2 bad options"), std::string::npos) << help;
    }
}

TEST_F(DbAccess, SharedSettingsAreKeptAndPrinted)
{
    ASSERT_EQ(db("import " + shellQuoted(work.file("data"))).status, 0);
    // Reading a setting that was never stored gives 1; with a second argument the same command
    // stores it.
    EXPECT_EQ(db("shared-setting protocols").status, 1);
    EXPECT_EQ(db("shared-setting protocols '[{\"name\": \"CMJ\"}]'").status, 0);
    // The value comes back exactly as given, spaces included, with one line break added.
    const CliOutput read = db("shared-setting protocols", false);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.out, "[{\"name\": \"CMJ\"}]\n");
}

TEST_F(DbAccess, ANewDatabaseAndItsJournalAreTheOwnersOnly)
{
    ASSERT_EQ(db("import " + shellQuoted(work.file("data"))).status, 0);
    int files = 0;
    // SQLite may keep a write-ahead log and its shared-memory index beside the database, and the
    // log can hold the same personal data. Both may be gone once the last connection closes, so a
    // missing one is skipped.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st = {};
        if (::stat((database() + suffix).c_str(), &st) != 0)
            continue;
        ++files;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << database() << suffix;
    }
    // Without this the test would pass even if no file had been found.
    EXPECT_GE(files, 1);
}

TEST_F(DbAccess, ReadCommandsWorkOnAReadOnlyFileAndFolder)
{
    ASSERT_EQ(db("import " + shellQuoted(work.file("data"))).status, 0);
    // Everyone may read the copy; nobody may write it or its folder.
    fs::permissions(work.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    ::chmod(database().c_str(), 0444);
    ::chmod(home().c_str(), 0555);
    // Root writes whatever the modes say: the commands run as an ordinary user then.
    const std::string as = ::geteuid() == 0 ? "runuser -u nobody -- " : "";
    // Built by hand rather than through db(), because the switch of user has to come before the
    // program's path.
    auto run = [&](const std::string& arguments) {
        return runShell(as + shellQuoted(cliPath()) + " db " + arguments + " --home " +
                        shellQuoted(home()));
    };
    const CliOutput athletes = run("athletes --format csv");
    ::chmod(home().c_str(), 0755);
    EXPECT_EQ(athletes.status, 0) << athletes.out;
    EXPECT_NE(athletes.out.find("Mia Roth"), std::string::npos) << athletes.out;
    ::chmod(home().c_str(), 0555);
    // The home is closed to writing only while commands run. Files can be removed from a folder
    // only when it is writable, so 0755 has to be back before the temporary folder is cleared.
    const CliOutput trials = run("trials --format csv");
    const CliOutput exclude = run("exclude 1 --reason x");
    ::chmod(home().c_str(), 0755);
    EXPECT_EQ(trials.status, 0) << trials.out;
    // The header and the one imported trial.
    EXPECT_EQ(lines(trials.out).size(), 2u) << trials.out;
    // Exclude has to write, so here it must end as a failed database that names the file, not as a
    // bad option.
    EXPECT_EQ(exclude.status, 3) << exclude.out;
    EXPECT_NE(exclude.out.find("database " + database()), std::string::npos) << exclude.out;
}

TEST_F(DbAccess, ReadCommandsWorkOnAReadOnlyMount)
{
    ASSERT_EQ(db("import " + shellQuoted(work.file("data"))).status, 0);
    fs::create_directories(work.file("mount"));
    // A read-only bind mount in a mount namespace of its own: no root, no namespaces, no test.
    const CliOutput probe = runShell("unshare -m true");
    if (probe.status != 0)
        GTEST_SKIP() << "mount namespaces are not available here";
    // The bind mount is made first and then remounted read-only. It lives in the namespace of this
    // one shell and goes away with it, leaving nothing mounted in the temporary folder. Paths are
    // quoted once for the inner shell, and the whole script again for the outer one.
    const CliOutput r =
        runShell("unshare -m sh -c " +
                 shellQuoted("mount --bind " + shellQuoted(home()) + " " +
                             shellQuoted(work.file("mount")) + " && mount -o remount,ro,bind " +
                             shellQuoted(work.file("mount")) + " && " + shellQuoted(cliPath()) +
                             " db trials --format csv --home " + shellQuoted(work.file("mount")) +
                             " && " + shellQuoted(cliPath()) + " db exclude 1 --reason x --home " +
                             shellQuoted(work.file("mount")) + "; echo status=$?"));
    EXPECT_EQ(lines(r.out).size(), 4u) << r.out; // header, trial, message, status
    // The shell's own status is that of the final echo, so the status of exclude is read from the
    // printed text. Had a mount or the trials command failed, the && chain would have stopped
    // there and printed that status instead.
    EXPECT_NE(r.out.find("status=3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("read-only"), std::string::npos) << r.out;
}

TEST_F(DbAccess, TablesEscapeAndShortenCsvAndJsonGiveNamesWhole)
{
    ASSERT_EQ(db("import " + shellQuoted(work.file("data"))).status, 0);
    // Names as a database of an older program may hold them.
    const std::string escape = "Eve\x1b[2J\nNext";
    // Far longer than any table column, to show that the table cuts it while CSV and JSON do not.
    const std::string longName(70000, 'x');
    {
        // Writes the rows by SQL, without going through the program's commands. The block ends the
        // query and then the connection before the commands open the file.
        RawConnection raw(QString::fromStdString(database()));
        QSqlQuery insert(raw.db());
        ASSERT_TRUE(insert.prepare(QStringLiteral(
            "INSERT INTO athletes (uid, name, name_key, search_key) VALUES (?, ?, ?, '')")));
        for (const std::string& name : {escape, longName}) {
            // The first three letters are enough to keep the ids apart: u-Eve and u-xxx.
            insert.addBindValue(QString::fromStdString("u-" + name.substr(0, 3)));
            insert.addBindValue(QString::fromStdString(name));
            insert.addBindValue(QString::fromStdString(name));
            ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        }
    }
    const CliOutput table = db("athletes", false);
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << "an escape reached the terminal";
    // The table shows the control characters as visible text, a backslash followed by x1b or n.
    EXPECT_NE(table.out.find("Eve\\x1b[2J\\nNext"), std::string::npos) << table.out;
    // The header and three athletes; a raw line break in Eve's name would make a fifth line.
    EXPECT_EQ(lines(table.out).size(), 4u);
    for (const std::string& line : lines(table.out))
        EXPECT_LT(line.size(), 200u) << "a long name padded every row";
    // The cut name ends in 47 letters and an ellipsis, which is one character but three bytes in
    // UTF-8.
    EXPECT_NE(table.out.find(std::string(47, 'x') + "\xE2\x80\xA6"), std::string::npos);

    const CliOutput csv = db("athletes --format csv", false);
    EXPECT_NE(csv.out.find(longName), std::string::npos);
    // CSV keeps the raw escape and line break, and the quotes hold them together as one field.
    EXPECT_NE(csv.out.find("\"" + escape + "\""), std::string::npos);
    const CliOutput json = db("athletes --format json", false);
    EXPECT_NE(json.out.find(longName), std::string::npos);
    EXPECT_NE(json.out.find("Eve\\u001b[2J\\u000aNext"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
}

} // namespace
