// The web view's users and sessions in the athlete database, on SQLite and PostgreSQL.

#include "store/web_accounts.h"

#include "store/store_schema.h"

#include "../store/store_fixtures.h"

#include <gtest/gtest.h>

namespace {

class Accounts : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(db.location())) << store.error().toStdString();
    }
    ScratchDatabase db{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Backends, Accounts, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

WebUser userNamed(const QString& name, WebRole role, std::optional<int64_t> athlete = {})
{
    WebUser u;
    u.name = name;
    u.role = role;
    u.athleteId = athlete;
    u.passwordHash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
    u.createdAt = 1788264000;
    return u;
}

TEST_P(Accounts, UsersAreAddedOnceFoundByExactNameAndRemovedWithTheirSessions)
{
    WebAccounts a;
    ASSERT_TRUE(a.open(db.location())) << a.error().toStdString();
    ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("coach"), WebRole::Coach)));
    ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("mia"), WebRole::Athlete, 7)));
    EXPECT_FALSE(a.addUser(userNamed(QStringLiteral("coach"), WebRole::Admin)));
    EXPECT_NE(a.error().indexOf(QStringLiteral("already")), -1) << a.error().toStdString();
    for (const char* bad : {"", "two words", "semi;colon", "quote'", "ümlaut"})
        EXPECT_FALSE(a.addUser(userNamed(QString::fromUtf8(bad), WebRole::Coach))) << bad;

    const auto mia = a.user(QStringLiteral("mia"));
    ASSERT_TRUE(mia);
    EXPECT_EQ(mia->role, WebRole::Athlete);
    EXPECT_EQ(mia->athleteId, 7);
    EXPECT_EQ(mia->passwordHash.left(10), QStringLiteral("$argon2id$"));
    EXPECT_FALSE(a.user(QStringLiteral("Mia"))) << "names are exact";
    EXPECT_TRUE(a.error().isEmpty());
    // A name that looks like SQL is only a name that is not there.
    EXPECT_FALSE(a.user(QStringLiteral("x' OR '1'='1")));
    EXPECT_TRUE(a.error().isEmpty());
    ASSERT_EQ(a.users().size(), 2u);

    ASSERT_TRUE(a.createSession(QStringLiteral("h1"), mia->id, 100));
    ASSERT_TRUE(a.session(QStringLiteral("h1")));
    ASSERT_TRUE(a.removeUser(QStringLiteral("mia")));
    EXPECT_FALSE(a.session(QStringLiteral("h1")));
    EXPECT_FALSE(a.removeUser(QStringLiteral("mia")));
    EXPECT_EQ(a.users().size(), 1u);
}

TEST_P(Accounts, ANewPasswordEndsTheUsersSessionsOnly)
{
    WebAccounts a;
    ASSERT_TRUE(a.open(db.location())) << a.error().toStdString();
    ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("coach"), WebRole::Coach)));
    ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("ben"), WebRole::Athlete, 2)));
    const int64_t coach = a.user(QStringLiteral("coach"))->id;
    const int64_t ben = a.user(QStringLiteral("ben"))->id;
    ASSERT_TRUE(a.createSession(QStringLiteral("c1"), coach, 100));
    ASSERT_TRUE(a.createSession(QStringLiteral("c2"), coach, 100));
    ASSERT_TRUE(a.createSession(QStringLiteral("b1"), ben, 100));
    ASSERT_TRUE(a.setPasswordHash(QStringLiteral("coach"), QStringLiteral("$argon2id$new")));
    EXPECT_EQ(a.user(QStringLiteral("coach"))->passwordHash, QStringLiteral("$argon2id$new"));
    EXPECT_FALSE(a.session(QStringLiteral("c1")));
    EXPECT_FALSE(a.session(QStringLiteral("c2")));
    const auto s = a.session(QStringLiteral("b1"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->user.name, QStringLiteral("ben"));
    EXPECT_FALSE(a.setPasswordHash(QStringLiteral("nobody"), QStringLiteral("x")));
}

