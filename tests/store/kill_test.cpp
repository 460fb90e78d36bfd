// A rebuild is all or nothing: the command line killed at several moments (SIGKILL), or the
// server stopped under it as by a power cut, leaves the database as it was, with every id and
// decision; and a reader looking while it runs sees the old trials or the new ones, never a mix.

#include "cli/run_cli.h"
#include "store_fixtures.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The command-line tool running in the background.
class Child
{
  public:
    explicit Child(const std::string& arguments, const std::string& output = "/dev/null")
    {
        const std::string line = "exec " + shellQuoted(cliPath()) + " " + arguments + " >" +
                                 shellQuoted(output) + " 2>&1";
        const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0)
            pid_ = -1;
    }
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void kill() { ::kill(pid_, SIGKILL); }
    // The exit status, -1 when killed.
    int wait()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
};

// The squad's folder and 120 more jumps, so that a rebuild takes a while.
struct BigFolder : SquadFolder
{
    BigFolder()
    {
        fs::remove(dir.file("week2/broken.v42")); // every file is a recording: status 0
        const std::string jump = readFileBytes(dir.file("week1/ben1.v42"));
        fs::create_directories(dir.path() / "week3");
        // Another start time (the file's last field) makes another recording.
        for (int k = 0; k < 120; ++k) {
            std::string copy = jump;
            copy[copy.size() - 4] = static_cast<char>(k);
            writeFileBytes(dir.file("week3/j" + std::to_string(k) + ".v42"), copy);
        }
    }
};

// What a rebuild must never lose: the trials (content -> id) and the decisions.
struct State
{
    std::map<QString, int64_t> trials;
    std::set<QString> excluded;
    std::set<QString> athletes;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os)
{
    *os << s.trials.size() << " trials (";
    for (const auto& [hash, id] : s.trials)
        *os << id << " ";
    *os << "), excluded:";
    for (const QString& e : s.excluded)
        *os << " " << e.toStdString();
    *os << ", athletes:";
    for (const QString& a : s.athletes)
        *os << " " << a.toStdString();
}

State stateOf(const ProgramHome& home)
{
    State s;
    StoreService reader(home);
    if (!reader.open(StoreService::Access::Read)) {
        ADD_FAILURE() << reader.error().toStdString();
        return s;
    }
    for (const TrialRecord& t : reader.trials({})) {
        s.trials[t.contentHash] = t.id;
        if (t.excluded)
            s.excluded.insert(t.excludeReason);
    }
    for (const AthleteRecord& a : reader.athletes())
        s.athletes.insert(a.name);
    return s;
}

// Fills the database, makes decisions and removes one file: a finished rebuild then gives
// `after`, anything else must leave `before`.
struct Scenario
{
    Scenario(const QString& url, const std::string& homeDir) : home(homeFor(url, homeDir))
    {
        StoreService s(home);
        EXPECT_TRUE(s.open(StoreService::Access::Create)) << s.error().toStdString();
        EXPECT_TRUE(s.importFolders({folder.path()}).failure.isEmpty());
        const auto trials = s.trials({});
        EXPECT_TRUE(s.excludeTrial(trials[1].id, QStringLiteral("fell")));
        EXPECT_TRUE(s.renameAthlete(s.findAthlete(QStringLiteral("Anna Berg")).id,
                                    QStringLiteral("Anna Holm")));
        before = stateOf(home);
        const std::string removed = readFileBytes(folder.dir.file("week3/j7.v42"));
        fs::remove(folder.dir.file("week3/j7.v42"));
        after = before;
        after.trials.erase(contentHashOf(QByteArray::fromStdString(removed)));
        EXPECT_EQ(after.trials.size() + 1, before.trials.size());
    }

    std::string rebuildCommand(const QString& url) const
    {
        return "db rebuild " + shellQuoted(folder.path().toStdString()) + " --home " +
               shellQuoted(home.directory.toStdString()) + " --database " +
               shellQuoted(url.toStdString());
    }

    BigFolder folder;
    ProgramHome home;
    State before, after;
};

class KilledRebuild : public testing::TestWithParam<Backend>
{
};

