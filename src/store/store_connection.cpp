#include "store/store_connection.h"

#include "store/statement_watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<int> connectionCounter{0};

// Serialises the first schema of a new PostgreSQL database, which has no table to lock yet.
constexpr qint64 kSchemaLockKey = 4242190019LL;

// Time for an answer to travel after the server's own bound has fired.
std::chrono::milliseconds graceAfter(int seconds)
{
    return std::chrono::seconds(seconds + std::clamp(seconds, 1, 5));
}

QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("Unable to free statement")) ||
                                 message.startsWith(QLatin1String("QSqlQuery::")) ||
                                 message.startsWith(QLatin1String("QSqlDatabasePrivate::")) ||
                                 message.startsWith(QLatin1String("QPSQLDriver::")) ||
                                 message.startsWith(QLatin1String("QSQLiteDriver::")) ||
                                 message.startsWith(QLatin1String("QSqlDatabase:"))))
        return;
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

// SQLite's primary result codes the store tells apart.
enum SqliteCode
{
    kSqlitePerm = 3,
    kSqliteBusy = 5,
    kSqliteLocked = 6,
    kSqliteReadOnly = 8,
    kSqliteIoErr = 10,
    kSqliteCorrupt = 11,
    kSqliteFull = 13,
    kSqliteCantOpen = 14,
    kSqliteTooBig = 18,
    kSqliteConstraint = 19,
    kSqliteMismatch = 20,
    kSqliteRange = 25,
    kSqliteNotADb = 26
};

SqlProblem sqliteProblem(int code)
{
    switch (code & 0xFF) {
    case kSqliteBusy:
    case kSqliteLocked:
        return SqlProblem::LockTimeout;
    case kSqliteReadOnly:
    case kSqlitePerm:
        return SqlProblem::ReadOnly;
    case kSqliteTooBig:
    case kSqliteConstraint:
    case kSqliteMismatch:
    case kSqliteRange:
        return SqlProblem::Data;
    case kSqliteIoErr:
    case kSqliteCorrupt:
    case kSqliteFull:
    case kSqliteCantOpen:
    case kSqliteNotADb:
    default:
        return SqlProblem::Other;
    }
}

SqlProblem postgresProblem(const QString& state)
{
    if (state.isEmpty())
        return SqlProblem::Connection; // the driver's own: no connection, or it broke
    if (state == QLatin1String("42501"))
        return SqlProblem::Permission;
    if (state == QLatin1String("55P03"))
        return SqlProblem::LockTimeout;
    if (state == QLatin1String("57014") || state == QLatin1String("25P03"))
        return SqlProblem::Timeout;
    if (state == QLatin1String("25006"))
        return SqlProblem::ReadOnly;
    const QString cls = state.left(2);
    if (cls == QLatin1String("08") || cls == QLatin1String("57"))
        return SqlProblem::Connection;
    if (cls == QLatin1String("22") || cls == QLatin1String("23") || cls == QLatin1String("54"))
        return SqlProblem::Data;
    return SqlProblem::Other;
}

// The right a statement needs on the table it is about: its verb, FOR UPDATE meaning UPDATE.
QString statementRight(const QString& sql)
{
    const QString verb = sql.section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb == QLatin1String("SELECT") && sql.contains(QLatin1String(" FOR UPDATE")))
        return QStringLiteral("UPDATE");
    if (verb == QLatin1String("LOCK"))
        return QStringLiteral("UPDATE");
    // An upsert needs both: either may be the one missing.
    if (verb == QLatin1String("INSERT") && sql.contains(QLatin1String("DO UPDATE")))
        return QStringLiteral("INSERT and UPDATE");
    if (verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE") ||
        verb == QLatin1String("DELETE") || verb == QLatin1String("SELECT"))
        return verb;
    return {};
}

// The table a writing statement writes ("INSERT INTO t", "UPDATE t", "DELETE FROM t",
// "LOCK TABLE t").
QString statementTarget(const QString& sql)
{
    static const QRegularExpression target(
        QStringLiteral("^(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM|LOCK\\s+TABLE)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = target.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

void keepSqlWarningsQuiet()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(quietHandler); });
}

StoreConnection::StoreConnection() = default;

StoreConnection::~StoreConnection()
{
    close();
}

QSqlDatabase StoreConnection::database() const
{
    return QSqlDatabase::database(name_, false);
}

