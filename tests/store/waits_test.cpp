// Bounded waits and named rights on a team server: a write lock held elsewhere and a server
// backend that stopped answering end "db import" within their bounds with a message naming the
// database; the club's roles (scripts/pg-club-roles.sh) let a station write and not drop, and a
// missing right is named as such.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The URL of a scratch database with other waits and another role.
QString withOptions(const QString& url, const QString& options, const QString& role = {})
{
    QString out = url + QLatin1Char('&') + options;
    if (!role.isEmpty())
        out.replace(QStringLiteral("tensa42@"), role + QLatin1Char('@'));
    return out;
}

// Qt SQL's own warnings never reach the user.
void expectNoQtWarnings(const std::string& output)
{
    for (const char* warning : {"QSql", "Unable to free statement", "database not open", "QPSQL"})
        EXPECT_EQ(output.find(warning), std::string::npos) << output;
}

class Waits : public testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directories(work.file("home"));
        fs::create_directories(work.file("data"));
        SimulatedTest sim = simulatedJump(0.3, 70.0, 91);
        for (int i = 0; i < 40; ++i)
            saveSimulated(work.file("data/j" + std::to_string(i) + ".v42"),
                          subjectNamed("Ida Falk", Sex::Female), sim, SquadFolder::kFirstDay + i);
        // The tables, made by the database's owner.
        ASSERT_EQ(db("upgrade", database.url()).status, 0);
    }

    std::string command(const std::string& what, const QString& url) const
    {
        return shellQuoted(cliPath()) + " db " + what + " --home " +
               shellQuoted(work.file("home")) + " --database " + shellQuoted(url.toStdString());
    }
    CliOutput db(const std::string& what, const QString& url)
    {
        return runShell(command(what, url));
    }

    TempDir work{"tensa42-waits"};
    ScratchDatabase database{Backend::Postgres};
};

TEST_F(Waits, AWriteLockHeldElsewhereEndsTheImportWithinItsBound)
{
    RawConnection other(database.url());
    // As another station's program names itself to the server.
    other.exec(QStringLiteral("SET application_name = 'tensa42 on laptop2, station 1a2b3c4d'"));
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("LOCK TABLE store_lock IN EXCLUSIVE MODE"));
    const QString url = withOptions(database.url(), QStringLiteral("lock_timeout=2"));
    const auto start = Clock::now();
    const CliOutput r = db("import " + shellQuoted(work.file("data")), url);
    const auto took = Clock::now() - start;
    other.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_LT(took, 15s);
    EXPECT_NE(r.out.find("database " + url.toStdString()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("another program holds the write lock; gave up after 2 s"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("; it is held by tensa42 on laptop2, station 1a2b3c4d (role tensa42, "
                         "from this server)"),
              std::string::npos)
        << r.out;
    expectNoQtWarnings(r.out);
    // Once the lock is free, the same import goes through.
    EXPECT_EQ(db("import " + shellQuoted(work.file("data")), url).status, 0);
}

TEST_F(Waits, AServerBackendThatStoppedAnsweringEndsTheImport)
{
    // The write lock is held here, so that the import is surely still running when its backend
    // is stopped: it is stopped while it waits for the lock.
    RawConnection admin(database.url());
    admin.exec(QStringLiteral("BEGIN"));
    admin.exec(QStringLiteral("LOCK TABLE store_lock IN EXCLUSIVE MODE"));
    const QString url =
        withOptions(database.url(), QStringLiteral("statement_timeout=4&connect_timeout=3"));
    const std::string out = work.file("import.out");
    const std::string line = "exec " + command("import " + shellQuoted(work.file("data")), url) +
                             " > " + shellQuoted(out) + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    // Its backend, found as soon as it waits, is stopped as a frozen machine would be.
    RawConnection watcher(database.url());
    const DatabaseLocation location = database.location();
    qlonglong backend = 0;
    const auto start = Clock::now();
    while (backend == 0 && Clock::now() - start < 20s) {
        QSqlQuery find(watcher.db());
        find.prepare(
            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = ? AND "
                           "application_name LIKE 'tensa42 on %' AND wait_event_type = 'Lock'"));
        find.addBindValue(location.database);
        if (find.exec() && find.next())
            backend = find.value(0).toLongLong();
        else
            std::this_thread::sleep_for(2ms);
    }
    ASSERT_NE(backend, 0) << "the import's backend never showed";
    ASSERT_EQ(::kill(static_cast<pid_t>(backend), SIGSTOP), 0);
    const auto stopped = Clock::now();
    admin.exec(QStringLiteral("ROLLBACK"));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const auto took = Clock::now() - stopped;
    ::kill(static_cast<pid_t>(backend), SIGCONT);
    admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
    const std::string output = readFileBytes(out);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 3) << output;
    EXPECT_LT(took, 20s) << output;
    EXPECT_NE(output.find("database " + url.toStdString()), std::string::npos) << output;
    EXPECT_NE(output.find("did not answer"), std::string::npos) << output;
    expectNoQtWarnings(output);
}