TEST_P(Accounts, SessionsAreTouchedAndTheIdleOnesRemoved)
{
    WebAccounts a;
    ASSERT_TRUE(a.open(db.location())) << a.error().toStdString();
    ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("coach"), WebRole::Coach)));
    const int64_t coach = a.user(QStringLiteral("coach"))->id;
    ASSERT_TRUE(a.createSession(QStringLiteral("old"), coach, 1000));
    ASSERT_TRUE(a.createSession(QStringLiteral("new"), coach, 1000));
    ASSERT_TRUE(a.touchSession(QStringLiteral("new"), 5000));
    EXPECT_EQ(a.session(QStringLiteral("new"))->lastSeenAt, 5000);
    EXPECT_EQ(a.session(QStringLiteral("new"))->createdAt, 1000);
    EXPECT_EQ(a.removeSessionsIdleSince(3000), 1);
    EXPECT_FALSE(a.session(QStringLiteral("old")));
    EXPECT_TRUE(a.session(QStringLiteral("new")));
    ASSERT_TRUE(a.removeSession(QStringLiteral("new")));
    EXPECT_FALSE(a.session(QStringLiteral("new")));
    EXPECT_FALSE(a.createSession(QStringLiteral("orphan"), 999999, 1000)) << "a session of no user";
}

// The tables come with the schema: the server never makes them, `db user` and `db upgrade`
// bring a database of the version before them up to date, and the athletes stay.
TEST_P(Accounts, TheTablesComeWithTheSchemaAndAnOlderDatabaseIsUpdatedOnlyByChanges)
{
    {
        StoreConnection c;
        ASSERT_TRUE(c.open(db.location(), StoreConnection::Mode::Write));
        // As version 2 made it.
        for (const char* sql :
             {"DROP INDEX metrics_team", "DROP TABLE web_sessions", "DROP TABLE web_users",
              GetParam() == Backend::Postgres ? "ALTER TABLE stations DROP COLUMN login CASCADE"
                                              : "ALTER TABLE stations DROP COLUMN login",
              "ALTER TABLE trials DROP COLUMN rate_hz", "ALTER TABLE trials DROP COLUMN plates",
              "ALTER TABLE trials DROP COLUMN source", "DROP INDEX merges_by_gone_id",
              "ALTER TABLE athlete_merges DROP COLUMN gone_id",
              "UPDATE store_meta SET value = '2' WHERE key = 'schema_version'",
              "INSERT INTO athletes (uid, name, name_key) VALUES ('u1', "
              "'Anna', 'anna')"})
            ASSERT_TRUE(c.exec(QString::fromLatin1(sql))) << sql << c.reason().toStdString();
    }
    for (AccountsUse use : {AccountsUse::Serve, AccountsUse::List}) {
        WebAccounts a;
        EXPECT_FALSE(a.open(db.location(), use));
        EXPECT_NE(a.error().indexOf(QStringLiteral("db upgrade")), -1) << a.error().toStdString();
    }
    {
        WebAccounts a;
        ASSERT_TRUE(a.open(db.location(), AccountsUse::Change)) << a.error().toStdString();
        ASSERT_TRUE(a.addUser(userNamed(QStringLiteral("coach"), WebRole::Coach)));
    }
    WebAccounts again;
    ASSERT_TRUE(again.open(db.location(), AccountsUse::Serve)) << again.error().toStdString();
    EXPECT_TRUE(again.user(QStringLiteral("coach")));
    AthleteStore store;
    ASSERT_TRUE(store.open(db.location(), AthleteStore::Mode::Read)) << store.error().toStdString();
    EXPECT_EQ(store.schemaVersion(), kStoreSchemaVersion);
    EXPECT_EQ(store.athletes().size(), 1u);
}

// A place without the store's tables is no database of ours: nothing is made there.
TEST(AccountsWithoutAStore, AnEmptyDatabaseIsRefusedAndLeftEmpty)
{
    ScratchDatabase db(Backend::Sqlite);
    { // an empty SQLite file
        StoreConnection c;
        ASSERT_TRUE(c.open(db.location(), StoreConnection::Mode::Create));
    }
    WebAccounts a;
    EXPECT_FALSE(a.open(db.location(), AccountsUse::Change));
    EXPECT_NE(a.error().indexOf(QStringLiteral("no athlete database")), -1)
        << a.error().toStdString();
    StoreConnection c;
    ASSERT_TRUE(c.open(db.location(), StoreConnection::Mode::Read));
    int version = -1;
    QString why;
    ASSERT_TRUE(readSchemaVersion(c, version, why));
    EXPECT_EQ(version, 0);
}

} // namespace