void StoreConnection::close()
{
    if (name_.isEmpty())
        return;
    if (inTransaction_ && open_)
        (void)exec(QStringLiteral("ROLLBACK"));
    preparedBySql_.clear();
    prepared_.clear();
    live_.clear();
    {
        QSqlDatabase db = database();
        db.close();
    }
    watchdog_.reset();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
    open_ = false;
    inTransaction_ = false;
    savepointDepth_ = 0;
}

void StoreConnection::clearProblem()
{
    problem_ = SqlProblem::None;
    reason_.clear();
}

QString StoreConnection::message(const QString& what) const
{
    QString text = what;
    if (!reason_.isEmpty())
        text = what.isEmpty() ? reason_ : what + QStringLiteral(": ") + reason_;
    return QStringLiteral("database %1: %2").arg(location_.text, text);
}

bool StoreConnection::failOpen(SqlProblem problem, const QString& reason)
{
    problem_ = problem;
    reason_ = reason.simplified();
    const bool made = created_;
    close();
    if (made) {
        // Nothing of the new file is worth keeping.
        const QString path = location_.sqlitePath;
        if (QFileInfo(path).size() == 0)
            QFile::remove(path);
        created_ = false;
    }
    return false;
}

bool StoreConnection::open(const DatabaseLocation& location, Mode mode)
{
    keepSqlWarningsQuiet();
    close();
    location_ = location;
    mode_ = mode;
    created_ = false;
    role_.clear();
    clearProblem();
    postgres_ = location.backend == DatabaseLocation::Backend::Postgres;
    const QString driver = postgres_ ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return failOpen(SqlProblem::Other,
                        QStringLiteral("the Qt SQL driver %1 is not installed (Debian package %2)")
                            .arg(driver, postgres_ ? QStringLiteral("libqt6sql6-psql")
                                                   : QStringLiteral("libqt6sql6-sqlite")));
    name_ = QStringLiteral("tensa42-store-%1").arg(++connectionCounter);
    QSqlDatabase::addDatabase(driver, name_);
    const bool ok = postgres_ ? openPostgres() : openSqlite(mode);
    if (ok)
        open_ = true;
    return ok;
}

