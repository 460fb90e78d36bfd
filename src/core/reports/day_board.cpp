#include "core/reports/day_board.h"

#include "core/reports/text_tables.h"
#include "core/reports/trial_card.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>

namespace {

BoardColumn columnOf(const BoardTest& test)
{
    const TestType type = test.type;
    BoardColumn c;
    c.type = type;
    c.title = testTypeLabel(type);
    if (const auto cm = boxCentimetres(test.boxHeightM); type == TestType::Drop && cm) {
        c.boxHeightM = test.boxHeightM;
        c.title += " " + std::to_string(*cm) + " cm";
    }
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

bool BoardTest::holds(const BoardTrial& trial) const
{
    return trial.testType == type && (type != TestType::Drop || boxCentimetres(trial.boxHeightM) ==
                                                                    boxCentimetres(boxHeightM));
}

namespace {

// A protocol's test on the board: a drop jump with its box.
BoardTest testOf(const Protocol& p)
{
    return BoardTest(p.test, p.test == TestType::Drop && p.boxHeightM > 0.0
                                 ? std::optional(p.boxHeightM)
                                 : std::nullopt);
}

} // namespace

std::vector<BoardTest> boardTestsOf(const Battery& battery, const ProtocolLibrary& library)
{
    std::vector<BoardTest> tests;
    for (const BatteryItem& item : battery.items) {
        const Protocol* p = library.protocol(item.protocol);
        if (p == nullptr)
            continue;
        const BoardTest test = testOf(*p);
        if (std::none_of(tests.begin(), tests.end(), [&](const BoardTest& t) {
                return t.type == test.type &&
                       boxCentimetres(t.boxHeightM) == boxCentimetres(test.boxHeightM);
            }))
            tests.push_back(test);
    }
    return tests;
}

BatteryProgress batteryProgressOf(const Battery& battery, const ProtocolLibrary& library,
                                  const std::vector<BoardTrial>& athleteTrials,
                                  const std::vector<bool>& skipped)
{
    BatteryProgress progress(battery.items.size());
    for (size_t i = 0; i < skipped.size() && i < progress.skipped.size(); ++i)
        progress.skipped[i] = skipped[i];
    for (const BoardTrial& t : athleteTrials) {
        if (t.excluded)
            continue;
        std::optional<size_t> last;
        bool placed = false;
        for (size_t i = 0; i < battery.items.size() && !placed; ++i) {
            const Protocol* p = library.protocol(battery.items[i].protocol);
            if (p == nullptr || !testOf(*p).holds(t))
                continue;
            last = i;
            if (progress.kept[i] < battery.items[i].trials) {
                ++progress.kept[i];
                placed = true;
            }
        }
        // More trials than the battery asks for count with the last item of their test.
        if (!placed && last)
            ++progress.kept[*last];
    }
    return progress;
}

DayBoard dayBoard(const std::vector<BoardTrial>& trials, const std::vector<BoardTest>& columns,
                  NameOrder nameLess)
{
    DayBoard board;
    std::vector<BoardTest> tests = columns;
    std::vector<BoardTest> others;
    for (const BoardTrial& t : trials) {
        const BoardTest own(t.testType, t.testType == TestType::Drop ? t.boxHeightM : std::nullopt);
        const auto holds = [&](const BoardTest& test) { return test.holds(t); };
        if (std::none_of(tests.begin(), tests.end(), holds) &&
            std::none_of(others.begin(), others.end(), holds))
            others.push_back(own);
    }
    std::sort(others.begin(), others.end(), [](const BoardTest& a, const BoardTest& b) {
        return a.type != b.type ? a.type < b.type
                                : boxCentimetres(a.boxHeightM) < boxCentimetres(b.boxHeightM);
    });
    tests.insert(tests.end(), others.begin(), others.end());
    for (const BoardTest& test : tests)
        board.columns.push_back(columnOf(test));
    const std::vector<const BoardTrial*> sorted = byTime(trials);
    for (const BoardTrial* t : sorted)
        if (std::find(board.athletes.begin(), board.athletes.end(), t->athlete) ==
            board.athletes.end())
            board.athletes.push_back(t->athlete);
    if (nameLess != nullptr)
        std::stable_sort(board.athletes.begin(), board.athletes.end(), nameLess);
    board.cells.assign(board.athletes.size(), std::vector<BoardCell>(board.columns.size()));
    for (const BoardTrial* t : sorted) {
        if (t->excluded)
            continue;
        const auto row = static_cast<size_t>(
            std::find(board.athletes.begin(), board.athletes.end(), t->athlete) -
            board.athletes.begin());
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardColumn& column = board.columns[c];
            if (!BoardTest(column.type, column.boxHeightM).holds(*t))
                continue;
            BoardCell& cell = board.cells[row][c];
            ++cell.count;
            if (!t->source.empty())
                ++cell.exports;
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

std::string boardExportMark(const BoardCell& cell)
{
    return cell.exports > 0 ? "*" : "";
}

std::string boardNumber(const BoardColumn& column, double value)
{
    return historyNumber(value, column.decimals);
}

std::string boardColumnKey(const BoardColumn& column)
{
    std::string key = testTypeName(column.type);
    if (const auto cm = boxCentimetres(column.boxHeightM); column.type == TestType::Drop && cm)
        key += "_" + std::to_string(*cm) + "cm";
    return key;
}

std::string dayCountText(const std::vector<BoardTrial>& trials)
{
    int counted = 0;
    int redone = 0;
    int excluded = 0;
    for (const BoardTrial& t : trials) {
        if (!t.excluded)
            ++counted;
        else if (t.excludeReason == "redone")
            ++redone;
        else
            ++excluded;
    }
    std::string text = std::to_string(counted) + (counted == 1 ? " trial" : " trials");
    std::vector<std::string> more;
    if (redone > 0)
        more.push_back(std::to_string(redone) + " redone");
    if (excluded > 0)
        more.push_back(std::to_string(excluded) + " excluded");
    if (!more.empty()) {
        text += " (and ";
        for (size_t i = 0; i < more.size(); ++i)
            text += (i == 0 ? "" : ", ") + more[i];
        text += ")";
    }
    return text;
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
    header.push_back("exclude_reason");
    header.push_back("box_height_m");
    const bool exports = std::any_of(trials.begin(), trials.end(),
                                     [](const BoardTrial& t) { return !t.source.empty(); });
    if (exports)
        header.push_back("export");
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
        cells.push_back(t->excluded ? t->excludeReason : std::string());
        cells.push_back(t->boxHeightM && std::isfinite(*t->boxHeightM)
                            ? historyNumber(*t->boxHeightM, 2)
                            : std::string());
        if (exports)
            cells.push_back(t->source);
        out += csvLine(cells);
    }
    return out;
}

std::string dayBoardCsv(const DayBoard& board)
{
    std::vector<std::string> header = {"athlete"};
    for (const BoardColumn& c : board.columns) {
        const std::string test = boardColumnKey(c);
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
