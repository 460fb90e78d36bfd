#pragma once

// A club's database on the throwaway PostgreSQL server with the roles of scripts/pg-club-roles.sh:
// the owner, the station group with the laptops' logins CLUB_a and CLUB_b, the reader group with
// the coach's login CLUB_coach and the web view's role CLUB_web. Two laptops' homes, a and b,
// have synced three jumps each: Ada Berg's from a, Bea Lund's from b.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <QSqlError>

class ClubServer
{
  public:
    // Call from SetUp: it asserts.
    void make()
    {
        DatabaseLocation server;
        QString error;
        ASSERT_TRUE(parseDatabaseLocation(postgresAdminUrl(), server, error));
        host = server.host;
        const std::string script = std::string(TENSA42_SOURCE_DIR) + "/scripts/pg-club-roles.sh";
        const CliOutput made = runShell(
            "bash " + shellQuoted(script) + " --admin " +
            shellQuoted(postgresAdminUrl().toStdString()) + " --reader " + club + "_reader" +
            " --reader-login " + club + "_coach --web " + club + "_web --login " + club + "_a" +
            " --login " + club + "_b " + club + " " + club + "_owner " + club + "_station");
        ASSERT_EQ(made.status, 0) << made.out;
        std::filesystem::create_directories(work.file("a"));
        std::filesystem::create_directories(work.file("b"));
        const CliOutput upgraded = db("upgrade", "owner");
        ASSERT_EQ(upgraded.status, 0) << upgraded.out;
        for (const char* laptop : {"a", "b"}) {
            const std::string data = work.file(std::string(laptop) + "/DATA");
            std::filesystem::create_directories(data);
            for (int i = 0; i < 3; ++i) {
                SimulatedTest sim = simulatedJump(0.3, 70.0, 100 + i + (laptop[0] == 'b') * 10);
                saveSimulated(data + "/j" + std::to_string(i) + ".v42",
                              subjectNamed(laptop[0] == 'a' ? "Ada Berg" : "Bea Lund", Sex::Female),
                              sim, SquadFolder::kFirstDay + i + (laptop[0] == 'b') * 100);
            }
            const CliOutput synced = db("sync", laptop, laptop);
            ASSERT_EQ(synced.status, 0) << synced.out;
        }
    }
    void drop()
    {
        RawConnection admin(postgresAdminUrl());
        QSqlQuery q(admin.db());
        q.exec(QString::fromStdString("DROP DATABASE IF EXISTS " + club + " WITH (FORCE)"));
        for (const char* role : {"_a", "_b", "_coach", "_web", "_reader", "_station", "_owner"})
            q.exec(QString::fromStdString("DROP ROLE IF EXISTS " + club + role));
    }

    QString urlAs(const std::string& role) const
    {
        return QStringLiteral("postgresql://%1_%2@/%3?host=%4")
            .arg(QString::fromStdString(club), QString::fromStdString(role),
                 QString::fromStdString(club), host);
    }
    // A db command as a role, from a laptop's home.
    CliOutput db(const std::string& what, const std::string& role, const std::string& laptop = "a",
                 const std::string& input = "")
    {
        return runShell(input + shellQuoted(cliPath()) + " db " + what + " --home " +
                        shellQuoted(work.file(laptop)) + " --database " +
                        shellQuoted(urlAs(role).toStdString()));
    }
    // The first column of the first row, or the server's refusal.
    static QString answer(RawConnection& c, const QString& sql, bool* refused = nullptr)
    {
        QSqlQuery q(c.db());
        const bool ok = q.exec(sql);
        if (refused != nullptr)
            *refused = !ok;
        if (!ok)
            return q.lastError().databaseText();
        return q.next() ? q.value(0).toString() : QString::number(q.numRowsAffected());
    }

    const std::string club = "roles_" + std::to_string(::getpid());
    QString host;
    TempDir work{"tensa42-roles"};
};
