// The user's decisions through the service, on both backends: kept apart from the cache, so that
// rebuilds keep every exclusion, note, assignment, merge, rename, team and test type, trial ids
// never move or come back, and the sidecar files bring a trial's type and athlete back even into
// a new database.

#include "store/recording_sidecar.h"
#include "store/store_schema.h"
#include "store/store_text.h"
#include "store_fixtures.h"

#include <QFile>

#include <algorithm>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

std::map<QString, TrialRecord> byHash(const std::vector<TrialRecord>& trials)
{
    std::map<QString, TrialRecord> out;
    for (const TrialRecord& t : trials)
        out.emplace(t.contentHash, t);
    return out;
}

const TrialRecord* withFile(const std::vector<TrialRecord>& trials, const char* ending)
{
    for (const TrialRecord& t : trials)
        if (t.filePath.endsWith(QLatin1String(ending)))
            return &t;
    return nullptr;
}

std::set<QString> athleteNames(StoreService& s)
{
    std::set<QString> names;
    for (const AthleteRecord& a : s.athletes())
        names.insert(a.name);
    return names;
}

class Decisions : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        home = homeFor(db.url(), work.file("home"), squad.path().toStdString());
        service = std::make_unique<StoreService>(home);
        ASSERT_TRUE(service->open(StoreService::Access::Create)) << service->error().toStdString();
    }

    int64_t athleteId(const char* name)
    {
        const Lookup found = service->findAthlete(QString::fromUtf8(name));
        EXPECT_NE(found.id, 0) << name << ": " << found.message.toStdString();
        return found.id;
    }

    std::vector<TrialRecord> all() { return service->trials({}); }

    ScratchDatabase db{GetParam()};
    SquadFolder squad;
    TempDir work{"tensa42-decisions"};
    ProgramHome home;
    std::unique_ptr<StoreService> service;
};

