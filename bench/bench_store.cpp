// The athlete database through its service, as the program and the command line use it:
// importing 10,000 recordings (4-second jumps and 10-second force tests) into SQLite and into a
// local PostgreSQL server and rebuilding them (one transaction, every trial found again), and the
// queries of the history views and of a team's status on 1,000 athletes with 100 trials each.
// The PostgreSQL server is a throwaway one started here with scripts/pg-test-server.sh;
// TENSA42_BENCH_NO_POSTGRES=1 leaves it out.

#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"
#include "core/version.h"
#include "store/program_home.h"
#include "store/store_service.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kImportFiles = 10000;
constexpr int kAthletes = 1000;
constexpr int kTrialsPerAthlete = 100;

fs::path benchDir()
{
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("tensa42-bench-store-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

QString postgresServer()
{
    static QString url;
    static bool tried = false;
    if (tried)
        return url;
    tried = true;
    if (std::getenv("TENSA42_BENCH_NO_POSTGRES") != nullptr)
        return url;
    const std::string dir = "/tmp/tensa42-pg-bench-" + std::to_string(::getpid());
    const std::string cmd =
        "bash '" TENSA42_SOURCE_DIR "/scripts/pg-test-server.sh' start " + dir + " > /dev/null";
    if (std::system(cmd.c_str()) == 0)
        url = QStringLiteral("postgresql://tensa42@/postgres?host=%1")
                  .arg(QString::fromStdString(dir));
    else
        std::fprintf(stderr, "the PostgreSQL server did not start; its benchmarks are skipped\n");
    return url;
}

void stopPostgres()
{
    if (postgresServer().isEmpty())
        return;
    const std::string cmd = "bash '" TENSA42_SOURCE_DIR
                            "/scripts/pg-test-server.sh' stop /tmp/tensa42-pg-bench-" +
                            std::to_string(::getpid());
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "the PostgreSQL server of the benchmark did not stop\n");
}

// A fresh database of the server (name made here from a counter).
QString freshPostgres(const char* name)
{
    const QString server = postgresServer();
    if (server.isEmpty())
        return {};
    DatabaseLocation admin;
    QString error;
    parseDatabaseLocation(server, admin, error);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "bench-admin");
        db.setHostName(admin.host);
        db.setUserName(admin.user);
        db.setDatabaseName(admin.database);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(name)));
            q.exec(QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(name)));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-admin");
    QString url = server;
    url.replace(QStringLiteral("/postgres?"), QStringLiteral("/%1?").arg(QLatin1String(name)));
    return url;
}

// 10,000 recordings of 100 subjects: every other one a 4-second jump, the rest 10-second force
// tests, made different by their start times.
const fs::path& importFolder()
{
    static const fs::path folder = [] {
        const fs::path d = benchDir() / "recordings";
        fs::create_directories(d);
        SimulatedTestOptions jumpOptions;
        jumpOptions.limit = 4000;
        SimulatedTest jump =
            simulateTest({Activity::stand(75.0, 4.5), Activity::countermovementJump(0.3),
                          Activity::stand(0.0, 1.0)},
                         jumpOptions);
        SimulatedTestOptions forceOptions;
        forceOptions.kind = TestKind::Force;
        forceOptions.settle = 0;
        forceOptions.limit = 10000;
        SimulatedTest force =
            simulateTest({Activity::empty(0.5), Activity::repetitions({800.0, 900.0, 850.0, 950.0}),
                          Activity::empty(3.0)},
                         forceOptions);
        for (int i = 0; i < kImportFiles; ++i) {
            SubjectInfo subject;
            subject.name = "Athlete " + std::to_string(i % 100);
            TestRecord& test = i % 2 == 0 ? *jump.test : *force.test;
            test.startTime = 1788264000 + i * 60;
            const fs::path file = d / ("s" + std::to_string(i % 100)) /
                                  (std::to_string(i) + (i % 2 == 0 ? ".v42" : ".t42"));
            fs::create_directories(file.parent_path());
            if (!saveTestFile(file.string(), subject, test).ok)
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
        }
        return d;
    }();
    return folder;
}

// A home of its own for each database, so that each has its own station.
ProgramHome benchHome(const QString& url, const char* name)
{
    const fs::path dir = benchDir() / name;
    fs::create_directories(dir);
    ProgramHome home;
    QString error;
    if (!resolveProgramHome(QString::fromStdString(dir.string()), url, home, error))
        std::fprintf(stderr, "%s\n", error.toStdString().c_str());
    return home;
}

