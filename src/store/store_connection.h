#pragma once

// One connection to the athlete database and what differs between its two backends: how it is
// opened (read-only for reading, a new SQLite file readable by its owner only), the bounded
// waits (a server's timeouts and keepalives, a client-side watchdog for a server that stopped
// answering, SQLite's busy wait), the write lock, transactions and savepoints, and the reasons
// of failures as one line that names the database and tells a missing right, a timeout, a lost
// server and a bad value apart.
//
// Threads: a connection belongs to the thread that opened it; only its watchdog runs on a thread
// of its own, and all it does is shut the connection's socket when a call overruns its bound.

#include "store/database_location.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <QHash>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QSqlQuery;
class QSqlError;
class StatementWatchdog;

// The rows of one statement run. The statement is finished (its rows let go, so it can run
// again) when this goes out of scope, on every path.
class Query
{
  public:
    Query() = default;
    Query(Query&& other) noexcept = default;
    Query& operator=(Query&& other) noexcept;
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query();

    [[nodiscard]] explicit operator bool() const { return q_ != nullptr; }
    [[nodiscard]] bool operator==(std::nullptr_t) const { return q_ == nullptr; }
    QSqlQuery* operator->() const { return q_.get(); }
    QSqlQuery& operator*() const { return *q_; }
    // Lets the rows go before the end of the scope.
    void finish();

  private:
    friend class StoreConnection;
    explicit Query(std::shared_ptr<QSqlQuery> q) : q_(std::move(q)) {}
    std::shared_ptr<QSqlQuery> q_;
};

// What kind of failure the last statement met, so that callers tell a file's bad value from a
// database that failed.
enum class SqlProblem
{
    None,
    Data,        // a value the database refuses: the file's fault, the connection is fine
    Permission,  // the role lacks a right
    LockTimeout, // another program held the write lock for longer than the bound
    Timeout,     // a statement ran longer than its bound, or the server stopped answering
    Connection,  // no connection, or it was lost
    ReadOnly,    // a write on a read-only database, file or mount
    Other        // anything else the database says (a full disk, a damaged file ...)
};

class StoreConnection
{
  public:
    enum class Mode
    {
        Read,  // never writes: a read-only SQLite open (immutable when its folder is read-only),
               // a read-only PostgreSQL session
        Write, // the database must be there
        Create // an SQLite file is made when missing (mode 0600)
    };

    StoreConnection();
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    // The program, machine and station a server shows for this connection (to someone waiting
    // for its write lock). Before open().
    void setClientName(const QString& name) { clientName_ = name; }
    // False with error(); when the SQLite file was made here, created() says so.
    [[nodiscard]] bool open(const DatabaseLocation& location, Mode mode);
    void close();
    [[nodiscard]] bool isOpen() const { return open_; }
    [[nodiscard]] bool created() const { return created_; }
    [[nodiscard]] bool isPostgres() const { return postgres_; }
    [[nodiscard]] bool readOnly() const { return mode_ == Mode::Read; }
    [[nodiscard]] const DatabaseLocation& location() const { return location_; }
    // The PostgreSQL role the connection logged in as; empty for SQLite.
    [[nodiscard]] const QString& role() const { return role_; }
    QSqlDatabase database() const;

    // A statement with its values bound; empty on failure (see problem()). Prepared statements
    // are kept for the next run of the same text, the most recently used few of them.
    [[nodiscard]] Query run(const QString& sql, const QVariantList& values = {});
    // A statement without values, not kept.
    [[nodiscard]] bool exec(const QString& sql);
    [[nodiscard]] bool inTransaction() const { return inTransaction_; }
    // Called with each statement's text before run() runs it, on the connection's thread: lets a
    // test put another program's commit between two statements of one read.
    void setBeforeStatement(std::function<void(const QString& sql)> call)
    {
        beforeStatement_ = std::move(call);
    }
    // How many prepared statements are kept at most.
    static constexpr int kPreparedKept = 48;
    [[nodiscard]] int preparedCount() const { return static_cast<int>(prepared_.size()); }

    // The last failure: its kind and its reason in one line (without the database's name).
    [[nodiscard]] SqlProblem problem() const { return problem_; }
    [[nodiscard]] const QString& reason() const { return reason_; }
    // "database X: " + what + ": " + the reason, or what alone when there is no reason.
    [[nodiscard]] QString message(const QString& what) const;
    // Forget the last failure (after it was handled).
    void clearProblem();
    // A failure that is the database's, not a value's: the caller stops.
    [[nodiscard]] bool failed() const
    {
        return problem_ != SqlProblem::None && problem_ != SqlProblem::Data;
    }

