// The athlete database on both backends: import of a squad's folder, what is read back, the
// athlete and trial operations, hostile names, and databases that must be refused.

#include "core/version.h"
#include "store_fixtures.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace {

TrialFilter ofAthlete(int64_t id, bool includeExcluded = true)
{
    TrialFilter f;
    f.athleteId = id;
    f.includeExcluded = includeExcluded;
    return f;
}

TrialFilter ofType(TestType type)
{
    TrialFilter f;
    f.testType = type;
    return f;
}

AthleteFilter named(const QString& part)
{
    AthleteFilter f;
    f.nameContains = part;
    return f;
}

AthleteFilter inTeam(const QString& team)
{
    AthleteFilter f;
    f.team = team;
    return f;
}

class Store : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override { ASSERT_TRUE(store.open(db.location())) << store.error().toStdString(); }

    const TrialMetric* metric(const TrialRecord& t, const QString& name)
    {
        for (const TrialMetric& m : t.metrics)
            if (m.name == name && m.repetition == 0)
                return &m;
        return nullptr;
    }

    int64_t athleteId(const QString& name)
    {
        const auto found = store.athletesNamed(name);
        EXPECT_EQ(found.size(), 1u) << name.toStdString();
        return found.empty() ? 0 : found.front().id;
    }

    ScratchDatabase db{GetParam()};
    AthleteStore store;
};

INSTANTIATE_TEST_SUITE_P(Backends, Store, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(Store, ImportsASquadAndReadsBackAthletesTrialsMetricsAndFlags)
{
    SquadFolder squad;
    store.setDataDirectory(squad.path());
    int lastDone = -1, lastTotal = -1;
    const ImportSummary first =
        store.importFolders({squad.path()}, [&](int done, int total, const QString&) {
            lastDone = done;
            lastTotal = total;
            return true;
        });
    EXPECT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
    EXPECT_EQ(first.added, SquadFolder::kRecordings);
    EXPECT_EQ(first.alreadyThere, 1); // the copy
    ASSERT_EQ(first.refused.size(), 1u);
    EXPECT_TRUE(first.refused[0].first.endsWith(QLatin1String("broken.v42")));
    EXPECT_FALSE(first.refused[0].second.isEmpty());
    EXPECT_EQ(lastDone, 9);
    EXPECT_EQ(lastTotal, 9);

    const auto athletes = store.athletes();
    ASSERT_EQ(athletes.size(), 2u);
    EXPECT_EQ(athletes[0].name, QStringLiteral("Anna Berg"));
    EXPECT_EQ(athletes[0].sex, QStringLiteral("female"));
    EXPECT_EQ(athletes[0].trialCount, 3);
    EXPECT_EQ(athletes[0].heightCm, 180.0);
    EXPECT_FALSE(athletes[0].birthYear); // data files do not keep it
    EXPECT_EQ(athletes[1].name, QStringLiteral("Ben Ott"));
    EXPECT_EQ(athletes[1].trialCount, 4);

    const auto annas = store.trials(ofAthlete(athletes[0].id));
    ASSERT_EQ(annas.size(), 3u);
    for (const TrialRecord& t : annas) {
        EXPECT_EQ(t.kind, QStringLiteral("power"));
        EXPECT_EQ(t.testType, TestType::Countermovement);
        EXPECT_EQ(t.athleteName, QStringLiteral("Anna Berg"));
        EXPECT_EQ(t.analysisVersion, kAnalysisVersion);
        EXPECT_FALSE(t.analysisSettings.isEmpty());
        EXPECT_EQ(t.contentHash.size(), 64);
        EXPECT_FALSE(t.filePath.startsWith(QLatin1Char('/'))) << "inside the data folder";
        EXPECT_EQ(t.calibrationGain, 1.25);
        const TrialMetric* height = metric(t, QStringLiteral("height_flight_time_cm"));
        ASSERT_NE(height, nullptr);
        EXPECT_EQ(height->unit, QStringLiteral("cm"));
        const double truth = squad.heights.at(t.filePath.toStdString());
        EXPECT_NEAR(height->value, truth, 1.0) << t.filePath.toStdString();
        const bool heavy = t.filePath.endsWith(QLatin1String("anna3.v42"));
        const bool flagged = std::any_of(t.flags.begin(), t.flags.end(), [](const TrialFlag& f) {
            return f.code == QLatin1String("weight_mismatch") && !f.reason.isEmpty();
        });
        EXPECT_EQ(flagged, heavy) << t.filePath.toStdString();
    }
    EXPECT_LT(annas[0].recordedAt, annas[1].recordedAt);

    auto reps = store.trials(ofType(TestType::Force));
    ASSERT_EQ(reps.size(), 2u);
    if (!reps[0].filePath.endsWith(QLatin1String("ben-reps.t42")))
        std::swap(reps[0], reps[1]);
    EXPECT_EQ(reps[0].kind, QStringLiteral("force"));
    EXPECT_TRUE(std::any_of(reps[0].metrics.begin(), reps[0].metrics.end(),
                            [](const TrialMetric& m) { return m.repetition == 3; }));

    // Importing again adds nothing.
    const ImportSummary second = store.importFolders({squad.path()});
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.alreadyThere, SquadFolder::kRecordings + 1);
    EXPECT_EQ(store.trials({}).size(), static_cast<size_t>(SquadFolder::kRecordings));
}