void runImport(benchmark::State& state, const QString& url, const char* name)
{
    const QString folder = QString::fromStdString(importFolder().string());
    for (auto _ : state) {
        state.PauseTiming();
        StoreService store(benchHome(url, name));
        if (!store.open(StoreService::Access::Create)) {
            state.SkipWithError(store.error().toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        const ImportSummary s = store.importFolders({folder});
        if (s.added != kImportFiles)
            state.SkipWithError("not every recording was added");
        state.counters["files"] = s.added;
    }
}

// The same folder again, in one transaction: every trial is found and made again from its file.
void runRebuild(benchmark::State& state, const QString& url, const char* name)
{
    const QString folder = QString::fromStdString(importFolder().string());
    for (auto _ : state) {
        state.PauseTiming();
        StoreService store(benchHome(url, name));
        if (!store.open(StoreService::Access::Write)) {
            state.SkipWithError(store.error().toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        const ImportSummary s = store.rebuild({folder}, RebuildScope::Folders);
        if (s.rebuilt != kImportFiles)
            state.SkipWithError("not every recording was rebuilt");
        state.counters["files"] = s.rebuilt;
    }
}

QString sqliteImportUrl()
{
    return QString::fromStdString((benchDir() / "import.db").string());
}

void BM_ImportSqlite(benchmark::State& state)
{
    const fs::path file = benchDir() / "import.db";
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    runImport(state, sqliteImportUrl(), "import-sqlite");
}
BENCHMARK(BM_ImportSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RebuildSqlite(benchmark::State& state)
{
    runRebuild(state, sqliteImportUrl(), "import-sqlite");
}
BENCHMARK(BM_RebuildSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

QString postgresImportUrl()
{
    static const QString url = freshPostgres("bench_import");
    return url;
}

void BM_ImportPostgres(benchmark::State& state)
{
    if (postgresImportUrl().isEmpty()) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    runImport(state, postgresImportUrl(), "import-postgres");
}
BENCHMARK(BM_ImportPostgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RebuildPostgres(benchmark::State& state)
{
    if (postgresImportUrl().isEmpty()) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    runRebuild(state, postgresImportUrl(), "import-postgres");
}
BENCHMARK(BM_RebuildPostgres)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 1,000 athletes with 100 trials of 20 metrics each, written straight into the tables.
bool fillHistory(StoreService& store, std::string& error)
{
    if (!store.open(StoreService::Access::Create)) {
        error = store.error().toStdString();
        return false;
    }
    const DatabaseLocation& location = store.home().database;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        location.backend == DatabaseLocation::Backend::Postgres ? "QPSQL" : "QSQLITE", "fill");
    if (location.backend == DatabaseLocation::Backend::Postgres) {
        db.setHostName(location.host);
        db.setUserName(location.user);
        db.setDatabaseName(location.database);
    } else {
        db.setDatabaseName(location.sqlitePath);
    }
    bool ok = db.open();
    {
        QSqlQuery q(db);
        ok = ok && db.transaction();
        QSqlQuery athlete(db), trial(db), metric(db);
        athlete.prepare(
            "INSERT INTO athletes (id, uid, name, name_key, sex) VALUES (?, ?, ?, ?, 'female')");
        trial.prepare("INSERT INTO trials (id, uid, athlete_id, subject_name, subject_sex, kind, "
                      "test_type, recorded_at, file_path, content_hash, sample_count, body_mass, "
                      "calibration_gain, calibration_offset, analysis_version, analysis_settings, "
                      "station, indexed_at) VALUES (?, ?, ?, ?, 'female', 'power', "
                      "'cmj', ?, ?, ?, 5000, 70, 1.25, 103, 1, '', ?, 0)");
        QString metricsSql = "INSERT INTO metrics (trial_id, athlete_id, recorded_at, repetition, "
                             "name, value, unit, decimals, ordinal) VALUES ";
        for (int m = 0; m < 20; ++m)
            metricsSql += m ? ", (?, ?, ?, 0, ?, ?, 'cm', 2, ?)" : "(?, ?, ?, 0, ?, ?, 'cm', 2, ?)";
        metric.prepare(metricsSql);
        qint64 trialId = 0;
        for (int a = 1; ok && a <= kAthletes; ++a) {
            const QString name = QStringLiteral("Athlete %1").arg(a);
            athlete.addBindValue(a);
            athlete.addBindValue(QUuid::createUuid().toString());
            athlete.addBindValue(name);
            athlete.addBindValue(name.toCaseFolded());
            ok = athlete.exec();
            for (int t = 0; ok && t < kTrialsPerAthlete; ++t) {
                ++trialId;
                const qint64 at = 1750000000 + t * 86400 + a;
                trial.addBindValue(trialId);
                trial.addBindValue(QUuid::createUuid().toString());
                trial.addBindValue(a);
                trial.addBindValue(name);
                trial.addBindValue(at);
                trial.addBindValue(QStringLiteral("%1/%2.v42").arg(a).arg(t));
                trial.addBindValue(QStringLiteral("%1").arg(trialId, 64, 10, QLatin1Char('0')));
                // This home's: a station reanalyses the trials whose files it has.
                trial.addBindValue(store.home().stationId);
                ok = trial.exec();
                for (int m = 0; m < 20; ++m) {
                    metric.addBindValue(trialId);
                    metric.addBindValue(a);
                    metric.addBindValue(at);
                    metric.addBindValue(m == 0 ? QStringLiteral("height_flight_time_cm")
                                               : QStringLiteral("metric_%1").arg(m));
                    metric.addBindValue(30.0 + (t % 7) * 0.5);
                    metric.addBindValue(m);
                }
                ok = ok && metric.exec();
            }
        }
        if (!ok)
            error = (db.lastError().text() + athlete.lastError().text() + trial.lastError().text() +
                     metric.lastError().text())
                        .toStdString();
        ok = ok && db.commit();
        if (location.backend == DatabaseLocation::Backend::Postgres) {
            q.exec("SELECT setval(pg_get_serial_sequence('athletes', 'id'), 100000)");
            // What autovacuum does within a minute of a bulk import.
            q.exec("VACUUM ANALYZE");
        } else {
            q.exec("ANALYZE");
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("fill");
    return ok;
}

std::unique_ptr<StoreService> stores[2];

StoreService& history(bool postgres)
{
    std::unique_ptr<StoreService>& store = stores[postgres ? 1 : 0];
    if (!store) {
        QString url;
        if (postgres) {
            url = freshPostgres("bench_history");
        } else {
            const fs::path file = benchDir() / "history.db";
            fs::remove(file);
            url = QString::fromStdString(file.string());
        }
        store = std::make_unique<StoreService>(
            benchHome(url, postgres ? "history-postgres" : "history-sqlite"));
        std::string error;
        if (url.isEmpty() || !fillHistory(*store, error))
            std::fprintf(stderr, "cannot fill the history database: %s\n", error.c_str());
    }
    return *store;
}

void BM_Trend(benchmark::State& state)
{
    StoreService& store = history(state.range(0) != 0);
    if (!store.isOpen()) {
        state.SkipWithError("no database");
        return;
    }
    int64_t athlete = 1;
    for (auto _ : state) {
        const auto points = store.trend(athlete, QStringLiteral("height_flight_time_cm"));
        if (points.size() != kTrialsPerAthlete)
            state.SkipWithError("wrong number of points");
        athlete = athlete % kAthletes + 1;
    }
}
BENCHMARK(BM_Trend)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TrialsOfOneAthlete(benchmark::State& state)
{
    StoreService& store = history(state.range(0) != 0);
    if (!store.isOpen()) {
        state.SkipWithError("no database");
        return;
    }
    TrialFilter filter;
    filter.athleteId = 1;
    for (auto _ : state) {
        const auto trials = store.trials(filter);
        if (trials.size() != kTrialsPerAthlete || trials.front().metrics.size() != 20)
            state.SkipWithError("wrong trials");
        filter.athleteId = *filter.athleteId % kAthletes + 1;
    }
}
BENCHMARK(BM_TrialsOfOneAthlete)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Counting the trials to analyse again (an older version, or other settings than the store's)
// among 100,000: what the program does after its analysis settings change. Here every trial is
// of an older version, and those of an athlete are 100 of them.
void BM_TrialsToReanalyse(benchmark::State& state)
{
    StoreService& store = history(state.range(0) != 0);
    if (!store.isOpen()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        if (store.reanalysisCount() != kAthletes * kTrialsPerAthlete)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_TrialsToReanalyse)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A team's status on one metric: every athlete's latest session against their own baseline, as
// "db team" and the team view ask for it (one of the 20 metrics, 1,000 athletes).
void BM_TeamStatus(benchmark::State& state)
{
    StoreService& store = history(state.range(0) != 0);
    if (!store.isOpen()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        const auto team = store.teamStatus({}, TestType::Countermovement,
                                           QStringLiteral("height_flight_time_cm"));
        if (!team || team->rows.size() != kAthletes || !team->rows.front().hasValue)
            state.SkipWithError("wrong team status");
    }
}
BENCHMARK(BM_TeamStatus)->ArgName("postgres")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& s : stores)
        s.reset();
    stopPostgres();
    std::error_code ignored;
    fs::remove_all(benchDir(), ignored);
    return 0;
}