INSTANTIATE_TEST_SUITE_P(Backends, Decisions, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

TEST_P(Decisions, ARebuildKeepsIdsAndEveryDecisionAndMakesNoGhosts)
{
    // A typo of Anna's name, merged into her below.
    SimulatedTest sim = simulatedJump(0.31, 62.0, 41);
    saveSimulated(squad.dir.file("week2/annb.v42"), subjectNamed("Anna Berk", Sex::Female), sim,
                  SquadFolder::kFirstDay + 86400 * 20);
    const ImportSummary imported = service->importFolders({squad.path()});
    ASSERT_TRUE(imported.failure.isEmpty()) << imported.failure.toStdString();
    ASSERT_EQ(imported.added, SquadFolder::kRecordings + 1);
    const auto before = all();

    const int64_t anna = athleteId("Anna Berg"), ben = athleteId("Ben Ott");
    AthleteRecord cara;
    cara.name = QStringLiteral("Cara Lind");
    cara.sex = QStringLiteral("female");
    const auto caraId = service->createAthlete(cara);
    ASSERT_TRUE(caraId);
    ASSERT_TRUE(service->mergeAthletes(anna, athleteId("Anna Berk")));
    ASSERT_TRUE(service->renameAthlete(anna, QStringLiteral("Anna Holm")));
    ASSERT_TRUE(service->setTeam(ben, QStringLiteral("U21")));
    const TrialRecord* press = withFile(before, "ben-press.t42");
    const TrialRecord* jump = withFile(before, "anna2.v42");
    const TrialRecord* noted = withFile(before, "anna1.v42");
    const TrialRecord* goes = withFile(before, "ben2.v42");
    ASSERT_TRUE(press && jump && noted && goes);
    ASSERT_TRUE(service->assignTrial(press->id, *caraId));
    ASSERT_TRUE(service->excludeTrial(jump->id, QStringLiteral("slipped")));
    ASSERT_TRUE(service->excludeTrial(goes->id, QStringLiteral("shoes untied")));
    ASSERT_TRUE(service->setTrialNotes(noted->id, QStringLiteral("first of the season")));
    ASSERT_TRUE(service->setTrialTestType(jump->id, TestType::Squat));

    // One file leaves the folder; the rebuild removes its trial and keeps every other one.
    const std::string kept = readFileBytes(squad.dir.file("week2/ben2.v42"));
    fs::remove(squad.dir.file("week2/ben2.v42"));
    const ImportSummary rebuilt = service->rebuild({squad.path()}, RebuildScope::Folders);
    ASSERT_TRUE(rebuilt.failure.isEmpty()) << rebuilt.failure.toStdString();
    EXPECT_EQ(rebuilt.rebuilt, SquadFolder::kRecordings);
    EXPECT_EQ(rebuilt.added, 0);
    EXPECT_EQ(rebuilt.removed, 1);

    auto check = [&](const std::vector<TrialRecord>& after, bool withGoneTrial) {
        const auto now = byHash(after);
        EXPECT_EQ(now.size(), before.size() - (withGoneTrial ? 0 : 1));
        for (const TrialRecord& t : before) {
            const auto it = now.find(t.contentHash);
            if (t.contentHash == goes->contentHash) {
                EXPECT_EQ(it != now.end(), withGoneTrial);
                continue;
            }
            ASSERT_NE(it, now.end()) << t.filePath.toStdString();
            EXPECT_EQ(it->second.id, t.id) << "the id moved: " << t.filePath.toStdString();
            EXPECT_EQ(it->second.uid, t.uid);
        }
        EXPECT_EQ(now.at(press->contentHash).athleteId, *caraId);
        EXPECT_TRUE(now.at(jump->contentHash).excluded);
        EXPECT_EQ(now.at(jump->contentHash).excludeReason, QStringLiteral("slipped"));
        EXPECT_EQ(now.at(jump->contentHash).testType, TestType::Squat);
        EXPECT_TRUE(now.at(jump->contentHash).testTypeChosen);
        EXPECT_EQ(now.at(noted->contentHash).notes, QStringLiteral("first of the season"));
        // No ghost of the merged or the renamed name; both still find Anna.
        EXPECT_EQ(athleteNames(*service),
                  (std::set<QString>{QStringLiteral("Anna Holm"), QStringLiteral("Ben Ott"),
                                     QStringLiteral("Cara Lind")}));
        EXPECT_EQ(service->findAthlete(QStringLiteral("anna berk")).id, anna);
        EXPECT_EQ(service->findAthlete(QStringLiteral("Anna Berg")).id, anna);
        EXPECT_EQ(service->athlete(ben)->team, QStringLiteral("U21"));
    };
    check(all(), false);

    // The file comes back: a new number, never one used before, with its decision.
    writeFileBytes(squad.dir.file("week2/ben2.v42"), kept);
    const ImportSummary back = service->rebuild({squad.path()}, RebuildScope::Everything);
    ASSERT_TRUE(back.failure.isEmpty()) << back.failure.toStdString();
    EXPECT_EQ(back.added, 1);
    const auto after = all();
    check(after, true);
    const TrialRecord* returned = withFile(after, "ben2.v42");
    ASSERT_TRUE(returned);
    int64_t highest = 0;
    for (const TrialRecord& t : before)
        highest = std::max(highest, t.id);
    EXPECT_GT(returned->id, highest);
    EXPECT_TRUE(returned->excluded);
    EXPECT_EQ(returned->excludeReason, QStringLiteral("shoes untied"));
    EXPECT_EQ(returned->athleteId, ben);

    // A reanalysis keeps the chosen type too.
    AnalysisSettings other = home.settings;
    other.analysis.takeoffThreshold = 25.0;
    service->setSettings(other);
    const ImportSummary again = service->reanalyse();
    EXPECT_TRUE(again.failure.isEmpty()) << again.failure.toStdString();
    EXPECT_GT(again.added, 0);
    EXPECT_EQ(service->trial(jump->id)->testType, TestType::Squat);
}

TEST_P(Decisions, ATestTypeIsAnalysedFromTheFileAndFitsTheRecording)
{
    service->importFolders({squad.path()});
    const auto before = all();
    const TrialRecord* jump = withFile(before, "ben1.v42");
    const TrialRecord* press = withFile(before, "ben-press.t42");
    ASSERT_TRUE(jump && press);
    ASSERT_EQ(jump->testType, TestType::Countermovement);
    ASSERT_TRUE(service->setTrialTestType(jump->id, TestType::Squat));
    const auto squat = service->trial(jump->id);
    EXPECT_EQ(squat->testType, TestType::Squat);
    EXPECT_NE(squat->analysisSettings, jump->analysisSettings);
    EXPECT_EQ(
        service->trend(*jump->athleteId, QStringLiteral("height_flight_time_cm"), TestType::Squat)
            .size(),
        1u);
    // The file says so too, for a database made again from the folders.
    const auto sidecar = readRecordingSidecar(
        QString::fromStdString(squad.dir.file("week1/ben1.v42")), jump->contentHash);
    ASSERT_TRUE(sidecar);
    EXPECT_EQ(sidecar->testType, TestType::Squat);
    EXPECT_FALSE(sidecar->athleteUid.isEmpty());

    struct Case
    {
        int64_t trial;
        TestType type;
        std::optional<double> box;
        StoreFailure failure;
    };
    const Case refused[] = {
        {jump->id, TestType::Drop, {}, StoreFailure::Invalid},             // a jump is no drop jump
        {press->id, TestType::Countermovement, {}, StoreFailure::Invalid}, // nor a press a jump
        {press->id, TestType::Hops, 0.3, StoreFailure::Invalid},           // a box only for drops
        {424242, TestType::Force, {}, StoreFailure::NotFound},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(service->setTrialTestType(c.trial, c.type, c.box));
        EXPECT_EQ(service->failure(), c.failure) << service->error().toStdString();
    }
    ASSERT_TRUE(service->setTrialTestType(press->id, TestType::Drop, 0.4));
    EXPECT_EQ(service->trial(press->id)->boxHeightM, 0.4);
    // Without its file, a type cannot be analysed: the trial stays as it was.
    fs::remove(squad.dir.file("week1/ben-press.t42"));
    EXPECT_FALSE(service->setTrialTestType(press->id, TestType::Isometric));
    EXPECT_EQ(service->failure(), StoreFailure::NotFound);
    EXPECT_EQ(service->trial(press->id)->testType, TestType::Drop);
}

TEST_P(Decisions, RecordingFactsComeBackFromTheSidecarsIntoANewDatabase)
{
    // A home of its own, with its DATA folder.
    const ProgramHome lab = homeFor(db.url(), work.file("lab"));
    StoreService saving(lab);
    ASSERT_TRUE(saving.open(StoreService::Access::Create)) << saving.error().toStdString();
    StoreService* const service = &saving;
    const std::string data = lab.dataDirectory.toStdString();
    fs::create_directories(data);
    const QString name = QString::fromUtf8("Łucja Zoë"); // Ł has no Windows-1252 form
    AthleteRecord lucja;
    lucja.name = name;
    const auto lucjaId = service->createAthlete(lucja);
    ASSERT_TRUE(lucjaId);
    const QString uid = service->athlete(*lucjaId)->uid;

    SimulatedTest sim = simulatedJump(0.3, 60.0, 51);
    saveSimulated(data + "/squat.v42", subjectNamed("?ucja Zo\xEB", Sex::Female), sim,
                  SquadFolder::kFirstDay);
    SimulatedTest press = simulatedPress(52, false);
    saveSimulated(data + "/drop.t42", subjectNamed("Someone Else", Sex::Male), press,
                  SquadFolder::kFirstDay + 60);
    RecordingFacts squatFacts;
    squatFacts.testType = TestType::Squat;
    squatFacts.athleteId = lucjaId;
    const SavedRecording squat =
        service->addRecording(QString::fromStdString(data + "/squat.v42"), squatFacts);
    ASSERT_EQ(squat.state, SavedRecording::State::Added) << squat.message.toStdString();
    RecordingFacts dropFacts;
    dropFacts.testType = TestType::Drop;
    dropFacts.boxHeightM = 0.4;
    dropFacts.athleteId = lucjaId;
    const SavedRecording drop =
        service->addRecording(QString::fromStdString(data + "/drop.t42"), dropFacts);
    ASSERT_EQ(drop.state, SavedRecording::State::Added) << drop.message.toStdString();
    EXPECT_EQ(service->trial(drop.trialId)->athleteId, lucjaId);
    EXPECT_EQ(service->trial(drop.trialId)->testType, TestType::Drop);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(data + "/drop.t42.json")));

    // A new database, made from the folder alone.
    ScratchDatabase fresh(GetParam());
    ProgramHome again = homeFor(fresh.url(), work.file("lab"));
    StoreService rebuilt(again);
    ASSERT_TRUE(rebuilt.open(StoreService::Access::Create)) << rebuilt.error().toStdString();
    const ImportSummary s = rebuilt.rebuild({again.dataDirectory}, RebuildScope::Folders);
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    EXPECT_EQ(s.added, 2);
    const auto athletes = rebuilt.athletes();
    ASSERT_EQ(athletes.size(), 1u) << "the drop jump's file names someone else";
    EXPECT_EQ(athletes[0].name, name);
    EXPECT_EQ(athletes[0].uid, uid);
    const auto trials = rebuilt.trials({});
    ASSERT_EQ(trials.size(), 2u);
    for (const TrialRecord& t : trials) {
        EXPECT_EQ(t.athleteId, athletes[0].id);
        if (t.filePath == QLatin1String("drop.t42")) {
            EXPECT_EQ(t.testType, TestType::Drop);
        } else {
            EXPECT_EQ(t.testType, TestType::Squat);
        }
    }
}