TEST_P(Store, TrendIsOneAthletesMetricOverTimeWithoutExcludedTrials)
{
    SquadFolder squad;
    store.importFolders({squad.path()});
    const int64_t anna = athleteId(QStringLiteral("anna berg"));
    auto trend = store.trend(anna, QStringLiteral("height_flight_time_cm"));
    ASSERT_EQ(trend.size(), 3u);
    EXPECT_TRUE(std::is_sorted(trend.begin(), trend.end(), [](const auto& a, const auto& b) {
        return a.recordedAt < b.recordedAt;
    }));
    EXPECT_NEAR(trend[1].value, 32.0, 1.0);

    ASSERT_TRUE(store.setTrialExcluded(trend[1].trialId, true, QStringLiteral("slipped")));
    const auto excluded = store.trial(trend[1].trialId);
    ASSERT_TRUE(excluded);
    EXPECT_TRUE(excluded->excluded);
    EXPECT_EQ(excluded->excludeReason, QStringLiteral("slipped"));
    EXPECT_EQ(store.trend(anna, QStringLiteral("height_flight_time_cm")).size(), 2u);
    EXPECT_EQ(store.trials(ofAthlete(anna, false)).size(), 2u);
    ASSERT_TRUE(store.setTrialExcluded(trend[1].trialId, false, QString()));
    EXPECT_EQ(store.trend(anna, QStringLiteral("height_flight_time_cm")).size(), 3u);
    EXPECT_TRUE(store.trend(anna, QStringLiteral("no_such_metric")).empty());
    EXPECT_TRUE(store.metricNames(anna).contains(QStringLiteral("peak_power_w")));
}

// A team's values come from another query than one athlete's trend (on a server, as text):
// the same trials and the very same numbers of each test type, excluded trials left out.
TEST_P(Store, ATeamsValuesAreItsAthletesTrendsExactly)
{
    SquadFolder squad;
    store.importFolders({squad.path()});
    const int64_t anna = athleteId(QStringLiteral("anna berg"));
    ASSERT_TRUE(store.setTeam(anna, QStringLiteral("Sprint")));
    const auto annas = store.trend(anna, QStringLiteral("peak_power_w"));
    ASSERT_EQ(annas.size(), 3u);
    ASSERT_TRUE(store.setTrialExcluded(annas[1].trialId, true, QStringLiteral("slipped")));
    const QStringList names = store.metricNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(names.contains(QStringLiteral("peak_power_w")));
    const QStringList annasNames = store.metricNames(anna);
    EXPECT_TRUE(std::is_sorted(annasNames.begin(), annasNames.end()));
    EXPECT_TRUE(annasNames.contains(QStringLiteral("peak_power_w")));
    for (const QString& name : annasNames)
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    for (const QString& metric : names) {
        for (const std::optional<QString>& team :
             {std::optional<QString>(), std::optional(QStringLiteral("Sprint"))}) {
            for (const TestType type : allTestTypes()) {
                const auto values = store.metricValuesOfAthletes(team, type, metric);
                ASSERT_TRUE(store.error().isEmpty()) << store.error().toStdString();
                std::map<int64_t, std::vector<TrendPoint>> expected;
                for (const AthleteRecord& a : store.athletes())
                    if (!team || a.team == *team)
                        if (auto t = store.trend(a.id, metric, type); !t.empty())
                            expected[a.id] = t;
                size_t k = 0;
                for (const auto& [athlete, trend] : expected)
                    for (const TrendPoint& p : trend) {
                        ASSERT_LT(k, values.size()) << metric.toStdString();
                        const MetricValue& v = values[k++];
                        EXPECT_EQ(v.athleteId, athlete);
                        EXPECT_EQ(v.trialId, p.trialId);
                        EXPECT_EQ(v.recordedAt, p.recordedAt);
                        EXPECT_EQ(std::bit_cast<uint64_t>(v.value),
                                  std::bit_cast<uint64_t>(p.value))
                            << metric.toStdString() << " " << v.value << " " << p.value;
                        EXPECT_EQ(v.unit, p.unit);
                        EXPECT_EQ(v.decimals, p.decimals);
                    }
                EXPECT_EQ(k, values.size()) << metric.toStdString();
            }
        }
    }
}