bool StoreConnection::openSqlite(Mode mode)
{
    const QString path = location_.sqlitePath;
    const QFileInfo file(path);
    if (!file.dir().exists())
        return failOpen(SqlProblem::Other,
                        QStringLiteral("the folder %1 does not exist").arg(file.path()));
    if (file.exists() && !file.isFile())
        return failOpen(SqlProblem::Other, QStringLiteral("not a file"));
    if (!file.exists()) {
        if (mode != Mode::Create)
            return failOpen(SqlProblem::Other, QStringLiteral("there is no such database file"));
        // It holds data about people: its owner only, and SQLite gives its -wal and -shm the
        // same mode.
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failOpen(SqlProblem::Other,
                            QStringLiteral("cannot create it: %1")
                                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (fd >= 0) {
            ::close(fd);
            created_ = true;
        }
    }
    const int busyMs = location_.lockTimeout * 1000;
    auto connect = [&](const QString& databaseName, const QString& options) {
        QSqlDatabase db = database();
        db.close();
        db.setDatabaseName(databaseName);
        db.setConnectOptions(options);
        if (!db.open()) {
            noteError(db.lastError(), QString());
            return false;
        }
        // Qt opens lazily and hides errors in tables(): ask SQLite itself, so that a damaged
        // file says so before anything is read or written.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            noteError(probe.lastError(), QString());
            if (reason_.isEmpty())
                reason_ = QStringLiteral("not an SQLite database");
            return false;
        }
        return true;
    };
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs);
    if (mode != Mode::Read) {
        if (connect(path, busy))
            return true;
        // SQLite cannot say why it cannot open what it must write: a read-only file, folder or
        // mount is the usual reason, and the one a user can mend.
        const QByteArray native = QFile::encodeName(path);
        const QByteArray folder = QFile::encodeName(file.absolutePath());
        if (::access(native.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK) != 0)
            return failOpen(SqlProblem::ReadOnly,
                            QStringLiteral("it cannot be written (a read-only file, folder or "
                                           "mount): ") +
                                reason_);
        return failOpen(problem_, reason_);
    }
    if (connect(path, busy + QStringLiteral(";QSQLITE_OPEN_READONLY")))
        return true;
    // A read-only folder or mount: SQLite cannot make the shared-memory file a reader of a WAL
    // database needs. Without changes waiting in a -wal file, the file alone is the database.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return failOpen(problem_, reason_ + QStringLiteral(" (its folder cannot be written and "
                                                           "changes wait in its -wal file)"));
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?mode=ro&immutable=1");
    clearProblem();
    if (!connect(uri, busy + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")))
        return failOpen(problem_, reason_);
    return true;
}

bool StoreConnection::openPostgres()
{
    QSqlDatabase db = database();
    const DatabaseLocation& l = location_;
    if (!l.host.isEmpty())
        db.setHostName(l.host);
    if (l.port > 0)
        db.setPort(l.port);
    if (!l.user.isEmpty())
        db.setUserName(l.user);
    db.setDatabaseName(l.database);
    QString options = QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                                     "keepalives_interval=%3;keepalives_count=%4;"
                                     "application_name=tensa42")
                          .arg(l.connectTimeout)
                          .arg(l.keepalivesIdle)
                          .arg(l.keepalivesInterval)
                          .arg(l.keepalivesCount);
    if (!l.sslMode.isEmpty())
        options += QStringLiteral(";sslmode=") + l.sslMode;
    db.setConnectOptions(options);
    // libpq bounds the connection; the statements Qt sends once connected are bounded here.
    watchdog_ = StatementWatchdog::forConnection(db);
    if (!guarded(l.connectTimeout, [&] { return db.open(); })) {
        if (!watchdogFired())
            noteError(db.lastError(), QString());
        return failOpen(SqlProblem::Connection, QStringLiteral("cannot connect: ") + reason_);
    }
    open_ = true;
    QStringList setup = {
        QStringLiteral("SET client_min_messages = warning"),
        QStringLiteral("SET statement_timeout = '%1s'").arg(l.statementTimeout),
        QStringLiteral("SET lock_timeout = '%1s'").arg(l.lockTimeout),
        QStringLiteral("SET idle_in_transaction_session_timeout = '%1s'").arg(l.idleTimeout),
    };
    if (mode_ == Mode::Read)
        setup << QStringLiteral("SET default_transaction_read_only = on");
    if (!clientName_.isEmpty()) {
        // Shown to another station waiting for this one's write lock.
        Query named = run(QStringLiteral("SELECT set_config('application_name', ?, false)"),
                          {clientName_.left(63)});
        if (!named)
            return failOpen(problem_, reason_);
    }
    // The web view's logins have a schema of their own, usable by the web view's role only.
    setup << QStringLiteral("SELECT set_config('search_path', current_setting('search_path') || "
                            "', tensa42_web', false)");
    for (const QString& sql : setup)
        if (!exec(sql))
            return failOpen(problem_, reason_);
    {
        Query who = run(QStringLiteral("SELECT current_user"));
        if (!who)
            return failOpen(problem_, reason_);
        if (who->next())
            role_ = who->value(0).toString();
    }
    return true;
}

bool StoreConnection::watchdogFired() const
{
    return watchdog_ && watchdog_->fired();
}

int StoreConnection::boundOf(const QString& sql) const
{
    const bool locking = sql.startsWith(QLatin1String("LOCK")) ||
                         sql.contains(QLatin1String("pg_advisory_xact_lock"));
    return locking ? std::min(location_.lockTimeout, location_.statementTimeout)
                   : location_.statementTimeout;
}

template <typename Call> bool StoreConnection::guarded(int seconds, Call call)
{
    if (!watchdog_)
        return call();
    if (watchdog_->fired()) {
        problem_ = SqlProblem::Timeout;
        return false;
    }
    watchdog_->arm(graceAfter(seconds));
    const bool ok = call();
    watchdog_->disarm();
    if (watchdog_->fired()) {
        // The connection is gone: nothing more is sent on it, and the next open makes a new one.
        open_ = false;
        problem_ = SqlProblem::Timeout;
        reason_ = QStringLiteral("the server did not answer within %1 s; the connection was "
                                 "given up (is the server or its machine stopped?)")
                      .arg(graceAfter(seconds).count() / 1000);
        return false;
    }
    return ok;
}