TEST_P(Decisions, IdsOfDeletedTrialsAreNeverUsedAgain)
{
    service->importFolders({squad.path()});
    const auto before = all();
    int64_t highest = 0;
    std::string last;
    for (const TrialRecord& t : before)
        if (t.id > highest) {
            highest = t.id;
            last = t.filePath.toStdString();
        }
    fs::remove(squad.dir.file(last));
    const ImportSummary rebuilt = service->rebuild({squad.path()}, RebuildScope::Folders);
    ASSERT_EQ(rebuilt.removed, 1) << rebuilt.failure.toStdString();
    // A new recording now: not the removed trial's number.
    SimulatedTest sim = simulatedJump(0.33, 70.0, 61);
    saveSimulated(squad.dir.file("week2/new.v42"), subjectNamed("Ben Ott", Sex::Male), sim,
                  SquadFolder::kFirstDay + 86400 * 30);
    const SavedRecording added =
        service->addRecording(QString::fromStdString(squad.dir.file("week2/new.v42")));
    ASSERT_EQ(added.state, SavedRecording::State::Added) << added.message.toStdString();
    EXPECT_GT(added.trialId, highest);
    // And the uid names a trial wherever an id does.
    const Lookup byUid = service->findTrial(service->trial(added.trialId)->uid);
    EXPECT_EQ(byUid.id, added.trialId);
    EXPECT_EQ(service->findTrial(QString::number(highest)).failure, StoreFailure::NotFound);
}

