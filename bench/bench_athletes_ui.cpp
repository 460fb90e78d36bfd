// The athletes window on a database of 1,000 athletes with 100 trials each (100,000 trials, the
// seven main metrics each): opening the window until it shows the list, the search filter
// answering a keystroke, and selecting an athlete until the trial table and trend show. SQLite
// in a temporary home; the reads run on the program's store worker.
//
// And what the window's thread spends on the database's work, which runs on the worker: a save
// while the server takes the connection and never answers (the old program waited out the
// connect timeout on the window's thread), and the import of a folder of recordings with its
// progress dialog. Their "time" is the window thread's CPU time per save or import; the wall
// time of the whole job is given beside it.

#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"
#include "gui/features/athletes_window.h"
#include "gui/features/database_commands.h"
#include "gui/features/program_store.h"
#include "store/athlete_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kAthletes = 1000;
constexpr int kTrialsPerAthlete = 100;

// Points at a directory owned by main, which sets it before any benchmark runs; store()
// dereferences it without a check.
QTemporaryDir* home = nullptr;

// Written straight into the tables: an import of 100,000 files would take minutes.
bool fill(const QString& path)
{
    {
        // The path names a new database, so opening the store first is what gives the inserts
        // below their tables. The block ends the store before the second connection opens.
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
        // One transaction around all the rows: outside one, SQLite commits after every insert,
        // which would make the fill far slower.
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
        // Four groups of placeholders make one statement write a trial's four metric rows. Each
        // group takes six bound values, in the order the innermost loop below binds them;
        // repetition, unit and decimals are fixed in the text.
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
                // An athlete's trials lie three days (259200 s) apart, and the athlete's number
                // shifts them by at most 1000 s, so no two trials in the database share a time.
                const qint64 at = 1750000000 + t * 3 * 86400 + a;
                trial.addBindValue(id);
                trial.addBindValue(QUuid::createUuid().toString());
                trial.addBindValue(a);
                trial.addBindValue(name);
                trial.addBindValue(at);
                trial.addBindValue(QStringLiteral("%1/%2.v42").arg(a).arg(t));
                // The running id padded with zeros to 64 digits stands in for a content hash:
                // different for each trial, without any file to hash.
                trial.addBindValue(QStringLiteral("%1").arg(id, 64, 10, QLatin1Char('0')));
                ok = trial.exec();
                for (int m = 0; m < 4; ++m) {
                    metric.addBindValue(id);
                    metric.addBindValue(a);
                    metric.addBindValue(at);
                    metric.addBindValue(QString::fromLatin1(names[m]));
                    // Values repeat every seven trials, so a trend has some shape: trial 9 of
                    // metric 2 gets 30 + 2 × 0.5 + 2 = 33.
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
        // Gathers the statistics SQLite's query planner uses to choose indexes, now that the
        // tables have their full size.
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed, which is why
    // db and the three queries live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// The CPU time of this (the window's) thread so far, from the scheduler's exact run time.
double windowThreadSeconds()
{
    // The main thread's task id equals the process id on Linux, and main runs the QApplication on
    // that thread. The first number in schedstat is the time spent on the CPU in nanoseconds; if
    // the file cannot be read, ns stays 0.
    std::ifstream in("/proc/self/task/" + std::to_string(::getpid()) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

// Keeps the window's thread handling events until the condition holds, so that what the worker
// posts to it can arrive. There is no time limit: the condition has to come true through those
// events or the worker's progress.
void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The pause keeps the loop from spinning, which would inflate the CPU figures of the save
        // and import benchmarks. It also means the end of a job is noticed up to about 0.2 ms
        // late.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

std::unique_ptr<ProgramStore> store()
{
    return openProgramStore(home->path());
}

void WindowOpens(benchmark::State& state)
{
    auto program = store();
    for (auto _ : state) {
        // The window is built and destroyed inside the timed loop, while the store stays open
        // across iterations, so opening the database is not part of the figure.
        AthletesWindow window(*program, {});
        benchmark::DoNotOptimize(window.reload());
        window.show();
        waitUntil([&] { return !window.busy(); });
    }
}
// Real time, because the reads run on the worker: the CPU time of this thread alone would leave
// them out.
BENCHMARK(WindowOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchFilter(benchmark::State& state)
{
    auto program = store();
    AthletesWindow window(*program, {});
    (void)window.reload();
    window.show();
    // The list has to be complete before timing starts, or the first keystrokes would be measured
    // together with the loading.
    waitUntil([&] { return !window.busy(); });
    int i = 0;
    for (auto _ : state) {
        // Odd rounds set the filter and even rounds clear it. The text must differ each time,
        // since QLineEdit emits no textChanged when it is set to what it already holds.
        window.searchBox()->setText(++i % 2 ? QStringLiteral("athlete 12") : QString());
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.visibleAthletes());
    }
}
BENCHMARK(SearchFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void SelectAthlete(benchmark::State& state)
{
    auto program = store();
    AthletesWindow window(*program, {});
    (void)window.reload();
    window.show();
    waitUntil([&] { return !window.busy(); });
    int i = 0;
    for (auto _ : state) {
        // 37 and 1000 have no common factor, so the ids run 1, 38, 75 and so on through all 1000
        // athletes before one comes round again; no round selects the athlete already shown.
        window.selectAthlete(1 + (i++ * 37) % kAthletes);
        waitUntil([&] { return !window.busy(); });
        // One more pass after the reads are done, so that events still queued by the arriving
        // data, such as repaints, fall inside the measured time.
        QApplication::processEvents();
    }
}
BENCHMARK(SelectAthlete)->Unit(benchmark::kMillisecond)->UseRealTime();

// A jump recording of the plate model, saved under a subject's name.
bool writeRecording(const QString& path, const std::string& name, uint64_t seed)
{
    SimulatedTestOptions options;
    options.seed = seed;
    SimulatedTest sim = simulateTest(
        {Activity::stand(70.0, 3.0), Activity::countermovementJump(0.3), Activity::stand(0.0, 1.0)},
        options);
    SubjectInfo subject;
    subject.name = name;
    // Seeds one apart give start times ten minutes apart, so recordings written with different
    // seeds differ in time too.
    sim.test->startTime = 1788264000 + static_cast<int32_t>(seed) * 600;
    // When the simulation recorded nothing, no file is written and the caller gets false.
    return sim.recorded && saveTestFile(path.toStdString(), subject, *sim.test).ok;
}

// A socket where a PostgreSQL server's would be, which takes connections and never answers.
class SilentServer
{
  public:
    explicit SilentServer(const std::string& folder)
    {
        // The file name libpq looks for when its host is a directory: the prefix, then the port,
        // 5432 being the default.
        const std::string path = folder + "/.s.PGSQL.5432";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // std::string::copy adds no terminator. Leaving out the last byte keeps the zero that the
        // initialisation put there, and a longer path is cut.
        path.copy(address.sun_path, std::min(path.size(), sizeof address.sun_path - 1));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Nothing ever calls accept. The kernel completes a client's connect as soon as the
        // connection is queued, so the client believes it is connected and waits for a reply; the
        // queue is asked to hold 64.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 64) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool listening() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

void SaveWhileTheServerDoesNotAnswer(benchmark::State& state)
{
    // The socket folder gets a short path of its own because a Unix socket address has room for
    // only about a hundred bytes. It is declared before the server, so the socket is closed before
    // the folder is removed.
    QTemporaryDir scratch, sockets(QStringLiteral("/tmp/t42b-XXXXXX"));
    SilentServer server(sockets.path().toStdString());
    const QString file = scratch.filePath(QStringLiteral("DATA/jump.v42"));
    QDir().mkpath(scratch.filePath(QStringLiteral("DATA")));
    if (!server.listening() || !writeRecording(file, "Ana Lind", 1)) {
        state.SkipWithError("no silent server or recording");
        return;
    }
    ProgramHome home;
    QString error;
    (void)resolveProgramHome(
        scratch.path(),
        QStringLiteral("postgresql://tensa42@/squad?host=%1&connect_timeout=2").arg(sockets.path()),
        home, error);
    ProgramStore program(home, QString());
    QWidget window;
    // The first save that waits says so in a message box: answered as the operator would.
    QTimer answer;
    // A message box runs its own event loop, in which this timer still fires. Without it the box
    // would wait for a click and the benchmark would hang.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    answer.start(50);
    double wall = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double before = windowThreadSeconds();
        addSavedRecordingToDatabase(&window, program, file);
        // The iteration ends when the worker has no jobs left, so the window thread's share of
        // handling the outcome is counted, along with the polling itself.
        waitUntil([&] { return program.worker()->pendingJobs() == 0; });
        state.SetIterationTime(windowThreadSeconds() - before);
        wall += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["wall_s"] = benchmark::Counter(wall / static_cast<double>(state.iterations()));
}
// The library chooses iterations from the reported time, here only the window thread's CPU time.
// As the wall time of a save can be much longer, the count is fixed.
BENCHMARK(SaveWhileTheServerDoesNotAnswer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void ImportFolder(benchmark::State& state)
{
    constexpr int kFiles = 200;
    QTemporaryDir scratch, folder;
    // 200 files share 20 names, ten recordings each. Seeds run from 1 to 200, so no two files have
    // the same start time.
    for (int i = 0; i < kFiles; ++i)
        if (!writeRecording(folder.filePath(QStringLiteral("jump%1.v42").arg(i)),
                            "Athlete " + std::to_string(i % 20), static_cast<uint64_t>(i + 1))) {
            state.SkipWithError("cannot write the recordings");
            return;
        }
    double wall = 0.0;
    for (auto _ : state) {
        // Every round imports into a new database; otherwise later rounds would meet recordings
        // that are already in it. The previous round's program has been destroyed by now, and in
        // the first round there is nothing to remove.
        QFile::remove(scratch.filePath(QStringLiteral("tensa42.db")));
        auto program = openProgramStore(scratch.path());
        StoreWorker& worker = *program->worker();
        QElapsedTimer clock;
        clock.start();
        const double before = windowThreadSeconds();
        // As File → Import folder… shows it: a progress dialog fed by the worker.
        QProgressDialog progress;
        // With the dialog as context, the slot runs on the dialog's thread although the work is
        // done on the worker, and the connection ends with the dialog.
        QObject::connect(&worker, &StoreWorker::progress, &progress,
                         [&progress](int done, int total, const QString& file) {
                             progress.setMaximum(total);
                             progress.setValue(done);
                             progress.setLabelText(file);
                         });
        // The callback below holds this by reference, so the iteration must not end before the job
        // does; waitUntil sees to that.
        bool finished = false;
        worker.request(
            &progress, StoreService::Access::Create,
            [path = folder.path(), report = worker.progressReporter()](StoreService& s) {
                return s.importFolders({path}, report);
            },
            [&finished](const ImportSummary& s) {
                finished = true;
                benchmark::DoNotOptimize(s.added);
            });
        waitUntil([&] { return finished; });
        state.SetIterationTime(windowThreadSeconds() - before);
        wall += static_cast<double>(clock.nsecsElapsed()) / 1e9;
    }
    state.counters["wall_s"] = benchmark::Counter(wall / static_cast<double>(state.iterations()));
    state.counters["files"] = kFiles;
}
BENCHMARK(ImportFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is built, which picks its platform then. Offscreen lets
    // the benchmark run without a display, and a platform chosen by the user is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    home = &dir;
    if (!fill(dir.filePath(QStringLiteral("tensa42.db")))) {
        std::fprintf(stderr, "bench_athletes_ui: cannot fill the database\n");
        return 1;
    }
    // Comes after QApplication, which has by then taken its own options out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
