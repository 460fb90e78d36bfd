// WebData over the store's service, opened read-only.

#include "web/web_data.h"

#include "store/day_board_source.h"

#include <QDateTime>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

ProgramHome withShortWaits(ProgramHome home)
{
    // A page should not wait long for a database that is gone or slow: the server answers every
    // request on one thread, and the next request tries again.
    home.database.connectTimeout = std::min(home.database.connectTimeout, 3);
    home.database.statementTimeout = std::min(home.database.statementTimeout, 5);
    home.database.lockTimeout = std::min(home.database.lockTimeout, 5);
    return home;
}

} // namespace

WebData::WebData(ProgramHome home, int retrySeconds)
    : service_(withShortWaits(std::move(home))), retrySeconds_(retrySeconds)
{
}

WebData::~WebData() = default;

bool WebData::ready(QString& message)
{
    const DatabaseLocation& location = service_.home().database;
    const bool sqlite = location.backend == DatabaseLocation::Backend::Sqlite;
    const auto identity = [&]() -> std::optional<FileIdentity> {
        struct stat st
        {
        };
        if (::stat(location.sqlitePath.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    };
    if (service_.isOpen()) {
        if (!sqlite || identity() == file_)
            return true;
        service_.close(); // moved away or replaced: open what is there now
    }
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (lastAttempt_ != 0 && now - lastAttempt_ < retrySeconds_ * 1000LL) {
        message = lastFailure_;
        return false;
    }
    lastAttempt_ = now;
    if (sqlite)
        file_ = identity();
    if (!service_.open(StoreService::Access::Read)) {
        lastFailure_ = service_.error();
        message = lastFailure_;
        return false;
    }
    lastAttempt_ = 0;
    lastFailure_.clear();
    return true;
}

template <typename T> DataResult<T> WebData::failed()
{
    DataResult<T> r;
    r.message = service_.error();
    if (service_.failure() == StoreFailure::NotFound) {
        r.status = DataStatus::NotFound;
        return r;
    }
    r.status = DataStatus::Unavailable;
    if (r.message.isEmpty())
        r.message = QStringLiteral("database %1: the query failed").arg(description());
    service_.close();
    lastAttempt_ = QDateTime::currentMSecsSinceEpoch();
    lastFailure_ = r.message;
    return r;
}

DataResult<std::vector<AthleteRecord>> WebData::athletes(const std::optional<QString>& team)
{
    DataResult<std::vector<AthleteRecord>> r;
    if (!ready(r.message))
        return r;
    AthleteFilter filter;
    filter.team = team;
    r.value = service_.athletes(filter);
    if (service_.failure() != StoreFailure::None)
        return failed<std::vector<AthleteRecord>>();
    r.status = DataStatus::Ok;
    return r;
}

DataResult<QStringList> WebData::teams()
{
    DataResult<QStringList> r;
    if (!ready(r.message))
        return r;
    r.value = service_.teams();
    if (service_.failure() != StoreFailure::None)
        return failed<QStringList>();
    r.status = DataStatus::Ok;
    return r;
}

DataResult<AthleteHistory> WebData::athleteHistory(int64_t athleteId)
{
    DataResult<AthleteHistory> r;
    if (!ready(r.message))
        return r;
    auto history = service_.history(athleteId);
    if (!history)
        return failed<AthleteHistory>();
    r.value = std::move(*history);
    r.status = DataStatus::Ok;
    return r;
}

DataResult<QStringList> WebData::metricNames()
{
    DataResult<QStringList> r;
    if (!ready(r.message))
        return r;
    r.value = service_.metricNames();
    if (service_.failure() != StoreFailure::None)
        return failed<QStringList>();
    r.status = DataStatus::Ok;
    return r;
}

DataResult<std::vector<TestType>> WebData::testTypesWithValues(const std::optional<QString>& team)
{
    DataResult<std::vector<TestType>> r;
    if (!ready(r.message))
        return r;
    // One question for each headline metric: types share some (a squat jump's height).
    std::set<std::string> asked;
    std::set<TestType> found;
    for (const TestType t : allTestTypes()) {
        const std::vector<MainMetric>& metrics = mainMetricsOf(t);
        if (metrics.empty() || !asked.insert(metrics.front().key).second)
            continue;
        for (const TestType with :
             service_.testTypesWithMetric(team, QLatin1String(metrics.front().key)))
            found.insert(with);
        if (service_.failure() != StoreFailure::None)
            return failed<std::vector<TestType>>();
    }
    for (const TestType t : allTestTypes())
        if (found.contains(t))
            r.value.push_back(t);
    r.status = DataStatus::Ok;
    return r;
}

DataResult<TeamView> WebData::teamStatus(const std::optional<QString>& team,
                                         std::optional<TestType> testType, const QString& metric)
{
    DataResult<TeamView> r;
    if (!ready(r.message))
        return r;
    if (!testType) {
        const std::vector<TestType> types = service_.testTypesWithMetric(team, metric);
        if (service_.failure() != StoreFailure::None)
            return failed<TeamView>();
        testType = types.empty() ? TestType::Countermovement : types.front();
    }
    auto view = service_.teamView(team, *testType, metric);
    if (!view)
        return failed<TeamView>();
    r.value = std::move(*view);
    r.status = DataStatus::Ok;
    return r;
}

DataResult<std::vector<BoardTrial>> WebData::dayTrials(int64_t time)
{
    DataResult<std::vector<BoardTrial>> r;
    if (!ready(r.message))
        return r;
    auto trials = dayBoardTrials(service_, time);
    if (!trials)
        return failed<std::vector<BoardTrial>>();
    r.value = std::move(*trials);
    r.status = DataStatus::Ok;
    return r;
}