TEST_P(Store, AthletesAreMatchedByNameAndSexAndAmbiguousTrialsWait)
{
    TempDir folder("tensa42-names");
    SimulatedTest sim = simulatedJump(0.3, 70.0, 21);
    struct Case
    {
        const char* file;
        const char* name;
        Sex sex;
    };
    const Case cases[] = {
        {"a.v42", "Chris Lee", Sex::Male},
        {"b.v42", "  chris   LEE ", Sex::Male}, // the same athlete
        {"c.v42", "Chris Lee", Sex::Female},    // another athlete
    };
    int32_t start = SquadFolder::kFirstDay;
    for (const Case& c : cases)
        saveSimulated(folder.file(c.file), subjectNamed(c.name, c.sex), sim, start++);
    store.importFolders({QString::fromStdString(folder.path().string())});
    const auto chrises = store.athletesNamed(QStringLiteral("CHRIS LEE"));
    ASSERT_EQ(chrises.size(), 2u);
    EXPECT_EQ(chrises[0].trialCount + chrises[1].trialCount, 3);

    // Two male Chris Lees: the next trial waits for the user to choose.
    AthleteRecord twin;
    twin.name = QStringLiteral("Chris Lee");
    twin.sex = QStringLiteral("male");
    twin.team = QStringLiteral("U21");
    const auto twinId = store.createAthlete(twin);
    ASSERT_TRUE(twinId) << store.error().toStdString();
    saveSimulated(folder.file("d.v42"), subjectNamed("Chris Lee", Sex::Male), sim, start++);
    const AddResult added = store.addTrialFile(QString::fromStdString(folder.file("d.v42")));
    EXPECT_EQ(added.outcome, AddOutcome::Added);
    EXPECT_TRUE(added.unassigned);
    const auto waiting = store.unassignedTrials();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].subjectName, QStringLiteral("Chris Lee"));
    ASSERT_TRUE(store.assignTrial(waiting[0].id, *twinId));
    EXPECT_TRUE(store.unassignedTrials().empty());
    EXPECT_EQ(store.trend(*twinId, QStringLiteral("height_flight_time_cm")).size(), 1u);
    EXPECT_EQ(store.athletes(inTeam(QStringLiteral("U21"))).size(), 1u);
    EXPECT_FALSE(store.assignTrial(waiting[0].id, 999999));
}

TEST_P(Store, RenameMergeAndTeamKeepEveryTrial)
{
    SquadFolder squad;
    store.importFolders({squad.path()});
    const int64_t anna = athleteId(QStringLiteral("Anna Berg"));
    const int64_t ben = athleteId(QStringLiteral("Ben Ott"));
    ASSERT_TRUE(store.setTeam(ben, QStringLiteral("Sprint")));
    ASSERT_TRUE(store.renameAthlete(anna, QStringLiteral("  Anna   Berg-Holm ")));
    EXPECT_EQ(store.athlete(anna)->name, QStringLiteral("Anna Berg-Holm"));
    EXPECT_EQ(store.athletes(named(QStringLiteral("berg-h"))).size(), 1u);
    EXPECT_FALSE(store.renameAthlete(anna, QStringLiteral("   ")));
    EXPECT_FALSE(store.renameAthlete(424242, QStringLiteral("Nobody")));

    ASSERT_TRUE(store.mergeAthletes(ben, anna)) << store.error().toStdString();
    EXPECT_FALSE(store.athlete(anna));
    const auto merged = store.athlete(ben);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->trialCount, SquadFolder::kRecordings);
    EXPECT_EQ(merged->team, QStringLiteral("Sprint"));
    EXPECT_EQ(store.trend(ben, QStringLiteral("height_flight_time_cm")).size(), 5u);
    EXPECT_FALSE(store.mergeAthletes(ben, ben));
    EXPECT_FALSE(store.mergeAthletes(ben, anna));
}

