// WebData over the store's AthleteStore and the history loaders of the program's views.

#include "web/web_data.h"

#include "store/athlete_history_source.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <set>
#include <sys/stat.h>

namespace {

// Identity of an SQLite file: a file moved away or replaced is another database.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path)
{
    struct stat st
    {
    };
    FileIdentity id;
    if (::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.exists = true;
    }
    return id;
}

} // namespace

struct WebData::Impl
{
    AthleteStore store;
    QString connection; // the store's own, for the one question it has no function for
    FileIdentity file;
    qint64 lastAttempt = 0; // ms since the epoch
    QString lastFailure;
};

WebData::WebData(const DatabaseLocation& location, int retrySeconds)
    : d_(std::make_unique<Impl>()), location_(location), retrySeconds_(retrySeconds)
{
    // A server page should not wait long for a database that is gone.
    location_.connectTimeout = std::min(location_.connectTimeout, 3);
}

WebData::~WebData() = default;

bool WebData::ready(QString& message)
{
    const bool sqlite = location_.backend == DatabaseLocation::Backend::Sqlite;
    if (d_->store.isOpen()) {
        if (!sqlite || identityOf(location_.sqlitePath) == d_->file)
            return true;
        d_->store.close(); // moved away or replaced: open what is there now
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (d_->lastAttempt != 0 && now - d_->lastAttempt < retrySeconds_ * 1000LL) {
        message = d_->lastFailure;
        return false;
    }
    d_->lastAttempt = now;
    if (sqlite) {
        d_->file = identityOf(location_.sqlitePath);
        if (!d_->file.exists) {
            // Opening would make an empty database: the server only reads.
            d_->lastFailure =
                QStringLiteral("database %1: there is no such file").arg(location_.sqlitePath);
            message = d_->lastFailure;
            return false;
        }
    }
    const QStringList before = QSqlDatabase::connectionNames();
    if (!d_->store.open(location_)) {
        d_->lastFailure = d_->store.error();
        message = d_->lastFailure;
        return false;
    }
    // The store's own connection, from now on read-only and with bounded waits.
    for (const QString& name : QSqlDatabase::connectionNames()) {
        if (before.contains(name))
            continue;
        d_->connection = name;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery q(db);
        const QStringList setup =
            sqlite ? QStringList{QStringLiteral("PRAGMA query_only = ON")}
                   : QStringList{
                         QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"),
                         QStringLiteral("SET statement_timeout = 10000")};
        for (const QString& sql : setup) {
            if (!q.exec(sql)) {
                d_->lastFailure = QStringLiteral("database %1: cannot read only: %2")
                                      .arg(location_.text, q.lastError().text());
                message = d_->lastFailure;
                d_->store.close();
                return false;
            }
        }
    }
    d_->lastAttempt = 0;
    d_->lastFailure.clear();
    return true;
}

template <typename T> DataResult<T> WebData::failed()
{
    DataResult<T> r;
    r.status = DataStatus::Unavailable;
    r.message = d_->store.error().isEmpty()
                    ? QStringLiteral("database %1: the query failed").arg(location_.text)
                    : d_->store.error();
    d_->store.close();
    d_->lastAttempt = QDateTime::currentMSecsSinceEpoch();
    d_->lastFailure = r.message;
    return r;
}

DataResult<std::vector<AthleteRecord>> WebData::athletes(const std::optional<QString>& team)
{
    DataResult<std::vector<AthleteRecord>> r;
    if (!ready(r.message))
        return r;
    AthleteFilter filter;
    filter.team = team;
    r.value = d_->store.athletes(filter);
    if (!d_->store.error().isEmpty())
        return failed<std::vector<AthleteRecord>>();
    r.status = DataStatus::Ok;
    return r;
}

DataResult<QStringList> WebData::teams()
{
    DataResult<QStringList> r;
    const auto all = athletes();
    if (!all.ok()) {
        r.message = all.message;
        return r;
    }
    std::set<QString> names;
    for (const AthleteRecord& a : all.value)
        if (!a.team.isEmpty())
            names.insert(a.team);
    for (const QString& n : names)
        r.value << n;
    r.status = DataStatus::Ok;
    return r;
}

DataResult<AthleteHistory> WebData::athleteHistory(int64_t athleteId)
{
    DataResult<AthleteHistory> r;
    if (!ready(r.message))
        return r;
    if (!loadAthleteHistory(d_->store, athleteId, r.value)) {
        if (!d_->store.error().isEmpty())
            return failed<AthleteHistory>();
        r.status = DataStatus::NotFound;
        r.message = QStringLiteral("no athlete %1").arg(athleteId);
        return r;
    }
    r.status = DataStatus::Ok;
    return r;
}

DataResult<QStringList> WebData::metricNames()
{
    DataResult<QStringList> r;
    if (!ready(r.message))
        return r;
    r.value = d_->store.metricNames();
    if (!d_->store.error().isEmpty())
        return failed<QStringList>();
    r.status = DataStatus::Ok;
    return r;
}

DataResult<TeamView> WebData::teamStatus(const std::optional<QString>& team, const QString& metric,
                                         const SwcSettings& swc)
{
    DataResult<TeamView> r;
    if (!ready(r.message))
        return r;
    AthleteFilter filter;
    filter.team = team;
    const auto athletes = d_->store.athletes(filter);
    if (!d_->store.error().isEmpty())
        return failed<TeamView>();
    // The flagged trials, at once: a team's status needs only whether a trial has flags, and
    // reading every trial's metrics and flags athlete by athlete takes seconds for a squad.
    std::set<int64_t> flagged;
    {
        QSqlQuery q(QSqlDatabase::database(d_->connection, false));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT DISTINCT trial_id FROM flags")))
            return failed<TeamView>();
        while (q.next())
            flagged.insert(q.value(0).toLongLong());
    }
    TeamStatus& status = r.value.status;
    status.team = team.value_or(QString()).toStdString();
    status.allAthletes = !team.has_value();
    status.metric = metric.toStdString();
    if (const MainMetric* m = mainMetric(status.metric)) {
        status.label = m->label;
        status.unit = m->unit;
        status.decimals = m->decimals;
    } else {
        status.label = status.metric;
    }
    status.swc = swcText(swc, status.metric, status.unit);
    for (const AthleteRecord& a : athletes) {
        // The metric's values of whole trials, excluded ones left out: one range of an index.
        const auto points = d_->store.trend(a.id, metric);
        if (!d_->store.error().isEmpty())
            return failed<TeamView>();
        AthleteHistory h;
        h.name = a.name.toStdString();
        h.trials.reserve(points.size());
        for (const TrendPoint& p : points) {
            HistoryTrial t;
            t.id = p.trialId;
            t.time = p.recordedAt;
            t.metrics.push_back({status.metric, p.value, p.unit.toStdString(), p.decimals});
            if (flagged.count(p.trialId) != 0)
                t.flags.push_back({"flagged", ""});
            h.trials.push_back(std::move(t));
        }
        TeamRow row = teamRowOf(h, status.metric, swc);
        if (row.hasValue && status.unit.empty() && !points.empty()) {
            status.unit = points.front().unit.toStdString();
            status.decimals = points.front().decimals;
        }
        status.rows.push_back(std::move(row));
        r.value.athleteIds.push_back(a.id);
    }
    r.status = DataStatus::Ok;
    return r;
}

DataResult<std::vector<DayTrial>> WebData::trialsBetween(int64_t from, int64_t until)
{
    DataResult<std::vector<DayTrial>> r;
    if (!ready(r.message))
        return r;
    TrialFilter filter;
    filter.since = from;
    filter.until = until;
    const auto trials = d_->store.trials(filter);
    if (!d_->store.error().isEmpty())
        return failed<std::vector<DayTrial>>();
    for (const TrialRecord& t : trials) {
        if (!t.athleteId)
            continue;
        DayTrial d;
        d.trialId = t.id;
        d.athleteId = *t.athleteId;
        d.athlete = t.athleteName;
        d.testType = t.testType;
        d.recordedAt = t.recordedAt;
        d.excluded = t.excluded;
        d.flagged = !t.flags.empty();
        for (const TrialMetric& m : t.metrics)
            if (m.repetition == 0)
                d.metrics.push_back(
                    {m.name.toStdString(), m.value, m.unit.toStdString(), m.decimals});
        r.value.push_back(std::move(d));
    }
    r.status = DataStatus::Ok;
    return r;
}
