#include "store/athlete_store.h"

#include "core/datafiles/cp1252.h"
#include "core/version.h"
#include "store/analysis_settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <thread>

namespace {

std::atomic<int> connectionCounter{0};

// Serialises athlete look-ups and trial inserts of several programs on one server.
constexpr qint64 kWriteLockKey = 4242190019LL;

// The schema, one list of statements per version. "{id}" is the key column of the backend.
const std::vector<std::vector<const char*>>& migrations()
{
    static const std::vector<std::vector<const char*>> list = {
        // 1: athletes, trials, metrics, flags
        {
            "CREATE TABLE store_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE athletes ("
            " id {id},"
            " uid TEXT NOT NULL UNIQUE,"
            " name TEXT NOT NULL,"
            " name_key TEXT NOT NULL,"
            " sex TEXT NOT NULL DEFAULT '',"
            " birth_year INTEGER,"
            " height_cm DOUBLE PRECISION,"
            " team TEXT NOT NULL DEFAULT '',"
            " external_id TEXT NOT NULL DEFAULT '',"
            " notes TEXT NOT NULL DEFAULT '')",
            "CREATE INDEX athletes_by_name ON athletes (name_key)",
            "CREATE INDEX athletes_by_team ON athletes (team, name_key)",
            "CREATE TABLE trials ("
            " id {id},"
            " uid TEXT NOT NULL UNIQUE,"
            " athlete_id BIGINT REFERENCES athletes (id),"
            " subject_name TEXT NOT NULL,"
            " subject_sex TEXT NOT NULL,"
            " kind TEXT NOT NULL,"
            " test_type TEXT NOT NULL,"
            " recorded_at BIGINT NOT NULL,"
            " file_path TEXT NOT NULL,"
            " content_hash TEXT NOT NULL UNIQUE,"
            " sample_count INTEGER NOT NULL,"
            " body_mass DOUBLE PRECISION NOT NULL,"
            " calibration_gain DOUBLE PRECISION NOT NULL,"
            " calibration_offset DOUBLE PRECISION NOT NULL,"
            " excluded INTEGER NOT NULL DEFAULT 0,"
            " exclude_reason TEXT NOT NULL DEFAULT '',"
            " notes TEXT NOT NULL DEFAULT '',"
            " analysis_version INTEGER NOT NULL,"
            " analysis_settings TEXT NOT NULL,"
            " station TEXT NOT NULL,"
            " indexed_at BIGINT NOT NULL)",
            "CREATE INDEX trials_by_athlete ON trials (athlete_id, recorded_at)",
            "CREATE INDEX trials_by_time ON trials (recorded_at)",
            // athlete_id and recorded_at repeat the trial's, so that one athlete's trend of one
            // metric is one range of one index.
            "CREATE TABLE metrics ("
            " trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE,"
            " athlete_id BIGINT,"
            " recorded_at BIGINT NOT NULL,"
            " repetition INTEGER NOT NULL,"
            " name TEXT NOT NULL,"
            " value DOUBLE PRECISION NOT NULL,"
            " unit TEXT NOT NULL,"
            " decimals INTEGER NOT NULL,"
            " ordinal INTEGER NOT NULL," // the analysis's own order
            " PRIMARY KEY (trial_id, repetition, name))",
            "CREATE INDEX metrics_trend ON metrics (athlete_id, name, repetition, recorded_at)",
            "CREATE TABLE flags ("
            " trial_id BIGINT NOT NULL REFERENCES trials (id) ON DELETE CASCADE,"
            " code TEXT NOT NULL,"
            " reason TEXT NOT NULL)",
            "CREATE INDEX flags_by_trial ON flags (trial_id)",
        },
    };
    return list;
}

QString utf8Text(const std::string& cp1252)
{
    return QString::fromStdString(utf8FromCp1252(cp1252));
}

QString sexName(Sex sex)
{
    switch (sex) {
    case Sex::Female:
        return QStringLiteral("female");
    case Sex::Male:
        return QStringLiteral("male");
    }
    return {};
}

QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QVariant optionalInt(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

QVariant optionalDouble(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

QVariant optionalId(const std::optional<int64_t>& v)
{
    return v ? QVariant(static_cast<qlonglong>(*v)) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

struct AthleteStore::Impl
{
    QString connection;
    bool postgres = false;
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
    // Prepared statements kept for the connection's life, by their text.
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared;
    std::unique_ptr<TestRecord> scratch = std::make_unique<TestRecord>();
    // Set by failures inside a transaction.
    QString lastSqlError;

    QSqlQuery* statement(const QString& sql)
    {
        auto it = prepared.find(sql);
        if (it != prepared.end())
            return it->second.get();
        auto q = std::make_unique<QSqlQuery>(db());
        if (!q->prepare(sql)) {
            lastSqlError = q->lastError().text();
            return nullptr;
        }
        return prepared.emplace(sql, std::move(q)).first->second.get();
    }

    // Runs a prepared statement with its values; false with lastSqlError set.
    QSqlQuery* run(const QString& sql, const QVariantList& values)
    {
        QSqlQuery* q = statement(sql);
        if (q == nullptr)
            return nullptr;
        for (int i = 0; i < values.size(); ++i) {
            // Text columns are never NULL: a null QString binds as NULL, so bind "" instead.
            if (values[i].typeId() == QMetaType::QString && values[i].toString().isNull())
                q->bindValue(i, QStringLiteral(""));
            else
                q->bindValue(i, values[i]);
        }
        if (!q->exec()) {
            lastSqlError = q->lastError().text();
            q->finish();
            return nullptr;
        }
        return q;
    }

    bool exec(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql)) {
            lastSqlError = q.lastError().text();
            return false;
        }
        return true;
    }

    // A write transaction that waits for the other writers: SQLite takes its write lock at once
    // (no deadlock on upgrading), PostgreSQL an advisory lock held to the end.
    bool begin()
    {
        if (!exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        if (postgres &&
            !run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {QVariant(kWriteLockKey)})) {
            exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        return true;
    }
    bool commit()
    {
        if (exec(QStringLiteral("COMMIT")))
            return true;
        const QString why = lastSqlError;
        exec(QStringLiteral("ROLLBACK"));
        lastSqlError = why;
        return false;
    }
    void rollback()
    {
        const QString why = lastSqlError;
        exec(QStringLiteral("ROLLBACK"));
        lastSqlError = why;
    }
};

AthleteStore::AthleteStore() : station_(QSysInfo::machineHostName()) {}

AthleteStore::~AthleteStore()
{
    close();
}

QString AthleteStore::nameKey(const QString& name)
{
    return name.simplified().toCaseFolded();
}

bool AthleteStore::fail(const QString& what)
{
    QString reason = what;
    if (d_ && !d_->lastSqlError.isEmpty() && what.isEmpty())
        reason = d_->lastSqlError;
    else if (d_ && !d_->lastSqlError.isEmpty())
        reason = what + QStringLiteral(": ") + d_->lastSqlError;
    // Server messages come in several lines; one line reads better in a message box or a log.
    error_ = QStringLiteral("database %1: %2").arg(location_.text, reason.simplified());
    if (d_)
        d_->lastSqlError.clear();
    return false;
}

bool AthleteStore::isOpen() const
{
    return d_ != nullptr;
}

void AthleteStore::close()
{
    if (!d_)
        return;
    const QString name = d_->connection;
    d_->prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    d_.reset();
    QSqlDatabase::removeDatabase(name);
}

void AthleteStore::setDataDirectory(const QString& directory)
{
    dataDirectory_ =
        directory.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
}

bool AthleteStore::open(const DatabaseLocation& location)
{
    close();
    location_ = location;
    error_.clear();
    schemaVersion_ = 0;
    if (connectAndMigrate())
        return true;
    close();
    return false;
}

bool AthleteStore::connectAndMigrate()
{
    const DatabaseLocation& location = location_;
    const bool postgres = location.backend == DatabaseLocation::Backend::Postgres;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("the Qt SQL driver %1 is not installed (Debian package %2)")
                        .arg(driver, postgres ? QStringLiteral("libqt6sql6-psql")
                                              : QStringLiteral("libqt6sql6-sqlite")));
    d_ = std::make_unique<Impl>();
    d_->postgres = postgres;
    d_->connection = QStringLiteral("tensa42-store-%1").arg(++connectionCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, d_->connection);
    if (postgres) {
        if (!location.host.isEmpty())
            db.setHostName(location.host);
        if (location.port > 0)
            db.setPort(location.port);
        if (!location.user.isEmpty())
            db.setUserName(location.user);
        db.setDatabaseName(location.database);
        QString options = QStringLiteral("connect_timeout=%1").arg(location.connectTimeout);
        if (!location.sslMode.isEmpty())
            options += QStringLiteral(";sslmode=") + location.sslMode;
        db.setConnectOptions(options);
    } else {
        const QFileInfo file(location.sqlitePath);
        if (!file.dir().exists()) {
            const QString why = QStringLiteral("the folder %1 does not exist").arg(file.path());
            return fail(why);
        }
        if (file.exists() && !file.isFile()) {
            return fail(QStringLiteral("not a file"));
        }
        db.setDatabaseName(location.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        const QString why = db.lastError().text();
        return fail(QStringLiteral("cannot connect: ") + why);
    }

    // What version is there? Read before anything is written.
    const QStringList tables = db.tables(QSql::Tables);
    int version = 0;
    if (!postgres) {
        // tables() hides errors: ask SQLite itself, so a damaged file says so.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QString why = probe.lastError().databaseText();
            return fail(why.isEmpty() ? QStringLiteral("not an SQLite database") : why);
        }
    }
    if (tables.contains(QStringLiteral("store_meta"))) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT value FROM store_meta WHERE key = 'schema_version'")) ||
            !q.next()) {
            return fail(QStringLiteral("its schema version cannot be read"));
        }
        version = q.value(0).toInt();
    } else if (tables.contains(QStringLiteral("athletes")) ||
               tables.contains(QStringLiteral("trials"))) {
        return fail(QStringLiteral("it holds tables of another program"));
    }
    const int latest = static_cast<int>(migrations().size());
    if (version > latest) {
        return fail(QStringLiteral("it was made by a newer version of tensa42 (schema %1; this "
                                   "program knows up to %2) and is left as it is")
                        .arg(version)
                        .arg(latest));
    }

