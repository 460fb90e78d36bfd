#include "core/reports/day_board.h"

#include "core/reports/text_tables.h"
#include "core/reports/trial_card.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

namespace {

BoardColumn columnOf(TestType type)
{
    BoardColumn c;
    c.type = type;
    c.title = testTypeLabel(type);
    const HeadlineMetric& h = headlineMetricsOf(type).front();
    c.metric = h.key;
    c.label = h.label;
    c.lowerIsBetter = h.lowerIsBetter;
    for (const MetricRow& row : trialColumns(type))
        if (c.metric == row.key) {
            c.unit = row.unit;
            c.decimals = row.decimals;
        }
    return c;
}

// "10:05:00" in local time, as the trial columns of the list exports write it.
std::string clockTime(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%H:%M:%S", &local));
}

std::vector<const BoardTrial*> byTime(const std::vector<BoardTrial>& trials)
{
    std::vector<const BoardTrial*> sorted;
    for (const BoardTrial& t : trials)
        sorted.push_back(&t);
    std::stable_sort(sorted.begin(), sorted.end(), [](const BoardTrial* a, const BoardTrial* b) {
        return a->time != b->time ? a->time < b->time : a->trialId < b->trialId;
    });
    return sorted;
}

const HistoryMetric* metricOf(const BoardTrial& t, const std::string& key)
{
    for (const HistoryMetric& m : t.metrics)
        if (m.name == key)
            return &m;
    return nullptr;
}

} // namespace

DayBoard dayBoard(const std::vector<BoardTrial>& trials, const std::vector<TestType>& columns)
{
    DayBoard board;
    std::vector<TestType> types = columns;
    if (types.empty()) {
        for (const BoardTrial& t : trials)
            if (std::find(types.begin(), types.end(), t.testType) == types.end())
                types.push_back(t.testType);
        std::sort(types.begin(), types.end());
    }
    for (TestType type : types)
        board.columns.push_back(columnOf(type));
    const std::vector<const BoardTrial*> sorted = byTime(trials);
    for (const BoardTrial* t : sorted)
        if (std::find(board.athletes.begin(), board.athletes.end(), t->athlete) ==
            board.athletes.end())
            board.athletes.push_back(t->athlete);
    board.cells.assign(board.athletes.size(), std::vector<BoardCell>(board.columns.size()));
    for (const BoardTrial* t : sorted) {
        if (t->excluded)
            continue;
        const auto row = static_cast<size_t>(
            std::find(board.athletes.begin(), board.athletes.end(), t->athlete) -
            board.athletes.begin());
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardColumn& column = board.columns[c];
            if (column.type != t->testType)
                continue;
            BoardCell& cell = board.cells[row][c];
            ++cell.count;
            const HistoryMetric* m = metricOf(*t, column.metric);
            const double v = m != nullptr ? m->value : kNotAvailable;
            cell.last = v;
            if (!t->flags.empty() || !std::isfinite(v))
                continue;
            if (!std::isfinite(cell.best) || (column.lowerIsBetter ? v < cell.best : v > cell.best))
                cell.best = v;
        }
    }
    return board;
}

std::string boardNumber(const BoardColumn& column, double value)
{
    return historyNumber(value, column.decimals);
}

std::string dayTrialsCsv(const std::vector<BoardTrial>& trials)
{
    std::vector<TestType> types;
    for (const BoardTrial& t : trials)
        if (std::find(types.begin(), types.end(), t.testType) == types.end())
            types.push_back(t.testType);
    std::sort(types.begin(), types.end());
    struct Column
    {
        std::string key;
        int decimals;
    };
    std::vector<Column> metrics;
    for (TestType type : types)
        for (const HeadlineMetric& h : headlineMetricsOf(type))
            if (std::none_of(metrics.begin(), metrics.end(),
                             [&](const Column& c) { return c.key == h.key; })) {
                int decimals = 2;
                for (const MetricRow& row : trialColumns(type))
                    if (row.key == std::string(h.key))
                        decimals = row.decimals;
                metrics.push_back({h.key, decimals});
            }
    std::vector<std::string> header = {"athlete", "date", "time", "test"};
    for (const Column& c : metrics)
        header.push_back(c.key);
    header.push_back("flags");
    header.push_back("excluded");
    std::string out = csvLine(header);
    for (const BoardTrial* t : byTime(trials)) {
        // Names come from files anyone can write: csvLine keeps a formula as text.
        std::vector<std::string> cells = {t->athlete, historyDate(t->time), clockTime(t->time),
                                          testTypeName(t->testType)};
        for (const Column& c : metrics) {
            const HistoryMetric* m = metricOf(*t, c.key);
            cells.push_back(m != nullptr && std::isfinite(m->value)
                                ? historyNumber(m->value, std::max(c.decimals, m->decimals))
                                : std::string());
        }
        std::string flags;
        for (const HistoryFlag& f : t->flags)
            flags += (flags.empty() ? "" : " ") + f.code;
        cells.push_back(flags);
        cells.push_back(t->excluded ? "yes" : "no");
        out += csvLine(cells);
    }
    return out;
}

std::string dayBoardCsv(const DayBoard& board)
{
    std::vector<std::string> header = {"athlete"};
    for (const BoardColumn& c : board.columns) {
        const std::string test = testTypeName(c.type);
        header.push_back(test + "_count");
        header.push_back(test + "_best_" + c.metric);
        header.push_back(test + "_last_" + c.metric);
    }
    std::string out = csvLine(header);
    for (size_t r = 0; r < board.athletes.size(); ++r) {
        std::vector<std::string> cells = {board.athletes[r]};
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            cells.push_back(std::to_string(cell.count));
            cells.push_back(std::isfinite(cell.best) ? boardNumber(board.columns[c], cell.best)
                                                     : std::string());
            cells.push_back(std::isfinite(cell.last) ? boardNumber(board.columns[c], cell.last)
                                                     : std::string());
        }
        out += csvLine(cells);
    }
    return out;
}