TEST_P(Store, HostileNamesAreStoredAndShownAsTyped)
{
    TempDir folder("tensa42-hostile");
    SimulatedTest sim = simulatedJump(0.3, 70.0, 31);
    const std::string hostile = "Robert'); DROP TABLE athletes;--";
    saveSimulated(folder.file("bobby.v42"), subjectNamed(hostile, Sex::Male), sim,
                  SquadFolder::kFirstDay);
    store.importFolders({QString::fromStdString(folder.path().string())});
    const auto all = store.athletes();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name.toStdString(), hostile);
    const int64_t id = all[0].id;
    for (const char* text : {"100%_\\ \"quoted\" ' OR 1=1 --", "Zoë Ångström"}) {
        ASSERT_TRUE(store.renameAthlete(id, QString::fromUtf8(text)));
        EXPECT_EQ(store.athlete(id)->name, QString::fromUtf8(text));
    }
    // Wildcards in a search are plain characters.
    EXPECT_EQ(store.athletes(named(QStringLiteral("%"))).size(), 0u);
    ASSERT_TRUE(store.renameAthlete(id, QString::fromStdString(hostile)));
    EXPECT_EQ(store.athletes(named(QStringLiteral("');"))).size(), 1u);
    EXPECT_EQ(store.athletes(named(QStringLiteral("_"))).size(), 0u);
    EXPECT_EQ(store.trials({}).size(), 1u);
}

TEST_P(Store, RebuildGivesTheSameTrialsAndKeepsDecisions)
{
    SquadFolder squad;
    store.setDataDirectory(squad.path());
    store.importFolders({squad.path()});
    auto before = store.trials({});
    ASSERT_EQ(before.size(), static_cast<size_t>(SquadFolder::kRecordings));
    ASSERT_TRUE(store.setTrialExcluded(before[2].id, true, QStringLiteral("fell")));
    const ImportSummary rebuilt = store.rebuild({squad.path()});
    EXPECT_TRUE(rebuilt.failure.isEmpty()) << rebuilt.failure.toStdString();
    EXPECT_EQ(rebuilt.rebuilt, SquadFolder::kRecordings);
    EXPECT_EQ(rebuilt.added, 0);
    EXPECT_EQ(rebuilt.alreadyThere, 1); // the copy
    EXPECT_EQ(rebuilt.removed, 0);
    const auto after = store.trials({});
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].contentHash, before[i].contentHash);
        EXPECT_EQ(after[i].uid, before[i].uid);
        EXPECT_EQ(after[i].filePath, before[i].filePath);
        EXPECT_EQ(after[i].athleteId, before[i].athleteId);
        EXPECT_EQ(after[i].metrics.size(), before[i].metrics.size());
        EXPECT_EQ(after[i].excluded, i == 2);
    }
    EXPECT_EQ(after[2].excludeReason, QStringLiteral("fell"));
    // The files stay as they were.
    EXPECT_TRUE(std::filesystem::exists(squad.dir.file("week2/anna1-copy.v42")));
}