    if (!postgres) {
        for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON",
                                   "PRAGMA synchronous = NORMAL"}) {
            if (!d_->exec(QString::fromLatin1(pragma))) {
                const QString why = d_->lastSqlError;
                d_.reset();
                return fail(why);
            }
        }
    } else {
        d_->exec(QStringLiteral("SET client_min_messages = warning"));
    }

    // Migrations, each in one transaction; another program may be doing the same right now.
    while (version < latest) {
        if (!d_->begin()) {
            const QString why = d_->lastSqlError;
            return fail(QStringLiteral("cannot start the schema update: ") + why);
        }
        // Read again under the lock: another program may have migrated meanwhile.
        int current = 0;
        if (db.tables(QSql::Tables).contains(QStringLiteral("store_meta"))) {
            QSqlQuery q(db);
            if (q.exec(
                    QStringLiteral("SELECT value FROM store_meta WHERE key = 'schema_version'")) &&
                q.next())
                current = q.value(0).toInt();
        }
        if (current > version) {
            d_->rollback();
            version = current;
            continue;
        }
        const int next = version + 1;
        bool ok = true;
        for (const char* statement : migrations()[static_cast<size_t>(next - 1)]) {
            QString sql = QString::fromLatin1(statement);
            sql.replace(QStringLiteral("{id}"),
                        postgres
                            ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                            : QStringLiteral("INTEGER PRIMARY KEY"));
            if (!d_->exec(sql)) {
                ok = false;
                break;
            }
        }
        if (ok) {
            QSqlQuery q(db);
            q.prepare(next == 1 ? QStringLiteral("INSERT INTO store_meta (key, value) VALUES "
                                                 "('schema_version', ?)")
                                : QStringLiteral("UPDATE store_meta SET value = ? WHERE key = "
                                                 "'schema_version'"));
            q.addBindValue(QString::number(next));
            if (!q.exec()) {
                d_->lastSqlError = q.lastError().text();
                ok = false;
            }
        }
        if (!ok || !d_->commit()) {
            if (ok == false)
                d_->rollback();
            const QString why = d_->lastSqlError;
            return fail(
                QStringLiteral("the schema update to version %1 failed: %2").arg(next).arg(why));
        }
        version = next;
    }
    schemaVersion_ = version;
    return true;
}