  private:
    friend class WriteTransaction;
    friend class ReadSnapshot;
    friend class Savepoint;
    // A write transaction, after the write lock: SQLite's (BEGIN IMMEDIATE), PostgreSQL's lock of
    // a table (store_lock: a role without the right to write it cannot take it), each waited
    // for at most the lock bound. An empty lockTable: an advisory lock instead, for a database
    // that has no table yet.
    [[nodiscard]] bool beginWrite(const QString& lockTable);
    // A read transaction: one snapshot for several statements.
    [[nodiscard]] bool beginRead();
    [[nodiscard]] bool commit();
    void rollback();
    [[nodiscard]] bool savepoint();
    [[nodiscard]] bool releaseSavepoint();
    [[nodiscard]] bool rollbackToSavepoint();

    void finishLive();
    // Who holds the write lock, as a clause for the message; empty when it cannot be told.
    QString postgresWriter();
    QString sqliteWriter() const;
    bool openSqlite(Mode mode);
    bool openPostgres();
    bool failOpen(SqlProblem problem, const QString& reason);
    void noteError(const QSqlError& error, const QString& sql);
    QString permissionText(const QString& serverText, const QString& sql) const;
    [[nodiscard]] bool watchdogFired() const;
    // The bound of a statement in seconds: a lock's wait or a statement's run.
    [[nodiscard]] int boundOf(const QString& sql) const;
    // Runs call under the watchdog (PostgreSQL) with the bound of a statement.
    template <typename Call> bool guarded(int seconds, Call call);

    DatabaseLocation location_;
    Mode mode_ = Mode::Read;
    QString name_; // Qt's connection name
    bool open_ = false;
    bool created_ = false;
    bool postgres_ = false;
    bool inTransaction_ = false;
    int savepointDepth_ = 0;
    QString role_;
    QString clientName_;
    bool lockWaited_ = false; // the last failure was a wait for the write lock
    SqlProblem problem_ = SqlProblem::None;
    QString reason_;
    // Most recently used first; a statement still being read is never handed out twice.
    struct Prepared
    {
        QString sql;
        std::shared_ptr<QSqlQuery> query;
    };
    std::list<Prepared> prepared_;
    QHash<QString, std::list<Prepared>::iterator> preparedBySql_;
    // Every statement handed out and maybe still open, finished before a transaction ends.
    std::vector<std::weak_ptr<QSqlQuery>> live_;
    std::unique_ptr<StatementWatchdog> watchdog_;
    std::function<void(const QString&)> beforeStatement_;
};

// A write transaction as an object: begun under the write lock when made, rolled back when it
// goes out of scope without commit(), whatever path leaves the scope.
class WriteTransaction
{
  public:
    explicit WriteTransaction(StoreConnection& connection,
                              const QString& lockTable = QStringLiteral("store_lock"));
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Begun; when not, the connection's problem() says why.
    [[nodiscard]] bool ok() const { return active_; }
    [[nodiscard]] bool commit();
    void rollback();

  private:
    StoreConnection& c_;
    bool active_ = false;
};

// One snapshot for the statements of a read that spans several, on both backends: a writer that
// commits meanwhile is seen by all of them or by none. Inside an open transaction it is that
// one's. Ends when it goes out of scope.
class ReadSnapshot
{
  public:
    explicit ReadSnapshot(StoreConnection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }

  private:
    StoreConnection& c_;
    bool own_ = false;
    bool ok_ = false;
};

// A savepoint inside a write transaction: one file's part of an import, taken back alone when
// a value of it is refused. Taken back when it goes out of scope unreleased.
class Savepoint
{
  public:
    explicit Savepoint(StoreConnection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    [[nodiscard]] bool ok() const { return active_; }
    [[nodiscard]] bool release();
    // Takes the part back, keeping the problem that made it fail; false when that failed too.
    [[nodiscard]] bool rollback();

  private:
    StoreConnection& c_;
    bool active_ = false;
};

// Qt SQL's own warnings ("Unable to free statement", "database not open") are left out of
// standard error: the store says what failed in its own words. Installed once per process.
void keepSqlWarningsQuiet();
