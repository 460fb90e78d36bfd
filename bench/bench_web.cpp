// The web view over real HTTP: "tensa42-cli serve" on a database of 1,000 athletes with 100
// trials of 20 metrics each (SQLite, and PostgreSQL on a throwaway server unless
// TENSA42_BENCH_NO_POSTGRES=1): the team page, an athlete's page with its trend picture, and
// 100 clients polling the day's board at once. Times are from the request to the last byte of
// the answer, as a browser on this computer would see them.

#include "../tests/web/http_client.h"
#include "core/version.h"
#include "store/athlete_store.h"
#include "store/web_accounts.h"
#include "web/password_hash.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kAthletes = 1000;
constexpr int kTrialsPerAthlete = 100;
constexpr int kPollingClients = 100;
constexpr const char* kPassword = "bench-password";

fs::path benchDir()
{
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("tensa42-bench-web-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string postgresDir()
{
    return "/tmp/tensa42-pg-bench-web-" + std::to_string(::getpid());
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
    const std::string cmd = "bash '" TENSA42_SOURCE_DIR "/scripts/pg-test-server.sh' start " +
                            postgresDir() + " > /dev/null";
    if (std::system(cmd.c_str()) == 0)
        url = QStringLiteral("postgresql://tensa42@/postgres?host=%1")
                  .arg(QString::fromStdString(postgresDir()));
    else
        std::fprintf(stderr, "the PostgreSQL server did not start; its benchmarks are skipped\n");
    return url;
}

// 1,000 athletes with 100 trials of 20 metrics each, one a day; the last day's trials are today,
// so the board has a row for every athlete.
bool fill(const QString& url, std::string& error)
{
    DatabaseLocation location;
    QString text;
    parseDatabaseLocation(url, location, text);
    {
        AthleteStore store;
        if (!store.open(location)) {
            error = store.error().toStdString();
            return false;
        }
    }
    const bool postgres = location.backend == DatabaseLocation::Backend::Postgres;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", "fill");
        if (postgres) {
            db.setHostName(location.host);
            db.setUserName(location.user);
            db.setDatabaseName(location.database);
        } else {
            db.setDatabaseName(location.sqlitePath);
        }
        ok = db.open() && db.transaction();
        QSqlQuery athlete(db), trial(db), metric(db);
        athlete.prepare("INSERT INTO athletes (id, uid, name, name_key, sex, team) VALUES "
                        "(?, ?, ?, ?, 'female', ?)");
        trial.prepare("INSERT INTO trials (id, uid, athlete_id, subject_name, subject_sex, kind, "
                      "test_type, recorded_at, file_path, content_hash, sample_count, body_mass, "
                      "calibration_gain, calibration_offset, analysis_version, analysis_settings, "
                      "station, indexed_at) VALUES (?, ?, ?, ?, 'female', 'power', 'cmj', ?, ?, ?, "
                      "5000, 70, 1.25, 103, 1, '', 'bench', 0)");
        QString metricsSql = "INSERT INTO metrics (trial_id, athlete_id, recorded_at, repetition, "
                             "name, value, unit, decimals, ordinal) VALUES ";
        for (int m = 0; m < 20; ++m)
            metricsSql += m ? ", (?, ?, ?, 0, ?, ?, 'cm', 1, ?)" : "(?, ?, ?, 0, ?, ?, 'cm', 1, ?)";
        metric.prepare(metricsSql);
        const qint64 today = QDateTime(QDate::currentDate(), QTime(9, 0)).toSecsSinceEpoch();
        qint64 trialId = 0;
        for (int a = 1; ok && a <= kAthletes; ++a) {
            const QString name = QStringLiteral("Athlete %1").arg(a, 4, 10, QLatin1Char('0'));
            athlete.addBindValue(a);
            athlete.addBindValue(QUuid::createUuid().toString());
            athlete.addBindValue(name);
            athlete.addBindValue(name.toCaseFolded());
            athlete.addBindValue(QStringLiteral("Squad %1").arg(a % 10));
            ok = athlete.exec();
            for (int t = 0; ok && t < kTrialsPerAthlete; ++t) {
                ++trialId;
                const qint64 at = today - (kTrialsPerAthlete - 1 - t) * 86400LL + a;
                trial.addBindValue(trialId);
                trial.addBindValue(QUuid::createUuid().toString());
                trial.addBindValue(a);
                trial.addBindValue(name);
                trial.addBindValue(at);
                trial.addBindValue(QStringLiteral("%1/%2.v42").arg(a).arg(t));
                trial.addBindValue(QStringLiteral("%1").arg(trialId, 64, 10, QLatin1Char('0')));
                ok = trial.exec();
                for (int m = 0; m < 20; ++m) {
                    metric.addBindValue(trialId);
                    metric.addBindValue(a);
                    metric.addBindValue(at);
                    metric.addBindValue(m == 0 ? QStringLiteral("height_takeoff_velocity_cm")
                                               : QStringLiteral("metric_%1").arg(m));
                    metric.addBindValue(30.0 + (t % 7) * 0.5 + (a % 5) * 0.1);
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
        // On a server, what autovacuum does within a minute of a bulk import: the visibility map
        // lets a team's values be read from its index alone.
        QSqlQuery(db).exec(postgres ? "VACUUM ANALYZE" : "ANALYZE");
        db.close();
    }
    QSqlDatabase::removeDatabase("fill");
    if (!ok)
        return false;
    WebAccounts accounts;
    WebUser coach;
    coach.name = QStringLiteral("coach");
    coach.role = WebRole::Coach;
    coach.passwordHash = hashPassword(kPassword).value_or(QString());
    if (!accounts.open(location) || !accounts.addUser(coach)) {
        error = accounts.error().toStdString();
        return false;
    }
    return true;
}

// A server of its own for one database, and a logged-in coach.
struct Served
{
    pid_t pid = -1;
    int port = 0;
    std::string cookie;

    bool start(const QString& database)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const std::string db = database.toStdString();
            const std::string home = benchDir().string();
            ::execl(TENSA42_CLI_PATH, TENSA42_CLI_PATH, "serve", "--listen", "127.0.0.1:0",
                    "--database", db.c_str(), "--home", home.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        const size_t colon = line.rfind(':');
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        cookie = port > 0 ? sessionCookie(logIn(port, "coach", kPassword)) : std::string();
        return !cookie.empty();
    }
    ~Served()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

std::unique_ptr<Served> servers[2];

Served* served(bool postgres)
{
    static bool tried[2] = {false, false};
    const int i = postgres ? 1 : 0;
    if (!tried[i]) {
        tried[i] = true;
        QString url;
        if (postgres) {
            const QString server = postgresServer();
            if (server.isEmpty())
                return nullptr;
            DatabaseLocation admin;
            QString error;
            parseDatabaseLocation(server, admin, error);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "bench-admin");
                db.setHostName(admin.host);
                db.setUserName(admin.user);
                db.setDatabaseName(admin.database);
                if (db.open())
                    QSqlQuery(db).exec("CREATE DATABASE bench_web");
                db.close();
            }
            QSqlDatabase::removeDatabase("bench-admin");
            url = server;
            url.replace(QStringLiteral("/postgres?"), QStringLiteral("/bench_web?"));
        } else {
            url = QString::fromStdString((benchDir() / "web.db").string());
        }
        std::string error;
        if (!fill(url, error)) {
            std::fprintf(stderr, "cannot fill the database: %s\n", error.c_str());
            return nullptr;
        }
        auto s = std::make_unique<Served>();
        if (!s->start(url)) {
            std::fprintf(stderr, "the server did not start\n");
            return nullptr;
        }
        servers[i] = std::move(s);
    }
    return servers[i].get();
}

// CPU time the server process has used, in ms: on a busy machine a truer figure of the work
// a page takes than the time until its answer arrives.
double serverCpuMs(pid_t pid)
{
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr)
        return 0.0;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const char* p = std::strrchr(buffer, ')');
    unsigned long utime = 0;
    unsigned long stime = 0;
    if (p == nullptr || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                    &utime, &stime) != 2)
        return 0.0;
    return 1000.0 * static_cast<double>(utime + stime) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void timePage(benchmark::State& state, const std::string& path, size_t minimumBytes)
{
    Served* s = served(state.range(0) != 0);
    if (s == nullptr) {
        state.SkipWithError("no server");
        return;
    }
    // Once before timing: the database into the system's cache.
    (void)http(s->port, "GET", path, {s->cookie});
    size_t bytes = 0;
    const double cpuBefore = serverCpuMs(s->pid);
    for (auto _ : state) {
        const HttpResponse r = http(s->port, "GET", path, {s->cookie});
        if (r.status != 200 || r.body.size() < minimumBytes) {
            state.SkipWithError(("answer " + std::to_string(r.status)).c_str());
            return;
        }
        bytes = r.body.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["server_cpu_ms"] =
        (serverCpuMs(s->pid) - cpuBefore) / static_cast<double>(state.iterations());
}

// The team page: 1,000 rows, each athlete's latest session against 99 earlier ones.
void BM_TeamPage(benchmark::State& state)
{
    timePage(state, "/?metric=height_takeoff_velocity_cm", 100000);
}
BENCHMARK(BM_TeamPage)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One athlete: 100 trials in the table and the trend drawn as SVG.
void BM_AthletePage(benchmark::State& state)
{
    timePage(state, "/athletes/500?metric=height_takeoff_velocity_cm", 10000);
}
BENCHMARK(BM_AthletePage)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100 clients polling the day's board (1,000 athletes today) at once, ten polls each.
void BM_BoardPolledBy100Clients(benchmark::State& state)
{
    Served* s = served(state.range(0) != 0);
    if (s == nullptr) {
        state.SkipWithError("no server");
        return;
    }
    constexpr int kPolls = 10;
    std::atomic<int> errors{0};
    std::atomic<int> answered{0};
    for (auto _ : state) {
        std::vector<std::thread> clients;
        for (int c = 0; c < kPollingClients; ++c)
            clients.emplace_back([&] {
                for (int p = 0; p < kPolls; ++p) {
                    const HttpResponse r = http(s->port, "GET", "/api/board", {s->cookie});
                    if (r.status == 200 && r.body.find("\"athletes\"") != std::string::npos)
                        ++answered;
                    else
                        ++errors;
                }
            });
        for (std::thread& t : clients)
            t.join();
    }
    state.counters["errors"] = errors.load();
    state.counters["polls"] = answered.load();
    state.counters["polls_per_s"] =
        benchmark::Counter(answered.load(), benchmark::Counter::kIsRate);
    if (errors.load() > 0)
        state.SkipWithError("some polls failed");
}
BENCHMARK(BM_BoardPolledBy100Clients)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A squad logging in together: 12 correct logins at the same moment, each checked in turn.
void BM_TwelveLoginsAtOnce(benchmark::State& state)
{
    Served* s = served(state.range(0) != 0);
    if (s == nullptr) {
        state.SkipWithError("no server");
        return;
    }
    constexpr int kLogins = 12;
    int refused = 0;
    for (auto _ : state) {
        std::atomic<int> ready{0};
        std::atomic<int> failed{0};
        std::vector<std::thread> squad;
        for (int i = 0; i < kLogins; ++i)
            squad.emplace_back([&] {
                ++ready;
                while (ready.load() < kLogins)
                    std::this_thread::yield();
                if (sessionCookie(logIn(s->port, "coach", kPassword)).empty())
                    ++failed;
            });
        for (std::thread& t : squad)
            t.join();
        refused += failed.load();
    }
    state.counters["refused"] = refused;
    if (refused > 0)
        state.SkipWithError("some logins were refused");
}
BENCHMARK(BM_TwelveLoginsAtOnce)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The team page while made-up names are sprayed at the login from four loopback addresses, as
// fast as they are answered.
void BM_TeamPageDuringALoginSpray(benchmark::State& state)
{
    Served* s = served(state.range(0) != 0);
    if (s == nullptr) {
        state.SkipWithError("no server");
        return;
    }
    std::atomic<bool> spraying{true};
    std::atomic<int> sprayed{0};
    std::vector<std::thread> sprayers;
    for (int a = 2; a <= 5; ++a)
        for (int k = 0; k < 2; ++k)
            sprayers.emplace_back([&, a, k] {
                const std::string from = "127.0.0." + std::to_string(a);
                for (int i = 0; spraying.load(); ++i) {
                    (void)logIn(s->port, "sprayed-" + std::to_string(k) + "-" + std::to_string(i),
                                "guess", from.c_str());
                    ++sprayed;
                }
            });
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (auto _ : state) {
        const HttpResponse r =
            http(s->port, "GET", "/?metric=height_takeoff_velocity_cm", {s->cookie});
        if (r.status != 200 || r.body.size() < 100000) {
            state.SkipWithError(("answer " + std::to_string(r.status)).c_str());
            break;
        }
        bytes = r.body.size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    spraying = false;
    for (std::thread& t : sprayers)
        t.join();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["spray_per_s"] = sprayed.load() / seconds;
}
BENCHMARK(BM_TeamPageDuringALoginSpray)
    ->ArgName("postgres")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!initialisePasswordHashing())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& s : servers)
        s.reset();
    if (!postgresServer().isEmpty()) {
        const std::string cmd =
            "bash '" TENSA42_SOURCE_DIR "/scripts/pg-test-server.sh' stop " + postgresDir();
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "the PostgreSQL server of the benchmark did not stop\n");
    }
    std::error_code ignored;
    fs::remove_all(benchDir(), ignored);
    return 0;
}