// --- filling

// A file read, hashed and analysed: the part of adding a trial that needs no database, so that
// an import does it on other threads meanwhile.
struct PreparedTrial
{
    QString path;
    QString hash;
    QString readError;  // the file could not be read
    bool known = false; // the hash was in the database when the import started: not analysed
    TrialFacts facts;
};

namespace {

PreparedTrial prepareTrial(const QString& path, const QSet<QString>* known, TestRecord& scratch,
                           const AnalysisOptions& analysis)
{
    PreparedTrial p;
    p.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        p.readError = file.errorString();
        return p;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        p.readError = file.errorString();
        return p;
    }
    p.hash = hashOf(bytes);
    if (known != nullptr && known->contains(p.hash)) {
        p.known = true;
        return p;
    }
    p.facts = readTrialFacts(std::string_view(bytes.constData(), bytes.size()),
                             QFile::encodeName(path).toStdString(), scratch, analysis);
    return p;
}

} // namespace

AddResult AthleteStore::addTrialFile(const QString& path)
{
    AddResult result;
    if (!d_) {
        result.message = QStringLiteral("the database is not open");
        return result;
    }
    return addPrepared(prepareTrial(path, nullptr, *d_->scratch, analysis_));
}

AddResult AthleteStore::addPrepared(const PreparedTrial& prepared, bool inTransaction)
{
    AddResult result;
    if (!prepared.readError.isEmpty()) {
        result.outcome = AddOutcome::Refused;
        result.message = prepared.readError;
        return result;
    }
    const QString& path = prepared.path;
    const QString& hash = prepared.hash;
    // Inside an import's transaction, content added meanwhile is found by the insert itself.
    if (!inTransaction || prepared.known) {
        QSqlQuery* q =
            d_->run(QStringLiteral("SELECT id FROM trials WHERE content_hash = ?"), {hash});
        if (q == nullptr) {
            fail(QString());
            result.outcome = AddOutcome::Failed;
            result.message = error_;
            return result;
        }
        if (q->next()) {
            result.outcome = AddOutcome::AlreadyThere;
            result.trialId = q->value(0).toLongLong();
            q->finish();
            return result;
        }
        q->finish();
    }
    if (prepared.known) {
        // Removed since the import started: read it again.
        return addPrepared(prepareTrial(path, nullptr, *d_->scratch, analysis_), inTransaction);
    }
    const TrialFacts& facts = prepared.facts;
    if (!facts.ok) {
        result.outcome = AddOutcome::Refused;
        result.message = QString::fromStdString(facts.error);
        return result;
    }

    QString storedPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!dataDirectory_.isEmpty()) {
        const QString relative = QDir(dataDirectory_).relativeFilePath(storedPath);
        if (!relative.startsWith(QLatin1String("../")) && relative != QLatin1String(".."))
            storedPath = relative;
    }
    const QString subjectName = utf8Text(facts.subject.name).simplified();
    const QString subjectSex = sexName(facts.subject.sex);

    if (!inTransaction && !d_->begin()) {
        fail(QStringLiteral("cannot start a transaction"));
        result.message = error_;
        return result;
    }
    auto abort = [&](const QString& what) {
        if (!inTransaction)
            d_->rollback();
        fail(what);
        result.outcome = AddOutcome::Failed;
        result.message = error_;
        return result;
    };

    // The athlete: by name and sex (an athlete without a sex matches either), else a new one.
    std::optional<int64_t> athleteId;
    bool athleteMade = false;
    if (!subjectName.isEmpty()) {
        QSqlQuery* q = d_->run(QStringLiteral("SELECT id FROM athletes WHERE name_key = ? AND "
                                              "(sex = ? OR sex = '') ORDER BY id"),
                               {nameKey(subjectName), subjectSex});
        if (q == nullptr)
            return abort(QStringLiteral("cannot look up the athlete"));
        std::vector<int64_t> found;
        while (q->next())
            found.push_back(q->value(0).toLongLong());
        q->finish();
        if (found.size() == 1) {
            athleteId = found.front();
        } else if (found.size() > 1) {
            result.unassigned = true;
        } else {
            std::optional<double> height;
            if (facts.subject.height > 0 && facts.subject.height < 300)
                height = facts.subject.height;
            QSqlQuery* insert =
                d_->run(QStringLiteral("INSERT INTO athletes (uid, name, name_key, sex, height_cm) "
                                       "VALUES (?, ?, ?, ?, ?) RETURNING id"),
                        {QUuid::createUuid().toString(QUuid::WithoutBraces), subjectName,
                         nameKey(subjectName), subjectSex, optionalDouble(height)});
            if (insert == nullptr || !insert->next())
                return abort(QStringLiteral("cannot add the athlete"));
            athleteId = insert->value(0).toLongLong();
            athleteMade = true;
            insert->finish();
        }
    } else {
        result.unassigned = true;
    }

    const qint64 recordedAt = facts.recordedAt;
    QSqlQuery* insert = d_->run(
        QStringLiteral(
            "INSERT INTO trials (uid, athlete_id, subject_name, subject_sex, kind, test_type, "
            "recorded_at, file_path, content_hash, sample_count, body_mass, calibration_gain, "
            "calibration_offset, analysis_version, analysis_settings, station, indexed_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (content_hash) DO NOTHING RETURNING id"),
        {QUuid::createUuid().toString(QUuid::WithoutBraces), optionalId(athleteId), subjectName,
         subjectSex,
         facts.kind == TestKind::Power ? QStringLiteral("power") : QStringLiteral("force"),
         QString::fromLatin1(testTypeName(facts.testType)), recordedAt, storedPath, hash,
         facts.sampleCount, facts.bodyMass, facts.calibrationGain, facts.calibrationOffset,
         kAnalysisVersion, QString::fromStdString(facts.analysisSettings), station_, now()});
    if (insert == nullptr)
        return abort(QStringLiteral("cannot add the trial"));
    if (!insert->next()) {
        // The same content is there already (added meanwhile, or earlier in this import).
        insert->finish();
        if (!inTransaction) {
            d_->rollback();
        } else if (athleteMade && !d_->run(QStringLiteral("DELETE FROM athletes WHERE id = ?"),
                                           {QVariant(static_cast<qlonglong>(*athleteId))})) {
            return abort(QStringLiteral("cannot take back the athlete"));
        }
        result.outcome = AddOutcome::AlreadyThere;
        result.unassigned = false;
        return result;
    }
    const int64_t trialId = insert->value(0).toLongLong();
    insert->finish();
    if (!writeAnalysis(trialId, athleteId, recordedAt, facts))
        return abort(QStringLiteral("cannot add the metrics"));
    if (!inTransaction && !d_->commit()) {
        fail(QStringLiteral("cannot commit the trial"));
        result.outcome = AddOutcome::Failed;
        result.message = error_;
        return result;
    }
    result.outcome = AddOutcome::Added;
    result.trialId = trialId;
    return result;
}