TEST_P(Decisions, AHostileFileIsRefusedAloneAndNamesAreCleaned)
{
    TempDir folder("tensa42-hostile");
    SimulatedTest sim = simulatedJump(0.3, 70.0, 71);
    struct Case
    {
        const char* file;
        std::string name;
    };
    const Case cases[] = {
        {"a-good.v42", "Mia Roth"},
        {"b-nul.v42", std::string("Mia\0Roth", 8)},
        {"c-newline.v42", "Mia\nRoth"},
        {"d-escape.v42", "\x1b[31mRed\x1b[0m"},
        {"e-long.v42", std::string(70000, 'x')},
        {"f-good.v42", "Tom Ek"},
        {"g-vetoed.v42", "Vetoed Name"},
    };
    int32_t start = SquadFolder::kFirstDay;
    for (const Case& c : cases)
        saveSimulated(folder.file(c.file), subjectNamed(c.name, Sex::Male), sim, start++);
    // A value the database itself refuses fails that file's statement alone.
    {
        RawConnection raw(db.url());
        raw.exec(GetParam() == Backend::Postgres
                     ? QStringLiteral("ALTER TABLE trials ADD CONSTRAINT vetoed CHECK "
                                      "(subject_name <> 'Vetoed Name')")
                     : QStringLiteral("CREATE TRIGGER vetoed BEFORE INSERT ON trials WHEN "
                                      "NEW.subject_name = 'Vetoed Name' BEGIN SELECT "
                                      "RAISE(ABORT, 'vetoed'); END"));
    }
    const ImportSummary s =
        service->importFolders({QString::fromStdString(folder.path().string())});
    EXPECT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    EXPECT_EQ(s.added, 5);
    ASSERT_EQ(s.refused.size(), 2u);
    EXPECT_TRUE(s.refused[0].first.endsWith(QLatin1String("e-long.v42")));
    EXPECT_TRUE(s.refused[0].second.contains(QLatin1String("at most 66")))
        << s.refused[0].second.toStdString();
    EXPECT_TRUE(s.refused[1].first.endsWith(QLatin1String("g-vetoed.v42")));
    EXPECT_EQ(athleteNames(*service),
              (std::set<QString>{QStringLiteral("Mia Roth"), QStringLiteral("[31mRed [0m"),
                                 QStringLiteral("Tom Ek")}));
    EXPECT_EQ(service->athlete(service->findAthlete(QStringLiteral("Mia Roth")).id)->trialCount, 3)
        << "a NUL and a newline between her names are spaces: the same athlete";
}

