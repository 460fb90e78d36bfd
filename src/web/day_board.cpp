#include "web/day_board.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The headline metric of a test type: the first of its main metrics that the day's trials of
// that type have (a drop jump has no height from a take-off velocity, say).
const MainMetric* headline(TestType testType, const std::vector<DayTrial>& trials)
{
    const auto& metrics = mainMetricsOf(testType);
    for (const MainMetric& m : metrics)
        for (const DayTrial& t : trials)
            if (t.testType == testType)
                for (const HistoryMetric& value : t.metrics)
                    if (value.name == m.key)
                        return &m;
    return metrics.empty() ? nullptr : &metrics.front();
}

} // namespace

DayBoard dayBoard(const std::string& day, const std::vector<DayTrial>& trials)
{
    DayBoard board;
    board.day = day;
    // Columns in the order of the history's test types (jumps first), each once.
    AthleteHistory all;
    for (const DayTrial& t : trials) {
        HistoryTrial h;
        h.testType = t.testType;
        all.trials.push_back(std::move(h));
    }
    std::map<TestType, size_t> columnOf;
    for (const TestType type : testTypesOf(all)) {
        BoardColumn c;
        c.testType = type;
        c.label = testTypeLabel(type);
        if (const MainMetric* m = headline(type, trials)) {
            c.metric = m->key;
            c.metricLabel = m->label;
            c.unit = m->unit;
            c.decimals = m->decimals;
            c.lowerIsBetter = m->lowerIsBetter;
        }
        columnOf[type] = board.columns.size();
        board.columns.push_back(std::move(c));
    }

    std::map<int64_t, size_t> rowOf;
    for (const DayTrial& t : trials) {
        ++board.trials;
        board.lastTrialId = std::max(board.lastTrialId, t.trialId);
        auto [it, added] = rowOf.emplace(t.athleteId, board.rows.size());
        if (added) {
            BoardRow row;
            row.athleteId = t.athleteId;
            row.athlete = t.athlete.toStdString();
            row.cells.resize(board.columns.size());
            board.rows.push_back(std::move(row));
        }
        const size_t column = columnOf.at(t.testType);
        const BoardColumn& c = board.columns[column];
        BoardCell& cell = board.rows[it->second].cells[column];
        ++cell.count;
        const HistoryMetric* value = nullptr;
        for (const HistoryMetric& m : t.metrics)
            if (m.name == c.metric && std::isfinite(m.value))
                value = &m;
        if (value == nullptr)
            continue;
        if (t.recordedAt >= cell.lastTime) {
            cell.last = value->value;
            cell.lastTime = t.recordedAt;
            cell.lastFlagged = t.flagged || t.excluded;
        }
        if (!t.flagged && !t.excluded &&
            (!cell.best ||
             (c.lowerIsBetter ? value->value < *cell.best : value->value > *cell.best)))
            cell.best = value->value;
    }
    std::stable_sort(board.rows.begin(), board.rows.end(),
                     [](const BoardRow& a, const BoardRow& b) {
                         return QString::fromStdString(a.athlete).localeAwareCompare(
                                    QString::fromStdString(b.athlete)) < 0;
                     });
    return board;
}

bool daySpan(const QString& day, int64_t& from, int64_t& until)
{
    if (day.size() != 10)
        return false;
    const QDate date = QDate::fromString(day, Qt::ISODate);
    if (!date.isValid())
        return false;
    from = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
    until = QDateTime(date.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
    return true;
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}
