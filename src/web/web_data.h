#pragma once

// Everything the web view reads from the athlete database, behind one narrow seam: athletes,
// one athlete's history, the metric names, a team's status and the trials of a time span (the
// day's board). It asks the store's service (store_service.h), opened read-only: the web
// server never writes the athletes' data, and runs no SQL of its own.
//
// When the database cannot be reached, a call says Unavailable with the reason, and a later
// call tries again (at most every retrySeconds), so the server keeps running and comes back
// with the database. An SQLite file moved away or replaced is opened again as it is now.
//
// Main thread of the server only: the one service lives there, as the pages are made there.

#include "core/reports/athlete_history.h"
#include "core/reports/day_board.h"
#include "store/program_home.h"
#include "store/store_service.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

enum class DataStatus
{
    Ok,
    NotFound,
    Unavailable
};

template <typename T> struct DataResult
{
    DataStatus status = DataStatus::Unavailable;
    T value{};
    QString message; // why, when not Ok

    bool ok() const { return status == DataStatus::Ok; }
};

using TeamView = StoreService::TeamView;

class WebData
{
  public:
    // The home's database and smallest worthwhile change; a page waits at most a few seconds
    // for a server that is gone.
    explicit WebData(ProgramHome home, int retrySeconds = 2);
    ~WebData();
    WebData(const WebData&) = delete;
    WebData& operator=(const WebData&) = delete;

    // Every athlete of the team ("" for those without one; none: everybody), by name.
    DataResult<std::vector<AthleteRecord>> athletes(const std::optional<QString>& team = {});
    // The teams there are, sorted ("" not among them).
    DataResult<QStringList> teams();
    // One athlete with every trial, its whole-trial metrics and flags; NotFound when there is
    // no such athlete.
    DataResult<AthleteHistory> athleteHistory(int64_t athleteId);
    // The metric names there are values for, sorted.
    DataResult<QStringList> metricNames();
    // Each athlete's latest session of the metric of one test type against their own baseline
    // of that test, as the program's team view and "tensa42-cli db team" give it; without a
    // test type the first (jumps first) with values of the metric.
    // The test types with values of their headline metric among the team (none: everyone),
    // jumps first: those worth choosing on the team page.
    DataResult<std::vector<TestType>> testTypesWithValues(const std::optional<QString>& team);
    DataResult<TeamView> teamStatus(const std::optional<QString>& team,
                                    std::optional<TestType> testType, const QString& metric);
    // The trials of the local day that holds `time`, as the program's day board reads them.
    DataResult<std::vector<BoardTrial>> dayTrials(int64_t time);

    // What messages call the database (its file or URL).
    const QString& description() const { return service_.home().database.text; }

  private:
    // Opens when closed (read-only); false with message when it cannot.
    bool ready(QString& message);
    // After a failed call: NotFound as it is; the database's failure closes, so that a later
    // call opens again.
    template <typename T> DataResult<T> failed();

    StoreService service_;
    int retrySeconds_;
    struct FileIdentity
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    std::optional<FileIdentity> file_; // of the SQLite file when it was opened
    int64_t lastAttempt_ = 0;          // ms since the epoch
    QString lastFailure_;
};