TEST_P(Decisions, ANameHasOneLimitEverywhere)
{
    const QString longest(kMaxNameLength, QLatin1Char('x'));
    const QString tooLong(10240, QLatin1Char('x'));
    AthleteRecord a;
    a.name = tooLong;
    EXPECT_FALSE(service->createAthlete(a));
    EXPECT_EQ(service->failure(), StoreFailure::Invalid);
    EXPECT_NE(service->error().indexOf(QStringLiteral("at most 66 characters")), -1)
        << service->error().toStdString();
    a.name = longest;
    const auto id = service->createAthlete(a);
    ASSERT_TRUE(id) << service->error().toStdString();
    EXPECT_FALSE(service->renameAthlete(*id, longest + QLatin1Char('y')));
    EXPECT_EQ(service->failure(), StoreFailure::Invalid);

    // A sidecar that names a longer one is not taken; its recording is, by the file's name.
    TempDir folder("tensa42-long");
    SimulatedTest sim = simulatedJump(0.3, 70.0, 75);
    saveSimulated(folder.file("a.v42"), subjectNamed("Ida Falk", Sex::Female), sim,
                  SquadFolder::kFirstDay);
    const QString hash =
        contentHashOf(QByteArray::fromStdString(readFileBytes(folder.file("a.v42"))));
    writeFileBytes(folder.file("a.v42.json"),
                   "{\"format\": \"tensa42 recording facts\", \"version\": 1, "
                   "\"content_sha256\": \"" +
                       hash.toStdString() +
                       "\", \"athlete\": {\"uid\": \"3f0e8c2a-0000-4000-8000-000000000002\", "
                       "\"name\": \"" +
                       std::string(200, 'x') + "\"}}");
    const ImportSummary s =
        service->importFolders({QString::fromStdString(folder.path().string())});
    EXPECT_EQ(s.added, 1);
    ASSERT_EQ(s.refused.size(), 1u);
    EXPECT_TRUE(s.refused[0].first.endsWith(QLatin1String("a.v42.json")));
    EXPECT_NE(s.refused[0].second.indexOf(QStringLiteral("at most 66")), -1)
        << s.refused[0].second.toStdString();
    EXPECT_NE(service->findAthlete(QStringLiteral("Ida Falk")).id, 0);
}

TEST_P(Decisions, SharedSettingsAndTheFoldingSearch)
{
    EXPECT_FALSE(service->sharedSetting(QStringLiteral("protocols")));
    ASSERT_TRUE(service->setSharedSetting(QStringLiteral("protocols"), QStringLiteral("[1]")));
    ASSERT_TRUE(service->setSharedSetting(QStringLiteral("protocols"), QStringLiteral("[1,2]")));
    EXPECT_EQ(service->sharedSetting(QStringLiteral("protocols")), QStringLiteral("[1,2]"));

    AthleteRecord zoe;
    zoe.name = QString::fromUtf8("Zoë O'Brien");
    ASSERT_TRUE(service->createAthlete(zoe));
    for (const char* typed : {"zoe", "obrien", "ZOË", "o'brien"}) {
        AthleteFilter filter;
        filter.nameContains = QString::fromUtf8(typed);
        const auto found = service->athletes(filter);
        ASSERT_EQ(found.size(), 1u) << typed;
        EXPECT_EQ(found[0].name, zoe.name);
    }
}