void StoreConnection::noteError(const QSqlError& error, const QString& sql)
{
    QString text = error.databaseText().simplified();
    if (text.isEmpty())
        text = error.text().simplified();
    if (postgres_) {
        problem_ = postgresProblem(error.nativeErrorCode());
        switch (problem_) {
        case SqlProblem::Permission:
            text = permissionText(text, sql);
            break;
        case SqlProblem::LockTimeout:
            text = QStringLiteral("another program holds the write lock; gave up after %1 s "
                                  "(lock_timeout)")
                       .arg(location_.lockTimeout);
            lockWaited_ = true;
            break;
        case SqlProblem::Timeout:
            if (error.nativeErrorCode() == QLatin1String("57014"))
                text = QStringLiteral("a statement took longer than %1 s (statement_timeout)")
                           .arg(location_.statementTimeout);
            break;
        case SqlProblem::ReadOnly:
            text = QStringLiteral("it is open for reading only");
            break;
        default:
            break;
        }
    } else {
        bool number = false;
        const int code = error.nativeErrorCode().toInt(&number);
        problem_ = number ? sqliteProblem(code) : SqlProblem::Other;
        if (problem_ == SqlProblem::LockTimeout)
            text = QStringLiteral("another program is writing to it; gave up after %1 s%2")
                       .arg(location_.lockTimeout)
                       .arg(sqliteWriter());
        else if (problem_ == SqlProblem::ReadOnly)
            text =
                QStringLiteral("it cannot be written (a read-only file, folder or mount): ") + text;
    }
    // A server that went away mid-statement says nothing: the user is told what happened.
    if (text.isEmpty())
        text = problem_ == SqlProblem::Connection
                   ? QStringLiteral("the connection to the server was lost (did the server stop?)")
                   : QStringLiteral("it failed without saying why");
    reason_ = text;
}

QString StoreConnection::permissionText(const QString& serverText, const QString& sql) const
{
    const QString role = role_.isEmpty() ? location_.user : role_;
    static const QRegularExpression object(
        QStringLiteral("permission denied for (table|sequence|schema|database) ([^\\s:]+)"
                       "(?::\\s*(.+))?"));
    const QRegularExpressionMatch m = object.match(serverText);
    if (!m.hasMatch()) {
        if (serverText.startsWith(QLatin1String("must be owner")))
            return QStringLiteral("permission denied: the role %1 does not own the tables; their "
                                  "owner updates the schema (tensa42-cli db upgrade)")
                .arg(role);
        return QStringLiteral("permission denied: ") + serverText;
    }
    const QString kind = m.captured(1), name = m.captured(2);
    // A rule of the tables that says why (a trigger's own words): no right is missing.
    if (!m.captured(3).isEmpty())
        return QStringLiteral("permission denied to the role %1: %2").arg(role, m.captured(3));
    if (kind == QLatin1String("schema"))
        return QStringLiteral("permission denied: the role %1 cannot create or change tables in "
                              "schema %2; the database's owner sets them up "
                              "(tensa42-cli db upgrade)")
            .arg(role, name);
    if (kind == QLatin1String("sequence"))
        return QStringLiteral("permission denied: the role %1 needs USAGE on sequence %2")
            .arg(role, name);
    if (kind == QLatin1String("database"))
        return QStringLiteral("permission denied: the role %1 needs CONNECT on database %2")
            .arg(role, name);
    if (name == QLatin1String("store_lock"))
        return QStringLiteral("permission denied: the role %1 may not write to this database "
                              "(a station's role needs SELECT, INSERT, UPDATE and DELETE on its "
                              "tables)")
            .arg(role);
    QString right = statementRight(sql);
    const QString target = statementTarget(sql);
    if (right.isEmpty() || (!target.isEmpty() && target != name))
        right = QStringLiteral("SELECT");
    return QStringLiteral("permission denied: the role %1 needs %2 on %3").arg(role, right, name);
}

Query& Query::operator=(Query&& other) noexcept
{
    if (this != &other) {
        finish();
        q_ = std::move(other.q_);
    }
    return *this;
}

Query::~Query()
{
    finish();
}

void Query::finish()
{
    if (q_) {
        q_->finish();
        q_.reset();
    }
}