bool AthleteStore::writeAnalysis(int64_t trialId, std::optional<int64_t> athleteId,
                                 int64_t recordedAt, const TrialFacts& facts)
{
    // Many rows in one statement: one round trip to a server per trial.
    constexpr size_t kRowsPerStatement = 100;
    for (size_t first = 0; first < facts.metrics.size(); first += kRowsPerStatement) {
        const size_t n = std::min(kRowsPerStatement, facts.metrics.size() - first);
        QString sql = QStringLiteral("INSERT INTO metrics (trial_id, athlete_id, recorded_at, "
                                     "repetition, name, value, unit, decimals, ordinal) VALUES ");
        QVariantList values;
        for (size_t i = 0; i < n; ++i) {
            const StoredMetric& m = facts.metrics[first + i];
            sql += i ? QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values << QVariant(static_cast<qlonglong>(trialId)) << optionalId(athleteId)
                   << QVariant(static_cast<qlonglong>(recordedAt)) << m.repetition
                   << QString::fromStdString(m.name) << m.value << QString::fromStdString(m.unit)
                   << m.decimals << static_cast<int>(first + i);
        }
        QSqlQuery* q = d_->run(sql, values);
        if (q == nullptr)
            return false;
        q->finish();
    }
    if (!facts.flags.empty()) {
        QString sql = QStringLiteral("INSERT INTO flags (trial_id, code, reason) VALUES ");
        QVariantList values;
        for (size_t i = 0; i < facts.flags.size(); ++i) {
            sql += i ? QStringLiteral(", (?, ?, ?)") : QStringLiteral("(?, ?, ?)");
            values << QVariant(static_cast<qlonglong>(trialId))
                   << QString::fromStdString(facts.flags[i].code)
                   << QString::fromStdString(facts.flags[i].reason);
        }
        QSqlQuery* q = d_->run(sql, values);
        if (q == nullptr)
            return false;
        q->finish();
    }
    return true;
}

namespace {

QStringList dataFilesBelow(const QStringList& folders,
                           std::vector<std::pair<QString, QString>>& missing)
{
    QStringList files;
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        if (info.isFile()) {
            files << info.absoluteFilePath();
            continue;
        }
        if (!info.isDir()) {
            missing.emplace_back(folder, QStringLiteral("no such file or folder"));
            continue;
        }
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isDataFileName(QFile::encodeName(path).toStdString()))
                found << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        }
        found.sort();
        files << found;
    }
    return files;
}

} // namespace

ImportSummary AthleteStore::importFiles(const QStringList& files, const ImportProgress& progress)
{
    ImportSummary summary;
    if (!d_) {
        summary.failure = QStringLiteral("the database is not open");
        return summary;
    }
    // Files already there are only hashed, not analysed.
    QSet<QString> known;
    if (QSqlQuery* q = d_->run(QStringLiteral("SELECT content_hash FROM trials"), {})) {
        while (q->next())
            known.insert(q->value(0).toString());
        q->finish();
    }
    // Reading and analysing run on every core, a chunk ahead of the writing, which stays on
    // this thread (a connection belongs to one thread).
    constexpr int kChunk = 32;
    const int total = static_cast<int>(files.size());
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    auto prepareChunk = [&files, &known, workers, this](int from, int to) {
        std::vector<PreparedTrial> out(static_cast<size_t>(to - from));
        std::atomic<int> next{from};
        auto work = [&] {
            auto scratch = std::make_unique<TestRecord>();
            for (int i = next++; i < to; i = next++)
                out[static_cast<size_t>(i - from)] =
                    prepareTrial(files[i], &known, *scratch, analysis_);
        };
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < workers; ++t)
            threads.emplace_back(work);
        work();
        for (std::thread& t : threads)
            t.join();
        return out;
    };
    std::future<std::vector<PreparedTrial>> ahead;
    if (total > 0)
        ahead = std::async(std::launch::async, prepareChunk, 0, std::min(kChunk, total));
    for (int start = 0; start < total; start += kChunk) {
        const std::vector<PreparedTrial> chunk = ahead.get();
        const int nextStart = start + kChunk;
        if (nextStart < total)
            ahead = std::async(std::launch::async, prepareChunk, nextStart,
                               std::min(nextStart + kChunk, total));
        auto finishAhead = [&] {
            if (ahead.valid())
                ahead.wait();
        };
        // One transaction per chunk: a round trip to a server per statement, not per commit.
        // A failure takes back the whole chunk, so no trial is half written.
        const ImportSummary before = summary;
        auto failChunk = [&](const QString& message) {
            d_->rollback();
            const auto refused = std::move(summary.refused);
            summary = before;
            summary.refused = refused;
            summary.failure = message;
            finishAhead();
            return summary;
        };
        if (!d_->begin()) {
            fail(QStringLiteral("cannot start a transaction"));
            summary.failure = error_;
            finishAhead();
            return summary;
        }
        for (size_t k = 0; k < chunk.size(); ++k) {
            const int i = start + static_cast<int>(k);
            if (progress && !progress(i, total, files[i])) {
                summary.cancelled = true;
                if (!d_->commit()) {
                    fail(QStringLiteral("cannot commit"));
                    return failChunk(error_);
                }
                finishAhead();
                return summary;
            }
            const AddResult r = addPrepared(chunk[k], true);
            switch (r.outcome) {
            case AddOutcome::Added:
                ++summary.added;
                summary.unassigned += r.unassigned ? 1 : 0;
                break;
            case AddOutcome::AlreadyThere:
                ++summary.alreadyThere;
                break;
            case AddOutcome::Refused:
                summary.refused.emplace_back(files[i], r.message);
                break;
            case AddOutcome::Failed:
                return failChunk(r.message);
            }
        }
        if (!d_->commit()) {
            fail(QStringLiteral("cannot commit"));
            return failChunk(error_);
        }
    }
    if (progress)
        progress(total, total, QString());
    return summary;
}