INSTANTIATE_TEST_SUITE_P(Backends, KilledRebuild,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

TEST_P(KilledRebuild, LeavesTheDatabaseAsItWasAtEveryMoment)
{
    ScratchDatabase db(GetParam());
    TempDir work("tensa42-kill");
    Scenario scenario(db.url(), work.file("home"));
    int killedBefore = 0;
    for (const auto delay : {20ms, 100ms, 250ms, 500ms, 900ms, 1500ms}) {
        Child rebuild(scenario.rebuildCommand(db.url()));
        std::this_thread::sleep_for(delay);
        rebuild.kill();
        rebuild.wait();
        const State now = stateOf(scenario.home);
        if (now == scenario.after)
            break; // it finished before the kill: later kills have nothing left to take back
        EXPECT_EQ(now, scenario.before) << "killed after " << delay.count() << " ms";
        ++killedBefore;
    }
    EXPECT_GT(killedBefore, 0) << "no kill landed inside the rebuild";
    EXPECT_EQ(runCli(scenario.rebuildCommand(db.url())).status, 0);
    EXPECT_EQ(stateOf(scenario.home), scenario.after);
}

TEST_P(KilledRebuild, AReaderSeesTheOldTrialsOrTheNewOnesNeverAMix)
{
    ScratchDatabase db(GetParam());
    TempDir work("tensa42-reader");
    Scenario scenario(db.url(), work.file("home"));
    StoreService reader(scenario.home);
    ASSERT_TRUE(reader.open(StoreService::Access::Read)) << reader.error().toStdString();
    Child rebuild(scenario.rebuildCommand(db.url()), work.file("rebuild.txt"));
    std::set<size_t> seen;
    const auto end = std::chrono::steady_clock::now() + 60s;
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        TrialFilter filter;
        filter.withMetrics = false;
        const auto trials = reader.trials(filter);
        ASSERT_EQ(reader.failure(), StoreFailure::None) << reader.error().toStdString();
        std::map<QString, int64_t> now;
        for (const TrialRecord& t : trials)
            now[t.contentHash] = t.id;
        ASSERT_TRUE(now == scenario.before.trials || now == scenario.after.trials)
            << now.size() << " trials";
        seen.insert(now.size());
        done = now == scenario.after.trials;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(rebuild.wait(), 0) << readFileBytes(work.file("rebuild.txt"));
    EXPECT_TRUE(done);
}

// The trials with their metrics and flags are several statements: one snapshot for all of them,
// so that a trial the rebuild removes is never listed without its metrics. The rebuild runs to
// its commit between the reader's statement of the trials and that of their metrics.
TEST_P(KilledRebuild, AReaderOfTrialsWithTheirMetricsSeesOneMoment)
{
    ScratchDatabase db(GetParam());
    TempDir work("tensa42-reader");
    Scenario scenario(db.url(), work.file("home"));
    AthleteStore reader;
    ASSERT_TRUE(reader.open(db.location(), AthleteStore::Mode::Read))
        << reader.error().toStdString();
    std::optional<CliOutput> rebuilt;
    reader.connection().setBeforeStatement([&](const QString& sql) {
        if (!rebuilt && sql.contains(QLatin1String("FROM metrics")))
            rebuilt = runCli(scenario.rebuildCommand(db.url()));
    });
    const auto check = [](const std::vector<TrialRecord>& trials) {
        std::map<QString, int64_t> seen;
        for (const TrialRecord& t : trials) {
            seen[t.contentHash] = t.id;
            EXPECT_FALSE(t.metrics.empty()) << "trial " << t.id << " without its metrics";
        }
        return seen;
    };
    const auto during = reader.trials({});
    ASSERT_EQ(reader.failure(), StoreFailure::None) << reader.error().toStdString();
    ASSERT_TRUE(rebuilt.has_value()) << "the metrics were not read";
    ASSERT_EQ(rebuilt->status, 0) << rebuilt->out;
    EXPECT_EQ(check(during), scenario.before.trials) << "the moment the read began";
    reader.connection().setBeforeStatement({});
    EXPECT_EQ(check(reader.trials({})), scenario.after.trials) << "the next read";
}

// The server stopped as by a power cut while the rebuild runs; started again, it holds the
// database as it was before the rebuild.
TEST(KilledServer, LeavesTheDatabaseAsItWasBeforeTheRebuild)
{
    const std::string dir = "/tmp/tensa42-pgk-" + std::to_string(::getpid());
    const std::string script = std::string(TENSA42_SOURCE_DIR) + "/scripts/pg-test-server.sh";
    ASSERT_EQ(runShell("bash " + shellQuoted(script) + " start " + shellQuoted(dir)).status, 0);
    struct Stop
    {
        std::string command;
        ~Stop() { runShell(command); }
    } stop{"bash " + shellQuoted(script) + " stop " + shellQuoted(dir)};
    const QString server =
        QStringLiteral("postgresql://tensa42@/postgres?host=%1").arg(QString::fromStdString(dir));
    {
        RawConnection admin(server);
        admin.exec(QStringLiteral("CREATE DATABASE squad"));
    }
    const QString url =
        QStringLiteral("postgresql://tensa42@/squad?host=%1&connect_timeout=5&statement_timeout=10")
            .arg(QString::fromStdString(dir));
    TempDir work("tensa42-crash");
    Scenario scenario(url, work.file("home"));
    int crashed = 0;
    for (const auto delay : {40ms, 120ms, 300ms, 700ms}) {
        Child rebuild(scenario.rebuildCommand(url));
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(runShell("bash " + shellQuoted(script) + " crash " + shellQuoted(dir)).status, 0);
        const int status = rebuild.wait();
        ASSERT_EQ(runShell("bash " + shellQuoted(script) + " resume " + shellQuoted(dir)).status,
                  0);
        const State now = stateOf(scenario.home);
        if (now == scenario.after)
            break;
        EXPECT_EQ(status, 3) << "a failed database is exit status 3";
        EXPECT_EQ(now, scenario.before) << "the server stopped after " << delay.count() << " ms";
        ++crashed;
    }
    EXPECT_GT(crashed, 0) << "no stop landed inside the rebuild";
}

} // namespace