TEST_F(Waits, TheClubsRolesWriteReadAndNeverDrop)
{
    // A database of the club's own, with its roles.
    DatabaseLocation server;
    QString error;
    ASSERT_TRUE(parseDatabaseLocation(postgresAdminUrl(), server, error));
    const std::string club = "club_" + std::to_string(::getpid());
    const std::string script = std::string(TENSA42_SOURCE_DIR) + "/scripts/pg-club-roles.sh";
    const CliOutput made = runShell("bash " + shellQuoted(script) + " --admin " +
                                    shellQuoted(postgresAdminUrl().toStdString()) + " --reader " +
                                    club + "_reader --login " + club + "_laptop " + club + " " +
                                    club + "_owner " + club + "_station");
    ASSERT_EQ(made.status, 0) << made.out;
    struct Drop
    {
        std::string club;
        ~Drop()
        {
            RawConnection admin(postgresAdminUrl());
            QSqlQuery q(admin.db());
            q.exec(QString::fromStdString("DROP DATABASE IF EXISTS " + club + " WITH (FORCE)"));
            for (const char* role : {"_laptop", "_reader", "_station", "_owner"})
                q.exec(QString::fromStdString("DROP ROLE IF EXISTS " + club + role));
        }
    } drop{club};
    auto urlAs = [&](const std::string& role) {
        return QStringLiteral("postgresql://%1@/%2?host=%3")
            .arg(QString::fromStdString(role), QString::fromStdString(club), server.host);
    };
    const QString owner = urlAs(club + "_owner"), laptop = urlAs(club + "_laptop");
    // The tables: the owner makes them; a laptop may not.
    const CliOutput early = db("upgrade", laptop);
    EXPECT_EQ(early.status, 3) << early.out;
    EXPECT_NE(early.out.find("permission denied: the role " + club + "_laptop"), std::string::npos)
        << early.out;
    ASSERT_EQ(db("upgrade", owner).status, 0);

    // A laptop adds and decides; it cannot empty or drop a table.
    const CliOutput imported = db("import " + shellQuoted(work.file("data")), laptop);
    EXPECT_EQ(imported.status, 0) << imported.out;
    EXPECT_EQ(db("exclude 1 --reason slipped", laptop).status, 0);
    {
        RawConnection asLaptop(laptop);
        for (const char* sql : {"TRUNCATE trials", "DROP TABLE trials", "DROP TABLE store_lock",
                                "ALTER TABLE trials DROP COLUMN station"}) {
            QSqlQuery q(asLaptop.db());
            EXPECT_FALSE(q.exec(QString::fromLatin1(sql))) << sql;
        }
    }
    // A reader reads, and is told which right it lacks when it writes.
    const QString reader = urlAs(club + "_reader");
    {
        RawConnection admin(postgresAdminUrl());
        admin.exec(QString::fromStdString("CREATE ROLE " + club + "_coach LOGIN IN ROLE " + club +
                                          "_reader"));
    }
    struct DropCoach
    {
        std::string role;
        ~DropCoach()
        {
            RawConnection admin(postgresAdminUrl());
            QSqlQuery q(admin.db());
            q.exec(QString::fromStdString("DROP ROLE IF EXISTS " + role));
        }
    } dropCoach{club + "_coach"};
    const QString coach = urlAs(club + "_coach");
    const CliOutput read = db("athletes --format csv", coach);
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_NE(read.out.find("Ida Falk"), std::string::npos) << read.out;
    struct Case
    {
        const char* what;
        std::string message;
    };
    const Case denied[] = {
        {"exclude 1 --include",
         "permission denied: the role " + club + "_coach may not write to this database"},
        {"import DATA", "permission denied: the role " + club + "_coach may not write"},
    };
    for (const Case& c : denied) {
        std::string what = c.what;
        if (what == "import DATA")
            what = "import " + shellQuoted(work.file("data"));
        const CliOutput r = db(what, coach);
        EXPECT_EQ(r.status, 3) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        expectNoQtWarnings(r.out);
    }
    // A role without the right to read one table is told that one.
    {
        RawConnection asOwner(owner);
        asOwner.exec(QString::fromStdString("REVOKE SELECT ON trials FROM " + club + "_reader"));
    }
    const CliOutput noTrials = db("trials", coach);
    EXPECT_EQ(noTrials.status, 3) << noTrials.out;
    EXPECT_NE(
        noTrials.out.find("permission denied: the role " + club + "_coach needs SELECT on trials"),
        std::string::npos)
        << noTrials.out;
    expectNoQtWarnings(noTrials.out);
}

} // namespace