Query StoreConnection::run(const QString& sql, const QVariantList& values)
{
    if (!open_) {
        if (problem_ == SqlProblem::None) {
            problem_ = SqlProblem::Connection;
            reason_ = QStringLiteral("it is not open");
        }
        return {};
    }
    if (beforeStatement_)
        beforeStatement_(sql);
    std::shared_ptr<QSqlQuery> q;
    if (const auto it = preparedBySql_.constFind(sql); it != preparedBySql_.constEnd()) {
        // Still being read (the same text run again inside a loop over its rows): a new one.
        if ((*it)->query.use_count() == 1) {
            prepared_.splice(prepared_.begin(), prepared_, *it);
            q = prepared_.front().query;
        }
    }
    if (!q) {
        auto made = std::make_shared<QSqlQuery>(database());
        // Rows are read once, in order: no copy of a whole result kept for going back.
        made->setForwardOnly(true);
        if (!guarded(location_.statementTimeout, [&] { return made->prepare(sql); })) {
            if (!watchdogFired())
                noteError(made->lastError(), sql);
            return {};
        }
        q = std::move(made);
        if (!preparedBySql_.contains(sql)) {
            prepared_.push_front({sql, q});
            preparedBySql_.insert(sql, prepared_.begin());
            // Texts that vary with the data (lists of values) would otherwise pile up.
            for (auto it = prepared_.end();
                 static_cast<int>(prepared_.size()) > kPreparedKept && it != prepared_.begin();) {
                --it;
                if (it->query.use_count() > 1)
                    continue;
                preparedBySql_.remove(it->sql);
                it = prepared_.erase(it);
            }
        }
    }
    for (int i = 0; i < values.size(); ++i) {
        // Text columns are never NULL: a null QString binds as NULL, so bind "" instead.
        if (values[i].typeId() == QMetaType::QString && values[i].toString().isNull())
            q->bindValue(i, QStringLiteral(""));
        else
            q->bindValue(i, values[i]);
    }
    if (!guarded(boundOf(sql), [&] { return q->exec(); })) {
        if (!watchdogFired())
            noteError(q->lastError(), sql);
        q->finish();
        return {};
    }
    std::erase_if(live_, [](const std::weak_ptr<QSqlQuery>& w) { return w.expired(); });
    live_.push_back(q);
    return Query(std::move(q));
}

bool StoreConnection::exec(const QString& sql)
{
    if (!open_) {
        if (problem_ == SqlProblem::None) {
            problem_ = SqlProblem::Connection;
            reason_ = QStringLiteral("it is not open");
        }
        return false;
    }
    QSqlQuery q(database());
    if (!guarded(boundOf(sql), [&] { return q.exec(sql); })) {
        if (!watchdogFired())
            noteError(q.lastError(), sql);
        return false;
    }
    return true;
}

bool StoreConnection::beginWrite(const QString& lockTable)
{
    if (!postgres_) {
        if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        inTransaction_ = true;
        return true;
    }
    if (!exec(QStringLiteral("BEGIN")))
        return false;
    inTransaction_ = true;
    // A lock only writers may take (it needs UPDATE on the table), waited for at most
    // lock_timeout.
    const bool locked =
        !lockTable.isEmpty()
            ? exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(lockTable))
            : exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemaLockKey));
    if (!locked) {
        rollback();
        if (lockWaited_) {
            lockWaited_ = false;
            const QString holder = postgresWriter();
            if (!holder.isEmpty())
                reason_ += holder;
        }
        return false;
    }
    return true;
}

QString StoreConnection::postgresWriter()
{
    // Who holds the lock, as the server knows the session: its program, machine and station
    // (application_name), its role and address.
    const SqlProblem problem = problem_;
    const QString why = reason_;
    QString holder;
    {
        Query q = run(QStringLiteral(
            "SELECT a.application_name, a.usename, COALESCE(host(a.client_addr), 'this server') "
            "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid WHERE l.relation = "
            "to_regclass('store_lock') AND l.granted AND l.pid <> pg_backend_pid() LIMIT 1"));
        if (q && q->next())
            holder =
                QStringLiteral("; it is held by %1 (role %2, from %3)")
                    .arg(q->value(0).toString(), q->value(1).toString(), q->value(2).toString());
    }
    problem_ = problem;
    reason_ = why;
    return holder;
}