TEST_P(Store, ReanalyseRecomputesTrialsOfOlderAnalyses)
{
    SquadFolder squad;
    store.setDataDirectory(squad.path());
    store.importFolders({squad.path()});
    const auto before = store.trials({});
    // Nothing is older than this program's analysis.
    EXPECT_EQ(store.reanalyse(kAnalysisVersion).added, 0);
    const ImportSummary newer = store.reanalyse(kAnalysisVersion + 1);
    EXPECT_TRUE(newer.failure.isEmpty()) << newer.failure.toStdString();
    EXPECT_EQ(newer.added, SquadFolder::kRecordings);
    const auto after = store.trials({});
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].analysisVersion, kAnalysisVersion + 1);
        ASSERT_EQ(after[i].metrics.size(), before[i].metrics.size());
        for (size_t k = 0; k < after[i].metrics.size(); ++k)
            EXPECT_EQ(after[i].metrics[k].value, before[i].metrics[k].value);
    }
    // A trial whose file is gone is listed, not lost.
    std::filesystem::remove(squad.dir.file("week1/ben1.v42"));
    const ImportSummary missing = store.reanalyse(kAnalysisVersion + 2);
    ASSERT_EQ(missing.refused.size(), 1u);
    EXPECT_TRUE(missing.refused[0].first.endsWith(QLatin1String("ben1.v42")));
    EXPECT_EQ(store.trials({}).size(), before.size());
}

TEST_P(Store, ReopeningKeepsTheSchemaAndRemoveLeavesTheFile)
{
    SquadFolder squad;
    store.importFolders({squad.path()});
    EXPECT_EQ(store.schemaVersion(), kStoreSchemaVersion);
    store.close();
    ASSERT_TRUE(store.open(db.location())) << store.error().toStdString();
    const auto all = store.trials({});
    ASSERT_EQ(all.size(), static_cast<size_t>(SquadFolder::kRecordings));
    ASSERT_TRUE(store.removeTrial(all[0].id));
    EXPECT_EQ(store.trials({}).size(), all.size() - 1);
    EXPECT_TRUE(QFile::exists(store.absoluteFilePath(all[0])));
    EXPECT_FALSE(store.removeTrial(all[0].id));
}

// --- databases that are refused

TEST(StoreRefuses, DamagedAndForeignSqliteFilesWithAClearMessage)
{
    TempDir dir("tensa42-refused");
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string damaged(8192, '\0');
    damaged.replace(0, 16, std::string("SQLite format 3\0", 16));
    for (size_t i = 16; i < damaged.size(); ++i)
        damaged[i] = static_cast<char>(i * 7 + 3);
    const Case cases[] = {{"text.db", "these are my notes, not a database\n"},
                          {"damaged.db", damaged}};
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        {
            std::ofstream(path, std::ios::binary) << c.bytes;
        }
        DatabaseLocation location;
        QString error;
        ASSERT_TRUE(parseDatabaseLocation(QString::fromStdString(path), location, error));
        AthleteStore store;
        EXPECT_FALSE(store.open(location)) << c.name;
        EXPECT_TRUE(store.error().contains(QString::fromStdString(path)))
            << store.error().toStdString();
        EXPECT_FALSE(store.isOpen());
        EXPECT_EQ(readFileBytes(path), c.bytes) << c.name << " was changed";
    }
}

TEST(StoreRefuses, ANewerSchemaAndLeavesItUntouched)
{
    ScratchDatabase db(Backend::Sqlite);
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(db.location()));
    }
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        raw.setDatabaseName(db.url());
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec("UPDATE store_meta SET value = '99' WHERE key = 'schema_version'"));
        ASSERT_TRUE(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("raw");
    const std::string bytes = readFileBytes(db.url().toStdString());
    AthleteStore store;
    EXPECT_FALSE(store.open(db.location()));
    EXPECT_TRUE(store.error().contains(QLatin1String("newer version")))
        << store.error().toStdString();
    EXPECT_TRUE(store.error().contains(QLatin1String("99")));
    EXPECT_EQ(readFileBytes(db.url().toStdString()), bytes);
}

TEST(StoreRefuses, AServerThatIsNotThereOrRefusesTheLogin)
{
    TempDir nowhere("tensa42-nopg");
    const QString urls[] = {
        QStringLiteral("postgresql://tensa42@/postgres?host=%1&connect_timeout=2")
            .arg(QString::fromStdString(nowhere.path().string())),
        postgresAdminUrl().replace(QStringLiteral("tensa42@"), QStringLiteral("intruder@")),
    };
    for (const QString& url : urls) {
        DatabaseLocation location;
        QString error;
        ASSERT_TRUE(parseDatabaseLocation(url, location, error)) << error.toStdString();
        AthleteStore store;
        EXPECT_FALSE(store.open(location));
        EXPECT_TRUE(store.error().startsWith(QStringLiteral("database ") + url))
            << store.error().toStdString();
        EXPECT_TRUE(store.error().contains(QLatin1String("cannot connect")));
    }
}