ImportSummary AthleteStore::importFolders(const QStringList& folders,
                                          const ImportProgress& progress)
{
    std::vector<std::pair<QString, QString>> missing;
    const QStringList files = dataFilesBelow(folders, missing);
    ImportSummary summary = importFiles(files, progress);
    summary.refused.insert(summary.refused.begin(), missing.begin(), missing.end());
    return summary;
}

ImportSummary AthleteStore::rebuild(const QStringList& folders, const ImportProgress& progress)
{
    ImportSummary summary;
    if (!d_) {
        summary.failure = QStringLiteral("the database is not open");
        return summary;
    }
    // What users decided about trials stays with their files' contents.
    struct Kept
    {
        QString uid;
        QVariant athleteId;
        int excluded;
        QString reason, notes;
    };
    QHash<QString, Kept> kept;
    {
        QSqlQuery* q = d_->run(QStringLiteral("SELECT content_hash, uid, athlete_id, excluded, "
                                              "exclude_reason, notes FROM trials"),
                               {});
        if (q == nullptr) {
            fail(QString());
            summary.failure = error_;
            return summary;
        }
        while (q->next())
            kept.insert(q->value(0).toString(),
                        {q->value(1).toString(), q->value(2), q->value(3).toInt(),
                         q->value(4).toString(), q->value(5).toString()});
        q->finish();
    }
    if (!d_->begin() || !d_->run(QStringLiteral("DELETE FROM flags"), {}) ||
        !d_->run(QStringLiteral("DELETE FROM metrics"), {}) ||
        !d_->run(QStringLiteral("DELETE FROM trials"), {}) || !d_->commit()) {
        d_->rollback();
        fail(QStringLiteral("cannot empty the trials"));
        summary.failure = error_;
        return summary;
    }
    summary = importFolders(folders, progress);
    if (!summary.failure.isEmpty())
        return summary;
    QSqlQuery* q = d_->run(QStringLiteral("SELECT id, content_hash, athlete_id FROM trials"), {});
    if (q == nullptr) {
        fail(QString());
        summary.failure = error_;
        return summary;
    }
    std::vector<std::tuple<int64_t, Kept, QVariant>> restore;
    while (q->next()) {
        const auto it = kept.constFind(q->value(1).toString());
        if (it != kept.constEnd())
            restore.emplace_back(q->value(0).toLongLong(), *it, q->value(2));
    }
    q->finish();
    for (const auto& [id, k, athleteNow] : restore) {
        // The trial keeps its stable id.
        simpleUpdate(QStringLiteral("UPDATE trials SET uid = ? WHERE id = ?"),
                     {k.uid, QVariant(static_cast<qlonglong>(id))}, QStringLiteral("trial"));
        if (!k.athleteId.isNull() && k.athleteId != athleteNow && athlete(k.athleteId.toLongLong()))
            assignTrial(id, k.athleteId.toLongLong());
        if (k.excluded != 0)
            setTrialExcluded(id, true, k.reason);
        if (!k.notes.isEmpty())
            setTrialNotes(id, k.notes);
    }
    return summary;
}

bool AthleteStore::reanalysisCondition(int analysisVersion, QString& where, QVariantList& values)
{
    where = QStringLiteral("t.analysis_version < ?");
    values = {analysisVersion};
    // Few distinct settings texts: each is compared with what the store's options give its type.
    QSqlQuery* q = d_->run(QStringLiteral("SELECT test_type, analysis_settings FROM trials WHERE "
                                          "analysis_version = ? GROUP BY test_type, "
                                          "analysis_settings"),
                           {analysisVersion});
    if (q == nullptr)
        return fail(QString());
    while (q->next()) {
        const QString type = q->value(0).toString();
        const QString settings = q->value(1).toString();
        if (settings == QString::fromStdString(methodTextFor(type.toStdString(), analysis_)))
            continue;
        where += QStringLiteral(" OR (t.analysis_version = ? AND t.test_type = ? AND "
                                "t.analysis_settings = ?)");
        values << analysisVersion << type << settings;
    }
    q->finish();
    where = QLatin1Char('(') + where + QLatin1Char(')');
    return true;
}

std::vector<TrialRecord> AthleteStore::trialsToReanalyse(int analysisVersion)
{
    QString where;
    QVariantList values;
    if (!d_ || !reanalysisCondition(analysisVersion, where, values))
        return {};
    return readTrials(where, values, false);
}

int AthleteStore::reanalysisCount(int analysisVersion)
{
    QString where;
    QVariantList values;
    if (!d_ || !reanalysisCondition(analysisVersion, where, values))
        return 0;
    QSqlQuery* q = d_->run(QStringLiteral("SELECT COUNT(*) FROM trials t WHERE ") + where, values);
    if (q == nullptr) {
        fail(QString());
        return 0;
    }
    const int count = q->next() ? q->value(0).toInt() : 0;
    q->finish();
    return count;
}

