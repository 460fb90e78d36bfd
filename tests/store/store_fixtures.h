#pragma once

// Databases and data files for the store tests: a fresh SQLite file or a fresh database on the
// throwaway PostgreSQL server that CTest starts (TENSA42_TEST_POSTGRES), and a small squad's
// folder of recordings made in-process from the plate model.

#include "core/datafiles/data_file.h"
#include "core/sim/simulated_test.h"
#include "store/athlete_store.h"
#include "store/program_home.h"
#include "store/store_service.h"
#include "temp_dir.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

// Texts in failures as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

enum class Backend
{
    Sqlite,
    Postgres
};

inline std::string backendName(const testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The server's URL for the database "postgres"; empty (and a failure) when the tests were not
// started through CTest, which starts the server.
inline QString postgresAdminUrl()
{
    const QString url = qEnvironmentVariable("TENSA42_TEST_POSTGRES");
    if (url.isEmpty())
        ADD_FAILURE() << "TENSA42_TEST_POSTGRES is not set: run the store tests through ctest, "
                         "which starts their PostgreSQL server";
    return url;
}

// One empty database for a test, dropped at the end.
class ScratchDatabase
{
  public:
    explicit ScratchDatabase(Backend backend) : backend_(backend)
    {
        if (backend == Backend::Sqlite) {
            url_ = QString::fromStdString(dir_.file("tensa42.db"));
            return;
        }
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("t42_%1_%2").arg(::getpid()).arg(++counter);
        admin("CREATE DATABASE " + name_);
        url_ = postgresAdminUrl();
        url_.replace(QStringLiteral("/postgres?"), QStringLiteral("/") + name_ + QLatin1Char('?'));
    }
    ~ScratchDatabase()
    {
        if (backend_ == Backend::Postgres)
            admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& url() const { return url_; }
    DatabaseLocation location() const
    {
        DatabaseLocation location;
        QString error;
        EXPECT_TRUE(parseDatabaseLocation(url_, location, error)) << error.toStdString();
        return location;
    }
    const TempDir& dir() const { return dir_; }

  private:
    // Statements on the server's own database (names are made here, from numbers).
    static void admin(const QString& sql)
    {
        DatabaseLocation server;
        QString error;
        ASSERT_TRUE(parseDatabaseLocation(postgresAdminUrl(), server, error))
            << error.toStdString();
        const QString connection = QStringLiteral("admin");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(server.host);
            db.setUserName(server.user);
            db.setDatabaseName(server.database);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    Backend backend_;
    TempDir dir_{"tensa42-store"};
    QString url_;
    QString name_;
};

// A connection of the test's own to a database, for what the store must live with: tables made
// by an older program, a lock held by another session, rows looked at directly.
class RawConnection
{
  public:
    explicit RawConnection(const QString& url)
    {
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("raw-%1").arg(++counter);
        DatabaseLocation l;
        QString error;
        EXPECT_TRUE(parseDatabaseLocation(url, l, error)) << error.toStdString();
        const bool postgres = l.backend == DatabaseLocation::Backend::Postgres;
        QSqlDatabase db = QSqlDatabase::addDatabase(
            postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name_);
        if (postgres) {
            db.setHostName(l.host);
            db.setUserName(l.user);
            db.setDatabaseName(l.database);
        } else {
            db.setDatabaseName(l.sqlitePath);
        }
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    bool exec(const QString& sql)
    {
        QSqlQuery q(db());
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    // The first column of the first row, or an empty variant.
    QVariant value(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }

  private:
    QString name_;
};

// A program home in directory using the database url, its recordings in dataDirectory (the
// home's DATA when empty).
inline ProgramHome homeFor(const QString& url, const std::string& directory,
                           const std::string& dataDirectory = {})
{
    std::filesystem::create_directories(directory);
    ProgramHome home;
    QString error;
    EXPECT_TRUE(resolveProgramHome(QString::fromStdString(directory), url, home, error))
        << error.toStdString();
    if (!dataDirectory.empty())
        home.dataDirectory = QString::fromStdString(dataDirectory);
    return home;
}

// Saves a recording of the plate model under a subject.
inline void saveSimulated(const std::string& path, const SubjectInfo& subject, SimulatedTest& sim,
                          int32_t startTime)
{
    sim.test->startTime = startTime;
    const FileResult saved = saveTestFile(path, subject, *sim.test);
    ASSERT_TRUE(saved.ok) << saved.message;
}

inline SimulatedTest simulatedJump(double height, double mass, uint64_t seed)
{
    SimulatedTestOptions options;
    options.seed = seed;
    options.limit = 7000;
    return simulateTest({Activity::stand(mass, 4.5), Activity::countermovementJump(height),
                         Activity::stand(0.0, 1.0)},
                        options);
}

inline SimulatedTest simulatedPress(uint64_t seed, bool repetitions)
{
    SimulatedTestOptions options;
    options.kind = TestKind::Force;
    options.settle = 0;
    options.seed = seed;
    if (repetitions) {
        options.mode = AcqMode::Repetitions;
        options.limit = 3;
    } else {
        options.limit = 2500;
    }
    return simulateTest(
        {Activity::empty(0.3), Activity::repetitions({700.0, 900.0, 800.0}), Activity::empty(0.5)},
        options);
}

inline SubjectInfo subjectNamed(const std::string& name, Sex sex)
{
    SubjectInfo s;
    s.name = name;
    s.sex = sex;
    s.age = 24;
    s.height = 180;
    return s;
}

// The testing day of the board tests, 2026-03-14, at a local time.
inline int64_t testingDayAt(int hour, int minute)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 14;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

// The squad: Anna (3 jumps, one of them with a mismatched body mass, flagged), Ben (2 jumps, a
// force test, a repetitions test), one unreadable file and one copy of a jump under another
// name, in subfolders. Start times are one day apart from 2026-09-01 12:00 UTC.
struct SquadFolder
{
    TempDir dir{"tensa42-squad"};
    std::map<std::string, double> heights; // file name -> true jump height in cm
    static constexpr int32_t kFirstDay = 1788264000;

    SquadFolder()
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir.path() / "week1");
        fs::create_directories(dir.path() / "week2");
        const SubjectInfo anna = subjectNamed("Anna Berg", Sex::Female);
        const SubjectInfo ben = subjectNamed("Ben Ott", Sex::Male);
        int day = 0;
        auto jump = [&](const std::string& name, const SubjectInfo& who, double height, double mass,
                        uint64_t seed, bool heavy = false) {
            SimulatedTest sim = simulatedJump(height, mass, seed);
            ASSERT_TRUE(sim.recorded);
            if (heavy)
                sim.test->bodyMass *= 1.05f;
            saveSimulated(dir.file(name), who, sim, kFirstDay + 86400 * day++);
            heights[name] = height * 100.0;
        };
        jump("week1/anna1.v42", anna, 0.30, 62.0, 11);
        jump("week1/ben1.v42", ben, 0.40, 80.0, 12);
        jump("week2/anna2.v42", anna, 0.32, 62.0, 13);
        jump("week2/anna3.v42", anna, 0.28, 62.0, 14, true);
        jump("week2/ben2.v42", ben, 0.42, 80.0, 15);
        SimulatedTest press = simulatedPress(16, false);
        saveSimulated(dir.file("week1/ben-press.t42"), ben, press, kFirstDay + 86400 * day++);
        SimulatedTest reps = simulatedPress(17, true);
        saveSimulated(dir.file("week2/ben-reps.t42"), ben, reps, kFirstDay + 86400 * day++);
        std::ofstream(dir.file("week2/broken.v42")) << "not a data file";
        std::ofstream(dir.file("week2/notes.txt")) << "not a recording";
        fs::copy_file(dir.file("week1/anna1.v42"), dir.file("week2/anna1-copy.v42"));
    }

    QString path() const { return QString::fromStdString(dir.path().string()); }
    static constexpr int kRecordings = 7;
};