QString StoreConnection::sqliteWriter() const
{
    // SQLite takes the write lock of a WAL database as a POSIX lock on one byte of its -shm file
    // (byte 120), of another one on the file's reserved byte: the system names the process.
    const auto holderOf = [](const QString& path, off_t at) -> pid_t {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 0;
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = at;
        lock.l_len = 1;
        const bool asked = ::fcntl(fd, F_GETLK, &lock) == 0;
        ::close(fd);
        return asked && lock.l_type != F_UNLCK ? lock.l_pid : 0;
    };
    pid_t pid = holderOf(location_.sqlitePath + QStringLiteral("-shm"), 120);
    if (pid == 0)
        pid = holderOf(location_.sqlitePath, 0x40000001);
    if (pid <= 0)
        return {};
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QString what;
    if (cmdline.open(QIODevice::ReadOnly)) {
        QStringList words;
        for (const QByteArray& w : cmdline.read(4096).split('\0'))
            if (!w.isEmpty() && words.size() < 3)
                words << QString::fromLocal8Bit(w).simplified().left(40);
        if (!words.isEmpty())
            words.front() = QFileInfo(words.front()).fileName();
        what = words.join(QLatin1Char(' '));
    }
    return what.isEmpty() ? QStringLiteral(" (process %1 holds it)").arg(pid)
                          : QStringLiteral(" (process %1, %2, holds it)").arg(pid).arg(what);
}

bool StoreConnection::beginRead()
{
    if (!exec(postgres_ ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                        : QStringLiteral("BEGIN")))
        return false;
    inTransaction_ = true;
    return true;
}

void StoreConnection::finishLive()
{
    for (const std::weak_ptr<QSqlQuery>& w : live_)
        if (const auto q = w.lock())
            q->finish();
    live_.clear();
}

bool StoreConnection::commit()
{
    // SQLite commits nothing while a statement of the transaction is still open (an INSERT's
    // RETURNING rows not read to their end).
    finishLive();
    if (exec(QStringLiteral("COMMIT"))) {
        inTransaction_ = false;
        savepointDepth_ = 0;
        return true;
    }
    rollback();
    return false;
}

void StoreConnection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    savepointDepth_ = 0;
    if (!open_)
        return;
    finishLive();
    const SqlProblem problem = problem_;
    const QString why = reason_;
    (void)exec(QStringLiteral("ROLLBACK"));
    problem_ = problem;
    reason_ = why;
}

bool StoreConnection::savepoint()
{
    if (!exec(QStringLiteral("SAVEPOINT s%1").arg(savepointDepth_ + 1)))
        return false;
    ++savepointDepth_;
    return true;
}

bool StoreConnection::releaseSavepoint()
{
    if (savepointDepth_ == 0)
        return true;
    if (!exec(QStringLiteral("RELEASE SAVEPOINT s%1").arg(savepointDepth_)))
        return false;
    --savepointDepth_;
    return true;
}

bool StoreConnection::rollbackToSavepoint()
{
    if (savepointDepth_ == 0)
        return false;
    const SqlProblem problem = problem_;
    const QString why = reason_;
    const bool ok = exec(QStringLiteral("ROLLBACK TO SAVEPOINT s%1").arg(savepointDepth_)) &&
                    exec(QStringLiteral("RELEASE SAVEPOINT s%1").arg(savepointDepth_));
    if (!ok)
        return false;
    --savepointDepth_;
    problem_ = problem;
    reason_ = why;
    return true;
}

WriteTransaction::WriteTransaction(StoreConnection& connection, const QString& lockTable)
    : c_(connection)
{
    active_ = c_.beginWrite(lockTable);
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::commit()
{
    if (!active_)
        return false;
    active_ = false;
    return c_.commit();
}

void WriteTransaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    c_.rollback();
}

ReadSnapshot::ReadSnapshot(StoreConnection& connection) : c_(connection)
{
    if (c_.inTransaction()) {
        ok_ = true;
        return;
    }
    own_ = ok_ = c_.beginRead();
}

ReadSnapshot::~ReadSnapshot()
{
    // Nothing was written; the problem of a failed read stays for the caller.
    if (own_)
        c_.rollback();
}

Savepoint::Savepoint(StoreConnection& connection) : c_(connection)
{
    active_ = c_.savepoint();
}

Savepoint::~Savepoint()
{
    if (active_)
        (void)rollback();
}

bool Savepoint::release()
{
    if (!active_)
        return false;
    active_ = false;
    return c_.releaseSavepoint();
}

bool Savepoint::rollback()
{
    if (!active_)
        return false;
    active_ = false;
    return c_.rollbackToSavepoint();
}