ImportSummary AthleteStore::reanalyse(int analysisVersion, const ImportProgress& progress)
{
    ImportSummary summary;
    if (!d_) {
        summary.failure = QStringLiteral("the database is not open");
        return summary;
    }
    error_.clear();
    const std::vector<TrialRecord> old = trialsToReanalyse(analysisVersion);
    if (!error_.isEmpty()) {
        summary.failure = error_;
        return summary;
    }
    const int total = static_cast<int>(old.size());
    for (int i = 0; i < total; ++i) {
        const TrialRecord& t = old[static_cast<size_t>(i)];
        const QString path = absoluteFilePath(t);
        if (progress && !progress(i, total, path)) {
            summary.cancelled = true;
            return summary;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            summary.refused.emplace_back(path, file.errorString());
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (hashOf(bytes) != t.contentHash) {
            summary.refused.emplace_back(path, QStringLiteral("the file has changed since it was "
                                                              "added"));
            continue;
        }
        const TrialFacts facts =
            readTrialFacts(std::string_view(bytes.constData(), bytes.size()),
                           QFile::encodeName(path).toStdString(), *d_->scratch, analysis_);
        if (!facts.ok) {
            summary.refused.emplace_back(path, QString::fromStdString(facts.error));
            continue;
        }
        const QVariant id(static_cast<qlonglong>(t.id));
        if (!d_->begin() ||
            !d_->run(QStringLiteral("DELETE FROM metrics WHERE trial_id = ?"), {id}) ||
            !d_->run(QStringLiteral("DELETE FROM flags WHERE trial_id = ?"), {id}) ||
            !writeAnalysis(t.id, t.athleteId, t.recordedAt, facts) ||
            !d_->run(QStringLiteral("UPDATE trials SET analysis_version = ?, analysis_settings = "
                                    "?, test_type = ? WHERE id = ?"),
                     {analysisVersion, QString::fromStdString(facts.analysisSettings),
                      QString::fromLatin1(testTypeName(facts.testType)), id}) ||
            !d_->commit()) {
            d_->rollback();
            fail(QStringLiteral("cannot store the new metrics"));
            summary.failure = error_;
            return summary;
        }
        ++summary.added;
    }
    if (progress)
        progress(total, total, QString());
    return summary;
}

// --- athletes

namespace {

const char kAthleteColumns[] = "a.id, a.uid, a.name, a.sex, a.birth_year, a.height_cm, a.team, "
                               "a.external_id, a.notes";

AthleteRecord athleteFrom(const QSqlQuery& q)
{
    AthleteRecord a;
    a.id = q.value(0).toLongLong();
    a.uid = q.value(1).toString();
    a.name = q.value(2).toString();
    a.sex = q.value(3).toString();
    if (!q.value(4).isNull())
        a.birthYear = q.value(4).toInt();
    if (!q.value(5).isNull())
        a.heightCm = q.value(5).toDouble();
    a.team = q.value(6).toString();
    a.externalId = q.value(7).toString();
    a.notes = q.value(8).toString();
    return a;
}

// LIKE with the user's text taken literally.
QString likePattern(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

std::vector<AthleteRecord> AthleteStore::athletes(const AthleteFilter& filter)
{
    std::vector<AthleteRecord> out;
    if (!d_)
        return out;
    QString sql = QStringLiteral("SELECT %1, (SELECT count(*) FROM trials t WHERE t.athlete_id "
                                 "= a.id) FROM athletes a WHERE 1 = 1")
                      .arg(QLatin1String(kAthleteColumns));
    QVariantList values;
    if (!filter.nameContains.simplified().isEmpty()) {
        sql += QStringLiteral(" AND a.name_key LIKE ? ESCAPE '\\'");
        values << likePattern(nameKey(filter.nameContains));
    }
    if (filter.team) {
        sql += QStringLiteral(" AND a.team = ?");
        values << *filter.team;
    }
    sql += QStringLiteral(" ORDER BY a.name_key, a.id");
    QSqlQuery* q = d_->run(sql, values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next()) {
        AthleteRecord a = athleteFrom(*q);
        a.trialCount = q->value(9).toInt();
        out.push_back(std::move(a));
    }
    q->finish();
    return out;
}

std::optional<AthleteRecord> AthleteStore::athlete(int64_t id)
{
    if (!d_)
        return std::nullopt;
    QSqlQuery* q = d_->run(QStringLiteral("SELECT %1, (SELECT count(*) FROM trials t WHERE "
                                          "t.athlete_id = a.id) FROM athletes a WHERE a.id = ?")
                               .arg(QLatin1String(kAthleteColumns)),
                           {QVariant(static_cast<qlonglong>(id))});
    if (q == nullptr) {
        fail(QString());
        return std::nullopt;
    }
    std::optional<AthleteRecord> a;
    if (q->next()) {
        a = athleteFrom(*q);
        a->trialCount = q->value(9).toInt();
    }
    q->finish();
    return a;
}

std::vector<AthleteRecord> AthleteStore::athletesNamed(const QString& name)
{
    std::vector<AthleteRecord> out;
    if (!d_)
        return out;
    QSqlQuery* q = d_->run(QStringLiteral("SELECT %1, (SELECT count(*) FROM trials t WHERE "
                                          "t.athlete_id = a.id) FROM athletes a WHERE "
                                          "a.name_key = ? ORDER BY a.id")
                               .arg(QLatin1String(kAthleteColumns)),
                           {nameKey(name)});
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next()) {
        AthleteRecord a = athleteFrom(*q);
        a.trialCount = q->value(9).toInt();
        out.push_back(std::move(a));
    }
    q->finish();
    return out;
}

std::optional<int64_t> AthleteStore::createAthlete(const AthleteRecord& athlete)
{
    if (!d_)
        return std::nullopt;
    const QString name = athlete.name.simplified();
    if (name.isEmpty()) {
        error_ = QStringLiteral("an athlete needs a name");
        return std::nullopt;
    }
    if (!d_->begin()) {
        fail(QString());
        return std::nullopt;
    }
    QSqlQuery* q = d_->run(
        QStringLiteral("INSERT INTO athletes (uid, name, name_key, sex, birth_year, height_cm, "
                       "team, external_id, notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
        {QUuid::createUuid().toString(QUuid::WithoutBraces), name, nameKey(name), athlete.sex,
         optionalInt(athlete.birthYear), optionalDouble(athlete.heightCm), athlete.team,
         athlete.externalId, athlete.notes});
    if (q == nullptr || !q->next()) {
        d_->rollback();
        fail(QStringLiteral("cannot add the athlete"));
        return std::nullopt;
    }
    const int64_t id = q->value(0).toLongLong();
    q->finish();
    if (!d_->commit()) {
        fail(QString());
        return std::nullopt;
    }
    return id;
}

bool AthleteStore::simpleUpdate(const QString& sql, const QVariantList& values, const QString& what)
{
    if (!d_) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    if (!d_->begin())
        return fail(what);
    QSqlQuery* q = d_->run(sql, values);
    if (q == nullptr) {
        d_->rollback();
        return fail(what);
    }
    const int changed = q->numRowsAffected();
    q->finish();
    if (changed <= 0) {
        d_->rollback();
        error_ = QStringLiteral("database %1: %2: no such record").arg(location_.text, what);
        return false;
    }
    if (!d_->commit())
        return fail(what);
    return true;
}

bool AthleteStore::updateAthlete(const AthleteRecord& athlete)
{
    const QString name = athlete.name.simplified();
    if (name.isEmpty()) {
        error_ = QStringLiteral("an athlete needs a name");
        return false;
    }
    return simpleUpdate(QStringLiteral("UPDATE athletes SET name = ?, name_key = ?, sex = ?, "
                                       "birth_year = ?, height_cm = ?, team = ?, external_id = ?, "
                                       "notes = ? WHERE id = ?"),
                        {name, nameKey(name), athlete.sex, optionalInt(athlete.birthYear),
                         optionalDouble(athlete.heightCm), athlete.team, athlete.externalId,
                         athlete.notes, QVariant(static_cast<qlonglong>(athlete.id))},
                        QStringLiteral("cannot change athlete %1").arg(athlete.id));
}

bool AthleteStore::renameAthlete(int64_t id, const QString& name)
{
    const QString clean = name.simplified();
    if (clean.isEmpty()) {
        error_ = QStringLiteral("an athlete needs a name");
        return false;
    }
    return simpleUpdate(QStringLiteral("UPDATE athletes SET name = ?, name_key = ? WHERE id = ?"),
                        {clean, nameKey(clean), QVariant(static_cast<qlonglong>(id))},
                        QStringLiteral("cannot rename athlete %1").arg(id));
}

bool AthleteStore::setTeam(int64_t id, const QString& team)
{
    return simpleUpdate(QStringLiteral("UPDATE athletes SET team = ? WHERE id = ?"),
                        {team.simplified(), QVariant(static_cast<qlonglong>(id))},
                        QStringLiteral("cannot set the team of athlete %1").arg(id));
}

bool AthleteStore::mergeAthletes(int64_t kept, int64_t gone)
{
    if (!d_) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    if (kept == gone) {
        error_ = QStringLiteral("an athlete cannot be merged with itself");
        return false;
    }
    const auto a = athlete(kept);
    const auto b = athlete(gone);
    if (!a || !b) {
        error_ =
            QStringLiteral("database %1: no athlete %2").arg(location_.text).arg(a ? gone : kept);
        return false;
    }
    const QVariant keptId(static_cast<qlonglong>(kept)), goneId(static_cast<qlonglong>(gone));
    auto pick = [](const QString& mine, const QString& theirs) {
        return mine.isEmpty() ? theirs : mine;
    };
    QString notes = a->notes;
    if (!b->notes.isEmpty() && b->notes != a->notes)
        notes = notes.isEmpty() ? b->notes : notes + QLatin1Char('\n') + b->notes;
    const bool ok =
        d_->begin() &&
        d_->run(QStringLiteral("UPDATE trials SET athlete_id = ? WHERE athlete_id = ?"),
                {keptId, goneId}) &&
        d_->run(QStringLiteral("UPDATE metrics SET athlete_id = ? WHERE athlete_id = ?"),
                {keptId, goneId}) &&
        d_->run(QStringLiteral("UPDATE athletes SET sex = ?, birth_year = ?, height_cm = ?, "
                               "team = ?, external_id = ?, notes = ? WHERE id = ?"),
                {pick(a->sex, b->sex), optionalInt(a->birthYear ? a->birthYear : b->birthYear),
                 optionalDouble(a->heightCm ? a->heightCm : b->heightCm), pick(a->team, b->team),
                 pick(a->externalId, b->externalId), notes, keptId}) &&
        d_->run(QStringLiteral("DELETE FROM athletes WHERE id = ?"), {goneId}) && d_->commit();
    if (!ok) {
        d_->rollback();
        return fail(QStringLiteral("cannot merge the athletes"));
    }
    return true;
}

// --- trials

std::vector<TrialRecord> AthleteStore::readTrials(const QString& where, const QVariantList& values,
                                                  bool withMetrics)
{
    std::vector<TrialRecord> out;
    if (!d_)
        return out;
    const QString from = QStringLiteral(" FROM trials t LEFT JOIN athletes a ON a.id = "
                                        "t.athlete_id WHERE ") +
                         where;
    QSqlQuery* q = d_->run(
        QStringLiteral("SELECT t.id, t.uid, t.athlete_id, a.name, t.subject_name, t.subject_sex, "
                       "t.kind, t.test_type, t.recorded_at, t.file_path, t.content_hash, "
                       "t.sample_count, t.body_mass, t.calibration_gain, t.calibration_offset, "
                       "t.excluded, t.exclude_reason, t.notes, t.analysis_version, "
                       "t.analysis_settings, t.station, t.indexed_at") +
            from + QStringLiteral(" ORDER BY t.recorded_at, t.id"),
        values);
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    std::map<int64_t, size_t> index;
    while (q->next()) {
        TrialRecord t;
        t.id = q->value(0).toLongLong();
        t.uid = q->value(1).toString();
        if (!q->value(2).isNull())
            t.athleteId = q->value(2).toLongLong();
        t.athleteName = q->value(3).toString();
        t.subjectName = q->value(4).toString();
        t.subjectSex = q->value(5).toString();
        t.kind = q->value(6).toString();
        t.testType =
            testTypeFromName(q->value(7).toString().toStdString()).value_or(TestType::Force);
        t.recordedAt = q->value(8).toLongLong();
        t.filePath = q->value(9).toString();
        t.contentHash = q->value(10).toString();
        t.sampleCount = q->value(11).toInt();
        t.bodyMass = q->value(12).toDouble();
        t.calibrationGain = q->value(13).toDouble();
        t.calibrationOffset = q->value(14).toDouble();
        t.excluded = q->value(15).toInt() != 0;
        t.excludeReason = q->value(16).toString();
        t.notes = q->value(17).toString();
        t.analysisVersion = q->value(18).toInt();
        t.analysisSettings = q->value(19).toString();
        t.station = q->value(20).toString();
        t.indexedAt = q->value(21).toLongLong();
        index[t.id] = out.size();
        out.push_back(std::move(t));
    }
    q->finish();
    if (!withMetrics || out.empty())
        return out;
    QSqlQuery* m =
        d_->run(QStringLiteral("SELECT trial_id, name, value, unit, decimals, "
                               "repetition FROM metrics WHERE trial_id IN (SELECT t.id") +
                    from + QStringLiteral(") ORDER BY trial_id, repetition, ordinal"),
                values);
    if (m == nullptr) {
        fail(QString());
        return {};
    }
    while (m->next()) {
        const auto it = index.find(m->value(0).toLongLong());
        if (it == index.end())
            continue;
        out[it->second].metrics.push_back({m->value(1).toString(), m->value(2).toDouble(),
                                           m->value(3).toString(), m->value(4).toInt(),
                                           m->value(5).toInt()});
    }
    m->finish();
    QSqlQuery* f = d_->run(QStringLiteral("SELECT trial_id, code, reason FROM flags WHERE "
                                          "trial_id IN (SELECT t.id") +
                               from + QStringLiteral(")"),
                           values);
    if (f == nullptr) {
        fail(QString());
        return {};
    }
    while (f->next()) {
        const auto it = index.find(f->value(0).toLongLong());
        if (it != index.end())
            out[it->second].flags.push_back({f->value(1).toString(), f->value(2).toString()});
    }
    f->finish();
    return out;
}

std::vector<TrialRecord> AthleteStore::trials(const TrialFilter& filter)
{
    QString where = QStringLiteral("1 = 1");
    QVariantList values;
    if (filter.unassignedOnly) {
        where += QStringLiteral(" AND t.athlete_id IS NULL");
    } else if (filter.athleteId) {
        where += QStringLiteral(" AND t.athlete_id = ?");
        values << QVariant(static_cast<qlonglong>(*filter.athleteId));
    }
    if (filter.since) {
        where += QStringLiteral(" AND t.recorded_at >= ?");
        values << QVariant(static_cast<qlonglong>(*filter.since));
    }
    if (filter.until) {
        where += QStringLiteral(" AND t.recorded_at < ?");
        values << QVariant(static_cast<qlonglong>(*filter.until));
    }
    if (filter.testType) {
        where += QStringLiteral(" AND t.test_type = ?");
        values << QString::fromLatin1(testTypeName(*filter.testType));
    }
    if (!filter.includeExcluded)
        where += QStringLiteral(" AND t.excluded = 0");
    return readTrials(where, values, filter.withMetrics);
}

std::vector<TrialRecord> AthleteStore::unassignedTrials()
{
    TrialFilter filter;
    filter.unassignedOnly = true;
    return trials(filter);
}

std::optional<TrialRecord> AthleteStore::trial(int64_t id)
{
    auto found =
        readTrials(QStringLiteral("t.id = ?"), {QVariant(static_cast<qlonglong>(id))}, true);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

bool AthleteStore::assignTrial(int64_t trialId, int64_t athleteId)
{
    if (!d_) {
        error_ = QStringLiteral("the database is not open");
        return false;
    }
    if (!athlete(athleteId)) {
        error_ = QStringLiteral("database %1: no athlete %2").arg(location_.text).arg(athleteId);
        return false;
    }
    const QVariant t(static_cast<qlonglong>(trialId)), a(static_cast<qlonglong>(athleteId));
    if (!d_->begin())
        return fail(QString());
    QSqlQuery* q = d_->run(QStringLiteral("UPDATE trials SET athlete_id = ? WHERE id = ?"), {a, t});
    const int changed = q ? q->numRowsAffected() : 0;
    if (q)
        q->finish();
    if (q == nullptr || changed <= 0 ||
        !d_->run(QStringLiteral("UPDATE metrics SET athlete_id = ? WHERE trial_id = ?"), {a, t}) ||
        !d_->commit()) {
        d_->rollback();
        if (q != nullptr && changed <= 0) {
            error_ = QStringLiteral("database %1: no trial %2").arg(location_.text).arg(trialId);
            return false;
        }
        return fail(QStringLiteral("cannot assign the trial"));
    }
    return true;
}

bool AthleteStore::setTrialExcluded(int64_t trialId, bool excluded, const QString& reason)
{
    return simpleUpdate(QStringLiteral("UPDATE trials SET excluded = ?, exclude_reason = ? WHERE "
                                       "id = ?"),
                        {excluded ? 1 : 0, excluded ? reason.trimmed() : QString(),
                         QVariant(static_cast<qlonglong>(trialId))},
                        QStringLiteral("trial %1").arg(trialId));
}

bool AthleteStore::setTrialNotes(int64_t trialId, const QString& notes)
{
    return simpleUpdate(QStringLiteral("UPDATE trials SET notes = ? WHERE id = ?"),
                        {notes, QVariant(static_cast<qlonglong>(trialId))},
                        QStringLiteral("trial %1").arg(trialId));
}

bool AthleteStore::removeTrial(int64_t trialId)
{
    return simpleUpdate(QStringLiteral("DELETE FROM trials WHERE id = ?"),
                        {QVariant(static_cast<qlonglong>(trialId))},
                        QStringLiteral("trial %1").arg(trialId));
}

QString AthleteStore::absoluteFilePath(const TrialRecord& trial) const
{
    if (QDir::isAbsolutePath(trial.filePath) || dataDirectory_.isEmpty())
        return trial.filePath;
    return QDir::cleanPath(QDir(dataDirectory_).filePath(trial.filePath));
}

std::vector<TrendPoint> AthleteStore::trend(int64_t athleteId, const QString& metric)
{
    std::vector<TrendPoint> out;
    if (!d_)
        return out;
    QSqlQuery* q = d_->run(
        QStringLiteral(
            "SELECT m.trial_id, m.recorded_at, m.value, m.unit, m.decimals FROM metrics m JOIN "
            "trials t ON t.id = m.trial_id WHERE m.athlete_id = ? AND m.name = ? AND "
            "m.repetition = 0 AND t.excluded = 0 ORDER BY m.recorded_at, m.trial_id"),
        {QVariant(static_cast<qlonglong>(athleteId)), metric});
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out.push_back({q->value(0).toLongLong(), q->value(1).toLongLong(), q->value(2).toDouble(),
                       q->value(3).toString(), q->value(4).toInt()});
    q->finish();
    return out;
}

QStringList AthleteStore::metricNames(std::optional<int64_t> athleteId)
{
    QStringList out;
    if (!d_)
        return out;
    QSqlQuery* q =
        athleteId ? d_->run(QStringLiteral("SELECT DISTINCT name FROM metrics WHERE athlete_id = ? "
                                           "ORDER BY name"),
                            {QVariant(static_cast<qlonglong>(*athleteId))})
                  : d_->run(QStringLiteral("SELECT DISTINCT name FROM metrics ORDER BY name"), {});
    if (q == nullptr) {
        fail(QString());
        return out;
    }
    while (q->next())
        out << q->value(0).toString();
    q->finish();
    return out;
}