TEST(DatabaseLocationText, UrlsAndFiles)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* database;
    };
    const Case cases[] = {
        {"postgresql://coach@lab-server:5433/squad", true, "lab-server", 5433, "coach", "squad"},
        {"postgres://coach@lab-server/squad", true, "lab-server", 0, "coach", "squad"},
        {"postgresql://me@/squad?host=/run/postgresql", true, "/run/postgresql", 0, "me", "squad"},
        {"postgresql://me@%2Frun%2Fpg/squad", true, "/run/pg", 0, "me", "squad"},
        {"postgresql://[::1]:5432/squad?user=me", true, "::1", 5432, "me", "squad"},
        {"postgresql://me:secret@host/squad", false, "", 0, "", ""},
        {"postgresql://me@host/squad?password=secret", false, "", 0, "", ""},
        {"postgresql://me@host/squad?options=-c%20x", false, "", 0, "", ""},
        {"postgresql://me@host:99999/squad", false, "", 0, "", ""},
        {"postgresql://me@host", false, "", 0, "", ""},
        {"postgresql://me@host/sq%20uad", false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        DatabaseLocation location;
        QString error;
        const bool ok = parseDatabaseLocation(QString::fromUtf8(c.text), location, error);
        EXPECT_EQ(ok, c.ok) << c.text << ": " << error.toStdString();
        if (!ok) {
            EXPECT_FALSE(error.contains(QLatin1String("secret"))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(location.backend, DatabaseLocation::Backend::Postgres);
        EXPECT_EQ(location.host.toStdString(), c.host) << c.text;
        EXPECT_EQ(location.port, c.port) << c.text;
        EXPECT_EQ(location.user.toStdString(), c.user) << c.text;
        EXPECT_EQ(location.database.toStdString(), c.database) << c.text;
    }
    DatabaseLocation file;
    QString error;
    ASSERT_TRUE(parseDatabaseLocation(QStringLiteral("rel/../team.db"), file, error));
    EXPECT_EQ(file.backend, DatabaseLocation::Backend::Sqlite);
    EXPECT_TRUE(file.sqlitePath.endsWith(QLatin1String("/team.db")));
    EXPECT_TRUE(file.sqlitePath.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(defaultDatabaseLocation(QStringLiteral("/home/lab")).sqlitePath ==
                QStringLiteral("/home/lab/tensa42.db"));
}

} // namespace

namespace {

// Texts that vary with the data (lists of values) are prepared again and again: the connection
// keeps only the latest few, and a statement still being read is never handed out twice.
TEST_P(Store, PreparedStatementsAreBoundedAndNeverSharedWhileRead)
{
    StoreConnection& c = store.connection();
    for (int n = 1; n <= 3 * StoreConnection::kPreparedKept; ++n) {
        QString sql = QStringLiteral("SELECT count(*) FROM athletes WHERE id IN (0");
        QVariantList values;
        for (int k = 0; k < n % 97 + 1; ++k) {
            sql += QStringLiteral(", ?");
            values << n * 1000 + k;
        }
        ASSERT_TRUE(c.run(sql + QLatin1Char(')'), values)) << c.reason().toStdString();
        EXPECT_LE(c.preparedCount(), StoreConnection::kPreparedKept);
    }
    const QString same = QStringLiteral("SELECT id FROM athletes ORDER BY id");
    AthleteRecord a;
    for (const char* name : {"Ada", "Bea"}) {
        a.name = QString::fromLatin1(name);
        ASSERT_TRUE(store.createAthlete(a));
    }
    Query outer = c.run(same);
    ASSERT_TRUE(outer && outer->next());
    {
        // The same text again inside the loop over its rows: a statement of its own.
        Query inner = c.run(same);
        ASSERT_TRUE(inner && inner->next());
        EXPECT_NE(&*inner, &*outer);
    }
    // Qt's PostgreSQL driver reads one result at a time on a connection; SQLite reads on.
    if (GetParam() == Backend::Sqlite) {
        EXPECT_TRUE(outer->next()) << "the outer rows go on";
    }
}

} // namespace
