#include "store/day_board_source.h"

#include "store/athlete_history_source.h"
#include "store/athlete_names.h"

#include <QDateTime>

#include <map>

std::vector<BoardTrial> boardTrialsOf(const std::vector<TrialRecord>& trials)
{
    std::vector<BoardTrial> out;
    out.reserve(trials.size());
    for (const TrialRecord& t : trials) {
        BoardTrial b;
        b.trialId = t.id;
        b.athlete = (t.athleteName.isEmpty() ? t.subjectName : t.athleteName).toStdString();
        b.athleteId = t.athleteId.value_or(0);
        b.time = t.recordedAt;
        b.testType = t.testType;
        b.boxHeightM = t.boxHeightM;
        b.excluded = t.excluded;
        b.excludeReason = t.excludeReason.toStdString();
        b.source = exportFacts(t).toStdString();
        for (const TrialMetric& m : t.metrics)
            if (m.repetition == 0)
                b.metrics.push_back(
                    {m.name.toStdString(), m.value, m.unit.toStdString(), m.decimals});
        for (const TrialFlag& f : t.flags)
            b.flags.push_back({f.code.toStdString(), f.reason.toStdString()});
        out.push_back(std::move(b));
    }
    return out;
}

int64_t localDayStart(int64_t time)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(time).date();
    return day.startOfDay().toSecsSinceEpoch();
}

int64_t localDayEnd(int64_t time)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(time).date();
    return day.addDays(1).startOfDay().toSecsSinceEpoch();
}

DayBoard dayBoardByName(const std::vector<BoardTrial>& trials,
                        const std::vector<BoardTest>& columns)
{
    return dayBoard(trials, columns, utf8NameLess);
}

std::optional<std::vector<BoardTrial>> dayBoardTrials(StoreService& service, int64_t time,
                                                      std::optional<int64_t> athleteId)
{
    if (!service.isOpen() && !service.open(StoreService::Access::Read))
        return std::nullopt;
    TrialFilter filter;
    filter.since = localDayStart(time);
    filter.until = localDayEnd(time);
    filter.athleteId = athleteId;
    filter.includeExcluded = true;
    filter.withMetrics = true;
    const std::vector<TrialRecord> trials = service.trials(filter);
    if (service.failure() == StoreFailure::Database)
        return std::nullopt;
    std::vector<BoardTrial> board = boardTrialsOf(trials);
    // Namesakes are named with what tells them apart: the board keeps each in a row of their own.
    const std::vector<AthleteRecord> athletes = service.athletes();
    if (service.failure() == StoreFailure::Database)
        return std::nullopt;
    const std::map<int64_t, QString> labels = athleteLabels(athletes);
    for (BoardTrial& b : board)
        if (const auto found = labels.find(b.athleteId); b.athleteId > 0 && found != labels.end())
            b.athlete = found->second.toStdString();
    return board;
}
