#pragma once

// Everything the web view reads from the athlete database, behind one narrow seam: athletes,
// one athlete's history, the metric names, a team's status and the trials of a time span (the
// day's board). Opened read-only; the web server never writes the athletes' data.
//
// When the database cannot be reached, a call says Unavailable with the reason, and a later
// call tries again (at most every retrySeconds), so the server keeps running and comes back
// with the database.
//
// Main thread of the server only.

#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"
#include "store/database_location.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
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

// A trial as the day's board reads it: who, which test, when, its whole-trial metrics.
struct DayTrial
{
    int64_t trialId = 0;
    int64_t athleteId = 0; // 0: waits to be assigned
    QString athlete;
    TestType testType = TestType::Force;
    int64_t recordedAt = 0;
    bool excluded = false;
    bool flagged = false;
    std::vector<HistoryMetric> metrics;
};

// A team's status with the athlete of each row, for links.
struct TeamView
{
    TeamStatus status;
    std::vector<int64_t> athleteIds; // one per row of status
};

class WebData
{
  public:
    explicit WebData(const DatabaseLocation& location, int retrySeconds = 2);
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
    // Each athlete's latest session of the metric against their own baseline, as the program's
    // team view and "tensa42-cli db team" give it.
    DataResult<TeamView> teamStatus(const std::optional<QString>& team, const QString& metric,
                                    const SwcSettings& swc);
    // Trials recorded in [from, until), oldest first, assigned ones only.
    DataResult<std::vector<DayTrial>> trialsBetween(int64_t from, int64_t until);

    // What messages call the database (its file or URL).
    const QString& description() const { return location_.text; }

  private:
    // Opens when closed (read-only); false with message when it cannot.
    bool ready(QString& message);
    // After a failed query: close, so the next call opens again.
    template <typename T> DataResult<T> failed();

    struct Impl;
    std::unique_ptr<Impl> d_;
    DatabaseLocation location_;
    int retrySeconds_;
};
