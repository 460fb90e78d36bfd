#pragma once

// The web view's tests talk to a real "tensa42-cli serve" over real HTTP: a server process of
// its own per fixture, on a free port of the loopback, over an SQLite home or a database of the
// throwaway PostgreSQL server; a small HTTP client over plain sockets.

#include "../cli/run_cli.h"
#include "../store/store_fixtures.h"
#include "http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- the server process ------------------------------------------------------------------

class ServerProcess
{
  public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
    }

    // Starts "tensa42-cli serve ARGS --listen LISTEN" and waits for its port.
    bool start(const std::vector<std::string>& args, const std::string& listen = "127.0.0.1:0")
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        const std::string cli = cliPath();
        std::vector<std::string> argv = {cli, "serve", "--listen", listen};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            std::vector<char*> list;
            for (std::string& a : argv)
                list.push_back(a.data());
            list.push_back(nullptr);
            ::execv(cli.c_str(), list.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
        // The first line says where it listens; a server that cannot start says nothing.
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 120000) <= 0 || ::read(out_, &c, 1) != 1)
                return false;
            line += c;
        }
        const size_t colon = line.rfind(':');
        port_ = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        return port_ > 0;
    }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && !exited(); }

    // SIGTERM, then the exit status (a sanitizer that found a leak or an error makes it
    // non-zero); -1 when it did not end by itself.
    int stop()
    {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1200; ++i) { // a generous minute
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

  private:
    bool exited() const
    {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == pid_;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

// ---- a home with a squad and logins --------------------------------------------------------

inline constexpr const char* kCoachPassword = "coach-secret-1";
inline constexpr const char* kAthletePassword = "athlete-secret-2";
inline constexpr const char* kHostileName = "<script>alert(1)</script>";

// The squad's recordings imported into the database, Anna renamed to a script, Ben in a team
// with quotes in its name, a coach "coach" and Ben's own login "ben".
struct WebSquad
{
    Backend backend;
    ScratchDatabase database;
    SquadFolder squad;
    TempDir home{"tensa42-web-home"};
    int64_t anna = 0;
    int64_t ben = 0;

    explicit WebSquad(Backend b) : backend(b), database(b) {}

    // --home for SQLite (the home's tensa42.db), --database for PostgreSQL.
    std::vector<std::string> where() const
    {
        if (backend == Backend::Sqlite)
            return {"--home", home.path().string()};
        return {"--home", home.path().string(), "--database", database.url().toStdString()};
    }
    std::string whereText() const
    {
        std::string text;
        for (const std::string& a : where())
            text += " '" + a + "'";
        return text;
    }
    DatabaseLocation location() const
    {
        if (backend == Backend::Sqlite) {
            DatabaseLocation l;
            QString error;
            parseDatabaseLocation(QString::fromStdString(home.file("tensa42.db")), l, error);
            return l;
        }
        return database.location();
    }

    void fill()
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(location())) << store.error().toStdString();
        const ImportSummary s = store.importFolders({squad.path()});
        ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
        ASSERT_EQ(s.added, SquadFolder::kRecordings);
        const auto annas = store.athletesNamed(QStringLiteral("Anna Berg"));
        const auto bens = store.athletesNamed(QStringLiteral("Ben Ott"));
        ASSERT_EQ(annas.size(), 1u);
        ASSERT_EQ(bens.size(), 1u);
        anna = annas.front().id;
        ben = bens.front().id;
        ASSERT_TRUE(store.renameAthlete(anna, QString::fromLatin1(kHostileName)));
        ASSERT_TRUE(store.setTeam(ben, QStringLiteral("U21 \"A\" & <B> %2")));
        store.close();
        addUser("coach", "--role coach", kCoachPassword);
        addUser("ben", "--role athlete --athlete " + std::to_string(ben), kAthletePassword);
    }

    void addUser(const std::string& name, const std::string& role, const std::string& password)
    {
        const CliOutput r =
            runShell("printf '%s\\n' '" + password + "' | '" + cliPath() + "' db user add " + name +
                     " " + role + " --password-stdin" + whereText());
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(r.out.find(password), std::string::npos) << "the password was printed";
    }
};

// A squad of `count` athletes for the board on a television: each with countermovement jumps
// on the two days before today and one today, the first names outside Windows-1252, in two
// teams. Added to the home's database.
inline void fillBigSquad(WebSquad& squad, int count)
{
    const std::filesystem::path folder = squad.home.path() / "big";
    std::filesystem::create_directories(folder);
    const int64_t today = std::time(nullptr) - 60;
    const std::vector<std::string> names = {"Łucja Żak", "李小龍", "Zoë O'Brien"};
    for (int a = 0; a < count; ++a) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "Athlete %02d", a);
        const std::string name = a < static_cast<int>(names.size()) ? names[a] : fallback;
        for (int day = 2; day >= 0; --day) {
            SimulatedTest sim = simulatedJump(0.28 + 0.002 * a + 0.01 * day, 60.0 + a % 20,
                                              static_cast<uint64_t>(100 + a * 3 + day));
            ASSERT_TRUE(sim.recorded);
            // The data file keeps a Windows-1252 name; the database has the name as typed.
            saveSimulated(
                (folder / ("a" + std::to_string(a) + "-" + std::to_string(day) + ".v42")).string(),
                subjectNamed(fallback, Sex::Female), sim,
                static_cast<int32_t>(today - day * 86400 - a));
        }
    }
    AthleteStore store;
    ASSERT_TRUE(store.open(squad.location())) << store.error().toStdString();
    const ImportSummary s = store.importFolders({QString::fromStdString(folder.string())});
    ASSERT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    for (int a = 0; a < count; ++a) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "Athlete %02d", a);
        const auto found = store.athletesNamed(QString::fromLatin1(fallback));
        ASSERT_EQ(found.size(), 1u) << fallback;
        if (a < static_cast<int>(names.size())) {
            ASSERT_TRUE(store.renameAthlete(found.front().id, QString::fromStdString(names[a])));
        }
        ASSERT_TRUE(
            store.setTeam(found.front().id, a % 2 ? QStringLiteral("U19") : QStringLiteral("U17")));
    }
}