// A database of the first version, as its program wrote it.
const char* const kVersion1Schema[] = {
    "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "INSERT INTO store_meta (key, value) VALUES ('schema_version', '1')",
    "CREATE TABLE athletes (id {id}, uid TEXT NOT NULL UNIQUE, name TEXT NOT NULL, name_key TEXT "
    "NOT NULL, sex TEXT NOT NULL DEFAULT '', birth_year INTEGER, height_cm DOUBLE PRECISION, team "
    "TEXT NOT NULL DEFAULT '', external_id TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT "
    "'')",
    "CREATE INDEX athletes_by_name ON athletes (name_key)",
    "CREATE INDEX athletes_by_team ON athletes (team, name_key)",
    "CREATE TABLE trials (id {id}, uid TEXT NOT NULL UNIQUE, athlete_id BIGINT REFERENCES "
    "athletes (id), subject_name TEXT NOT NULL, subject_sex TEXT NOT NULL, kind TEXT NOT NULL, "
    "test_type TEXT NOT NULL, recorded_at BIGINT NOT NULL, file_path TEXT NOT NULL, content_hash "
    "TEXT NOT NULL UNIQUE, sample_count INTEGER NOT NULL, body_mass DOUBLE PRECISION NOT NULL, "
    "calibration_gain DOUBLE PRECISION NOT NULL, calibration_offset DOUBLE PRECISION NOT NULL, "
    "excluded INTEGER NOT NULL DEFAULT 0, exclude_reason TEXT NOT NULL DEFAULT '', notes TEXT NOT "
    "NULL DEFAULT '', analysis_version INTEGER NOT NULL, analysis_settings TEXT NOT NULL, station "
    "TEXT NOT NULL, indexed_at BIGINT NOT NULL)",
    "CREATE INDEX trials_by_athlete ON trials (athlete_id, recorded_at)",
    "CREATE INDEX trials_by_time ON trials (recorded_at)",
    "CREATE TABLE metrics (trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE, "
    "athlete_id BIGINT, recorded_at BIGINT NOT NULL, repetition INTEGER NOT NULL, name TEXT NOT "
    "NULL, value DOUBLE PRECISION NOT NULL, unit TEXT NOT NULL, decimals INTEGER NOT NULL, "
    "ordinal INTEGER NOT NULL, PRIMARY KEY (trial_id, repetition, name))",
    "CREATE INDEX metrics_trend ON metrics (athlete_id, name, repetition, recorded_at)",
    "CREATE TABLE flags (trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE, code "
    "TEXT NOT NULL, reason TEXT NOT NULL)",
    "CREATE INDEX flags_by_trial ON flags (trial_id)",
    "INSERT INTO athletes (id, uid, name, name_key, sex, team) VALUES (7, 'u-mia', 'Mia Roth', "
    "'mia roth', 'female', 'U21'), (9, 'u-tom', 'Tom\nEk', 'tom ek', 'male', '')",
    "INSERT INTO trials (id, uid, athlete_id, subject_name, subject_sex, kind, test_type, "
    "recorded_at, file_path, content_hash, sample_count, body_mass, calibration_gain, "
    "calibration_offset, excluded, exclude_reason, notes, analysis_version, analysis_settings, "
    "station, indexed_at) VALUES "
    "(3, 't-3', 7, 'Mia Roth', 'female', 'power', 'cmj', 1788264000, 'a.v42', 'h3', 5000, 60, "
    "1.25, 103, 1, 'fell', '', 1, '', 'old-laptop', 1), "
    "(5, 't-5', 7, 'Mia Roth', 'female', 'power', 'cmj', 1788350400, 'b.v42', 'h5', 5000, 60, "
    "1.25, 103, 0, '', 'good one', 1, '', 'old-laptop', 1), "
    "(8, 't-8', 9, 'Tom Ek', 'male', 'power', 'cmj', 1788436800, 'c.v42', 'h8', 5000, 80, 1.25, "
    "103, 0, '', '', 1, '', 'old-laptop', 1)",
    "INSERT INTO metrics (trial_id, athlete_id, recorded_at, repetition, name, value, unit, "
    "decimals, ordinal) VALUES (3, 7, 1788264000, 0, 'height_flight_time_cm', 30.5, 'cm', 1, 0), "
    "(5, 7, 1788350400, 0, 'height_flight_time_cm', 31.5, 'cm', 1, 0), (8, 9, 1788436800, 0, "
    "'height_flight_time_cm', 40.5, 'cm', 1, 0)",
};

