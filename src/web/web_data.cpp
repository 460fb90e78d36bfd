// WebData over the store's AthleteStore and the history loaders of the program's views.

#include "web/web_data.h"

#include "store/athlete_history_source.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>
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
    if (!ready(r.message))
        return r;
    QSqlQuery q(QSqlDatabase::database(d_->connection, false));
    q.setForwardOnly(true);
    if (!q.exec(
            QStringLiteral("SELECT DISTINCT team FROM athletes WHERE team <> '' ORDER BY team")))
        return failed<QStringList>();
    while (q.next())
        r.value << q.value(0).toString();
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
    // Three questions instead of one per athlete: the athletes, the metric's values of every
    // athlete's whole trials (excluded ones left out; each athlete one range of the trend
    // index), and which trials have flags. A squad of a thousand reads in a blink.
    const QSqlDatabase db = QSqlDatabase::database(d_->connection, false);
    const QString teamWhere = team ? QStringLiteral(" WHERE a.team = ?") : QString();
    QSqlQuery athletes(db);
    athletes.setForwardOnly(true);
    athletes.prepare(QStringLiteral("SELECT a.id, a.name FROM athletes a") + teamWhere +
                     QStringLiteral(" ORDER BY a.name_key, a.id"));
    if (team)
        athletes.addBindValue(*team);
    if (!athletes.exec())
        return failed<TeamView>();
    std::vector<std::pair<int64_t, QString>> people;
    std::map<int64_t, size_t> personOf;
    while (athletes.next()) {
        personOf[athletes.value(0).toLongLong()] = people.size();
        people.emplace_back(athletes.value(0).toLongLong(), athletes.value(1).toString());
    }
    // Flagged and excluded trials are few: read them apart, rather than look up every value's
    // trial.
    std::set<int64_t> flagged;
    std::set<int64_t> excluded;
    for (auto [sql, into] : {std::pair{"SELECT DISTINCT trial_id FROM flags", &flagged},
                             std::pair{"SELECT id FROM trials WHERE excluded <> 0", &excluded}}) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QLatin1String(sql)))
            return failed<TeamView>();
        while (q.next())
            into->insert(q.value(0).toLongLong());
    }
    const std::string key = metric.toStdString();
    std::vector<AthleteHistory> histories(people.size());
    std::string unit;
    int decimals = -1;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT unit, decimals FROM metrics WHERE name = ? AND "
                                 "repetition = 0 LIMIT 1"));
        q.addBindValue(metric);
        if (!q.exec())
            return failed<TeamView>();
        if (q.next()) {
            unit = q.value(0).toString().toStdString();
            decimals = q.value(1).toInt();
        }
    }
    {
        // CROSS JOIN keeps SQLite to this order (athletes, then each one's range of the trend
        // index); PostgreSQL plans it as it likes.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT m.athlete_id, m.trial_id, m.recorded_at, m.value FROM "
                                 "athletes a CROSS JOIN metrics m WHERE m.athlete_id = a.id AND "
                                 "m.name = ? AND m.repetition = 0") +
                  (team ? QStringLiteral(" AND a.team = ?") : QString()));
        q.addBindValue(metric);
        if (team)
            q.addBindValue(*team);
        if (!q.exec())
            return failed<TeamView>();
        while (q.next()) {
            const int64_t trial = q.value(1).toLongLong();
            const auto person = personOf.find(q.value(0).toLongLong());
            if (person == personOf.end() || excluded.count(trial) != 0)
                continue; // came meanwhile, or left out of trends
            HistoryTrial t;
            t.id = trial;
            t.time = q.value(2).toLongLong();
            t.metrics.push_back({key, q.value(3).toDouble(), unit, std::max(decimals, 0)});
            if (flagged.count(trial) != 0)
                t.flags.push_back({"flagged", ""});
            histories[person->second].trials.push_back(std::move(t));
        }
    }
    TeamStatus& status = r.value.status;
    status.team = team.value_or(QString()).toStdString();
    status.allAthletes = !team.has_value();
    status.metric = key;
    if (const MainMetric* m = mainMetric(key)) {
        status.label = m->label;
        status.unit = m->unit;
        status.decimals = m->decimals;
    } else {
        status.label = key;
        if (decimals >= 0) {
            status.unit = unit;
            status.decimals = decimals;
        }
    }
    status.swc = swcText(swc, status.metric, status.unit);
    for (size_t i = 0; i < people.size(); ++i) {
        AthleteHistory& h = histories[i];
        h.name = people[i].second.toStdString();
        std::sort(h.trials.begin(), h.trials.end(),
                  [](const HistoryTrial& a, const HistoryTrial& b) {
                      return a.time != b.time ? a.time < b.time : a.id < b.id;
                  });
        status.rows.push_back(teamRowOf(h, key, swc));
        r.value.athleteIds.push_back(people[i].first);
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
