// A club's server with the roles of scripts/pg-club-roles.sh, tried the way an attacker with one
// laptop's login would: straight SQL. A station reads and adds everything but removes only its
// own stations' trials and never a decision; the web view's logins (users, password hashes,
// sessions) are the web role's alone; "db user" and "serve" say which right a role lacks.

#include "club_server.h"

namespace {

class ClubRoles : public testing::Test, public ClubServer
{
  protected:
    void SetUp() override { make(); }
    void TearDown() override { drop(); }
};

TEST_F(ClubRoles, AStationRemovesOnlyItsOwnTrialsAndNobodyButTheWebRoleSeesTheLogins)
{
    const QString count = QStringLiteral("SELECT count(*) FROM trials");
    const QString bsTrials = QStringLiteral("(SELECT id FROM stations WHERE login = '%1_b')")
                                 .arg(QString::fromStdString(club));
    {
        RawConnection a(urlAs("a"));
        ASSERT_EQ(answer(a, count), QStringLiteral("6"));
        // Straight SQL of one laptop against the other's history.
        struct Attempt
        {
            QString sql;
            const char* refusal; // the server's words; none: it touches none of B's rows
        };
        const Attempt attempts[] = {
            {QStringLiteral("DELETE FROM trials WHERE station IN ") + bsTrials, nullptr},
            {QStringLiteral("DELETE FROM metrics"), nullptr},
            {QStringLiteral("DELETE FROM flags"), nullptr},
            {QStringLiteral("DELETE FROM trial_decisions"), nullptr},
            {QStringLiteral("DELETE FROM athlete_merges"), nullptr},
            {QStringLiteral("DELETE FROM stations"), nullptr},
            {QStringLiteral("DELETE FROM store_meta"), nullptr},
            {QStringLiteral("UPDATE trials SET station = (SELECT id FROM stations WHERE login = "
                            "'%1_a') WHERE station IN ")
                     .arg(QString::fromStdString(club)) +
                 bsTrials,
             "added by another station"},
            {QStringLiteral("UPDATE stations SET login = '%1_a'").arg(QString::fromStdString(club)),
             nullptr},
            {QStringLiteral("TRUNCATE trials"), "permission denied for table trials"},
        };
        for (const Attempt& t : attempts) {
            bool refused = false;
            const QString said = answer(a, t.sql, &refused);
            EXPECT_EQ(refused, t.refusal != nullptr)
                << t.sql.toStdString() << ": " << said.toStdString();
            if (t.refusal != nullptr) {
                EXPECT_NE(said.indexOf(QLatin1String(t.refusal)), -1) << said.toStdString();
            }
        }
        EXPECT_EQ(
            answer(a, QStringLiteral("SELECT count(*) FROM trials WHERE station IN ") + bsTrials),
            QStringLiteral("3"));
        EXPECT_EQ(answer(a, QStringLiteral("SELECT count(*) FROM metrics m JOIN trials t ON t.id "
                                           "= m.trial_id WHERE t.station IN ") +
                                bsTrials)
                      .toInt(),
                  answer(a, QStringLiteral("SELECT count(*) FROM metrics")).toInt())
            << "A's own metrics went, B's stayed";
        EXPECT_NE(answer(a, QStringLiteral("SELECT count(*) FROM store_meta")),
                  QStringLiteral("0"));
    }
    // Nobody but the web role reads or writes the logins.
    for (const char* role : {"a", "coach"}) {
        RawConnection c(urlAs(role));
        for (const char* sql :
             {"SELECT count(*) FROM tensa42_web.web_users", "SELECT password_hash FROM web_users",
              "SELECT count(*) FROM tensa42_web.web_sessions",
              "INSERT INTO tensa42_web.web_users (name, role, password_hash, "
              "created_at) VALUES ('x', 'admin', 'h', 0)"}) {
            bool refused = false;
            answer(c, QString::fromLatin1(sql), &refused);
            EXPECT_TRUE(refused) << role << ": " << sql;
        }
    }
    const CliOutput asStation =
        db("user add boss --role admin --password-stdin", "a", "a", "echo 'Zq7secret-long' | ");
    EXPECT_EQ(asStation.status, 3) << asStation.out;
    EXPECT_NE(asStation.out.find("permission denied: the role " + club +
                                 "_a needs SELECT, INSERT, UPDATE and DELETE on web_users"),
              std::string::npos)
        << asStation.out;
    EXPECT_NE(asStation.out.find("pg-club-roles.sh --web"), std::string::npos) << asStation.out;
    const CliOutput asWeb =
        db("user add boss --role admin --password-stdin", "web", "a", "echo 'Zq7secret-long' | ");
    EXPECT_EQ(asWeb.status, 0) << asWeb.out;
    const CliOutput listed = db("user list", "web");
    EXPECT_NE(listed.out.find("boss"), std::string::npos) << listed.out;

    // The server, started with a station's login, says at once what it lacks.
    const CliOutput serve = runShell(
        "timeout 5 " + shellQuoted(cliPath()) + " serve --listen 127.0.0.1:0 --home " +
        shellQuoted(work.file("a")) + " --database " + shellQuoted(urlAs("a").toStdString()));
    EXPECT_NE(serve.out.find("needs SELECT on web_users, SELECT, INSERT, UPDATE and DELETE on "
                             "web_sessions"),
              std::string::npos)
        << serve.out;
}

TEST_F(ClubRoles, ARebuildOfEverythingNamesTheOtherStationsAndNeedsTheOwnerToRemoveTheirs)
{
    const CliOutput asked =
        db("rebuild " + shellQuoted(work.file("a/DATA")) + " --everything", "a", "a", "true | ");
    EXPECT_EQ(asked.status, 2) << asked.out;
    EXPECT_NE(asked.out.find("removes the trials of other stations"), std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find(work.file("b") + "): 3 trials"), std::string::npos) << asked.out;
    const CliOutput refused = db(
        "rebuild " + shellQuoted(work.file("a/DATA")) + " --everything --yes", "a", "a", "true | ");
    EXPECT_EQ(refused.status, 3) << refused.out;
    EXPECT_NE(refused.out.find("may remove only the trials of its own stations"), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("nothing was changed"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("rebuilt:"), std::string::npos) << refused.out;
    const CliOutput trials = db("trials --format csv", "coach");
    EXPECT_NE(trials.out.find("Bea Lund"), std::string::npos) << trials.out;
    // The owner may, when told to.
    const CliOutput done = db("rebuild " + shellQuoted(work.file("a/DATA")) + " --everything --yes",
                              "owner", "a", "true | ");
    EXPECT_EQ(done.status, 0) << done.out;
    EXPECT_NE(done.out.find("removed: 3\n"), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("removed of station "), std::string::npos) << done.out;
}

// A copy of another laptop's recording among a laptop's own files: the rebuild may not take that
// trial over, and says so in the tables' own words instead of naming a right the role has.
TEST_F(ClubRoles, ARebuildOfEverythingThatMeetsAnotherStationsFileSaysWhyItIsRefused)
{
    std::filesystem::copy_file(work.file("b/DATA/j0.v42"), work.file("a/DATA/from-b.v42"));
    const CliOutput refused = db(
        "rebuild " + shellQuoted(work.file("a/DATA")) + " --everything --yes", "a", "a", "true | ");
    EXPECT_EQ(refused.status, 3) << refused.out;
    EXPECT_NE(refused.out.find("permission denied to the role " + club + "_a: trial "),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("was added by another station"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.out.find("needs SELECT"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("nothing was changed"), std::string::npos) << refused.out;
    const CliOutput trials = db("trials --format csv", "coach");
    EXPECT_NE(trials.out.find("Bea Lund"), std::string::npos) << trials.out;
}

// A station merges two athletes although the web view's logins are not its to change: the
// merge is done, and the logins stay the web role's.
TEST_F(ClubRoles, AStationMergesAthletesWithoutTheWebRolesRights)
{
    const CliOutput merged = db("merge-athletes 'Ada Berg' 'Bea Lund'", "a");
    EXPECT_EQ(merged.status, 0) << merged.out;
    const CliOutput athletes = db("athletes", "a");
    EXPECT_EQ(athletes.out.find("Bea Lund"), std::string::npos) << athletes.out;
}

} // namespace

namespace {

TEST_F(ClubRoles, AMissingRightOfAnUpsertIsNamedWithBothItNeeds)
{
    {
        RawConnection owner(urlAs("owner"));
        owner.exec(QString::fromStdString("REVOKE UPDATE ON stations FROM " + club + "_station"));
    }
    SimulatedTest sim = simulatedJump(0.31, 70.0, 140);
    saveSimulated(work.file("a/DATA/new.v42"), subjectNamed("Ada Berg", Sex::Female), sim,
                  SquadFolder::kFirstDay + 9999);
    const CliOutput r = db("sync", "a");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("permission denied: the role " + club +
                         "_a needs INSERT and UPDATE on stations"),
              std::string::npos)
        << r.out;
}

} // namespace
