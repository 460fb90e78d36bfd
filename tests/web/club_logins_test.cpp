// An athlete's login on a club's server, where the logins are the web role's alone: a merge made
// on a laptop, whose login may not touch them, still takes the athlete's login along to the
// athlete kept, through "tensa42-cli serve" over real HTTP.

#include "../store/club_server.h"
#include "web_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class ClubLogins : public testing::Test, public ClubServer
{
  protected:
    void SetUp() override { make(); }
    void TearDown() override
    {
        if (server.pid() > 0) {
            EXPECT_EQ(server.stop(), 0) << "the server did not stop cleanly";
        }
        drop();
    }

    int64_t athleteId(const std::string& name)
    {
        RawConnection owner(urlAs("owner"));
        return answer(owner, QStringLiteral("SELECT id FROM athletes WHERE name = '%1'")
                                 .arg(QString::fromStdString(name)))
            .toLongLong();
    }
    // One more jump of a laptop, under the name its operator typed.
    void record(const std::string& laptop, const std::string& name, int seed)
    {
        SimulatedTest sim = simulatedJump(0.3, 70.0, seed);
        saveSimulated(work.file(laptop + "/DATA/" + std::to_string(seed) + ".v42"),
                      subjectNamed(name, Sex::Female), sim, SquadFolder::kFirstDay + 500 + seed);
        const CliOutput synced = db("sync", laptop, laptop);
        ASSERT_EQ(synced.status, 0) << synced.out;
    }

    ServerProcess server;
};

// Bea was typed three ways over two laptops; her login was made for one of the spellings. Each
// laptop merges one spelling away, and her login, old session and new, shows the athlete kept.
TEST_F(ClubLogins, AnAthletesLoginFollowsTheMergesOfTheStations)
{
    record("a", "Bea Lundt", 201);
    record("b", "B Lund", 202);
    const int64_t lundt = athleteId("Bea Lundt"), typo = athleteId("B Lund"),
                  bea = athleteId("Bea Lund");
    ASSERT_GT(lundt, 0);
    ASSERT_GT(typo, 0);
    ASSERT_GT(bea, 0);
    const CliOutput added =
        db("user add bea --role athlete --athlete " + std::to_string(typo) + " --password-stdin",
           "web", "a", "echo '" + std::string(kAthletePassword) + "' | ");
    ASSERT_EQ(added.status, 0) << added.out;
    std::filesystem::create_directories(work.file("server"));
    ASSERT_TRUE(
        server.start({"--home", work.file("server"), "--database", urlAs("web").toStdString()}))
        << "the server did not start";
    const int port = server.port();
    const std::string before = sessionCookie(logIn(port, "bea", kAthletePassword));
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(http(port, "GET", "/", {before}).header("location"),
              "/athletes/" + std::to_string(typo));

    const CliOutput first = db("merge-athletes 'Bea Lundt' 'B Lund'", "b", "b");
    ASSERT_EQ(first.status, 0) << first.out;
    const CliOutput second = db("merge-athletes 'Bea Lund' 'Bea Lundt'", "a", "a");
    ASSERT_EQ(second.status, 0) << second.out;

    const std::string own = "/athletes/" + std::to_string(bea);
    for (const std::string& cookie :
         {before, sessionCookie(logIn(port, "bea", kAthletePassword))}) {
        ASSERT_FALSE(cookie.empty());
        HttpResponse r = http(port, "GET", "/", {cookie});
        EXPECT_EQ(r.status, 303);
        EXPECT_EQ(r.header("location"), own);
        r = http(port, "GET", own, {cookie});
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("Bea Lund"), std::string::npos) << r.body;
        // All five of her jumps, from both laptops.
        r = http(port, "GET", "/api/athletes/" + std::to_string(bea) + "/trials", {cookie});
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).array().size(), 5)
            << r.body;
        for (const int64_t gone : {typo, lundt})
            EXPECT_EQ(http(port, "GET", "/athletes/" + std::to_string(gone), {cookie}).status, 404);
        // Still her own pages only.
        EXPECT_EQ(http(port, "GET", "/athletes/" + std::to_string(athleteId("Ada Berg")), {cookie})
                      .status,
                  404);
    }
    const CliOutput listed = db("user list", "web");
    EXPECT_NE(listed.out.find(" " + std::to_string(bea) + "\n"), std::string::npos) << listed.out;
}

} // namespace