TEST_P(Decisions, AVersion1DatabaseIsUpdatedKeepingIdsAndDecisions)
{
    // A database of its own: the fixture's service made a current one already.
    ScratchDatabase old(GetParam());
    {
        RawConnection raw(old.url());
        for (const char* statement : kVersion1Schema) {
            QString sql = QString::fromLatin1(statement);
            sql.replace(QStringLiteral("{id}"),
                        GetParam() == Backend::Postgres
                            ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                            : QStringLiteral("INTEGER PRIMARY KEY"));
            raw.exec(sql);
        }
        if (GetParam() == Backend::Postgres)
            raw.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('trials', 'id'), 8)"));
    }
    ProgramHome oldHome = homeFor(old.url(), work.file("old-home"), squad.path().toStdString());
    // Reading never writes, so it says how to update instead.
    {
        StoreService reader(oldHome);
        EXPECT_FALSE(reader.open(StoreService::Access::Read));
        EXPECT_EQ(reader.failure(), StoreFailure::Database);
        EXPECT_TRUE(reader.error().contains(QLatin1String("db upgrade")))
            << reader.error().toStdString();
    }
    StoreService s(oldHome);
    ASSERT_TRUE(s.open(StoreService::Access::Write)) << s.error().toStdString();
    EXPECT_EQ(s.schemaVersion(), kStoreSchemaVersion);
    const auto trials = s.trials({});
    ASSERT_EQ(trials.size(), 3u);
    EXPECT_EQ(trials[0].id, 3);
    EXPECT_TRUE(trials[0].excluded);
    EXPECT_EQ(trials[0].excludeReason, QStringLiteral("fell"));
    EXPECT_EQ(trials[1].notes, QStringLiteral("good one"));
    EXPECT_EQ(trials[2].athleteId, 9);
    EXPECT_EQ(s.athlete(9)->name, QStringLiteral("Tom Ek")) << "names are cleaned";
    EXPECT_EQ(s.trend(7, QStringLiteral("height_flight_time_cm")).size(), 1u) << "3 is excluded";
    // The numbers go on after the highest there was; none comes back.
    SimulatedTest sim = simulatedJump(0.3, 60.0, 81);
    saveSimulated(squad.dir.file("week2/late.v42"), subjectNamed("Mia Roth", Sex::Female), sim,
                  SquadFolder::kFirstDay + 86400 * 40);
    const SavedRecording late =
        s.addRecording(QString::fromStdString(squad.dir.file("week2/late.v42")));
    ASSERT_EQ(late.state, SavedRecording::State::Added) << late.message.toStdString();
    EXPECT_GT(late.trialId, 8);
    EXPECT_EQ(s.trial(late.trialId)->athleteId, 7);
}

// Athletes stored while the search key had older rules get this program's keys with the update,
// so that the database's search finds whom the program's own search finds.
TEST_P(Decisions, AnUpdateGivesStoredAthletesTheSearchKeysOfThisProgram)
{
    ScratchDatabase old(GetParam());
    {
        StoreConnection c;
        ASSERT_TRUE(c.open(old.location(), StoreConnection::Mode::Create));
        int version = 0;
        QString error;
        ASSERT_TRUE(migrateSchema(c, version, error, 7)) << error.toStdString();
        // The keys of version 7's rules, which kept ħ and ŧ.
        ASSERT_TRUE(c.run(QString::fromUtf8(
            "INSERT INTO athletes (uid, name, name_key, search_key) VALUES ('u-1', 'Ħana Ŧomić', "
            "'ħana ŧomić', 'ħana ŧomic'), ('u-2', 'Zoë O''Brien', 'zoë o''brien', 'zoe obrien')")));
    }
    StoreService s(homeFor(old.url(), work.file("old-home"), squad.path().toStdString()));
    ASSERT_TRUE(s.open(StoreService::Access::Write)) << s.error().toStdString();
    EXPECT_EQ(s.schemaVersion(), kStoreSchemaVersion);
    struct Case
    {
        const char* typed;
        const char* found; // nullptr: nobody
    };
    const Case cases[] = {
        {"hana tomic", "Ħana Ŧomić"}, {"tomic", "Ħana Ŧomić"}, {"ĦANA", "Ħana Ŧomić"},
        {"zoe", "Zoë O'Brien"},       {"tomas", nullptr},
    };
    for (const Case& c : cases) {
        AthleteFilter filter;
        filter.nameContains = QString::fromUtf8(c.typed);
        const auto found = s.athletes(filter);
        ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.typed;
        if (c.found) {
            EXPECT_EQ(found[0].name.toStdString(), c.found) << c.typed;
            EXPECT_TRUE(searchMatches(found[0].name, filter.nameContains)) << c.typed;
        }
    }
}

} // namespace
