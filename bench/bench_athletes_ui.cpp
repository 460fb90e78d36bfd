// The athletes window on a database of 1,000 athletes with 100 trials each (100,000 trials, the
// seven main metrics each): opening the window, the search filter answering a keystroke, and
// selecting an athlete (trial table and trend). SQLite in a temporary home.

#include "gui/features/athletes_window.h"
#include "store/athlete_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kAthletes = 1000;
constexpr int kTrialsPerAthlete = 100;

QTemporaryDir* home = nullptr;

// Written straight into the tables: an import of 100,000 files would take minutes.
bool fill(const QString& path)
{
    {
        AthleteStore store;
        DatabaseLocation location;
        QString error;
        if (!parseDatabaseLocation(path, location, error) || !store.open(location))
            return false;
    }
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery athlete(db), trial(db), metric(db);
        athlete.prepare("INSERT INTO athletes (id, uid, name, name_key, sex, team) "
                        "VALUES (?, ?, ?, ?, 'female', ?)");
        trial.prepare("INSERT INTO trials (id, uid, athlete_id, subject_name, subject_sex, kind, "
                      "test_type, recorded_at, file_path, content_hash, sample_count, body_mass, "
                      "calibration_gain, calibration_offset, analysis_version, analysis_settings, "
                      "station, indexed_at) VALUES (?, ?, ?, ?, 'female', 'power', "
                      "'cmj', ?, ?, ?, 5000, 70, 1.25, 103, 1, '', 'bench', 0)");
        const char* names[] = {"height_takeoff_velocity_cm", "rsi_modified_m_s", "peak_power_w_kg",
                               "depth_cm"};
        QString sql = "INSERT INTO metrics (trial_id, athlete_id, recorded_at, repetition, name, "
                      "value, unit, decimals, ordinal) VALUES ";
        for (int m = 0; m < 4; ++m)
            sql += m ? ", (?, ?, ?, 0, ?, ?, 'cm', 2, ?)" : "(?, ?, ?, 0, ?, ?, 'cm', 2, ?)";
        metric.prepare(sql);
        qint64 id = 0;
        for (int a = 1; ok && a <= kAthletes; ++a) {
            const QString name = QStringLiteral("Athlete %1").arg(a);
            athlete.addBindValue(a);
            athlete.addBindValue(QUuid::createUuid().toString());
            athlete.addBindValue(name);
            athlete.addBindValue(name.toCaseFolded());
            athlete.addBindValue(QStringLiteral("Team %1").arg(a % 20));
            ok = athlete.exec();
            for (int t = 0; ok && t < kTrialsPerAthlete; ++t) {
                ++id;
                const qint64 at = 1750000000 + t * 3 * 86400 + a;
                trial.addBindValue(id);
                trial.addBindValue(QUuid::createUuid().toString());
                trial.addBindValue(a);
                trial.addBindValue(name);
                trial.addBindValue(at);
                trial.addBindValue(QStringLiteral("%1/%2.v42").arg(a).arg(t));
                trial.addBindValue(QStringLiteral("%1").arg(id, 64, 10, QLatin1Char('0')));
                ok = trial.exec();
                for (int m = 0; m < 4; ++m) {
                    metric.addBindValue(id);
                    metric.addBindValue(a);
                    metric.addBindValue(at);
                    metric.addBindValue(QString::fromLatin1(names[m]));
                    metric.addBindValue(30.0 + (t % 7) * 0.5 + m);
                    metric.addBindValue(m);
                }
                ok = ok && metric.exec();
            }
        }
        if (!ok)
            std::fprintf(stderr, "%s %s %s\n", qPrintable(athlete.lastError().text()),
                         qPrintable(trial.lastError().text()),
                         qPrintable(metric.lastError().text()));
        ok = ok && db.commit();
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

AppPaths paths()
{
    AppPaths p;
    p.programDirectory = home->path();
    p.dataDirectory = home->filePath(QStringLiteral("DATA"));
    return p;
}

void WindowOpens(benchmark::State& state)
{
    for (auto _ : state) {
        AthletesWindow window(paths(), {});
        benchmark::DoNotOptimize(window.reload());
        window.show();
        QApplication::processEvents();
    }
}
BENCHMARK(WindowOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchFilter(benchmark::State& state)
{
    AthletesWindow window(paths(), {});
    (void)window.reload();
    window.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        window.searchBox()->setText(++i % 2 ? QStringLiteral("athlete 12") : QString());
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.visibleAthletes());
    }
}
BENCHMARK(SearchFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void SelectAthlete(benchmark::State& state)
{
    AthletesWindow window(paths(), {});
    (void)window.reload();
    window.show();
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        window.selectAthlete(1 + (i++ * 37) % kAthletes);
        QApplication::processEvents();
    }
}
BENCHMARK(SelectAthlete)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    home = &dir;
    if (!fill(dir.filePath(QStringLiteral("tensa42.db")))) {
        std::fprintf(stderr, "bench_athletes_ui: cannot fill the database\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
