#include "web/web_json.h"

#include "core/reports/text_tables.h"
#include "store/athlete_names.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QByteArray bytes(const JsonWriter& json)
{
    return QByteArray::fromStdString(json.text());
}

const char* markName(ChangeMark m)
{
    return m == ChangeMark::Better ? "better" : m == ChangeMark::Worse ? "worse" : "within";
}

// A line of cells already guarded and quoted.
QByteArray line(const std::vector<std::string>& cells)
{
    return QByteArray::fromStdString(csvLine(cells));
}

} // namespace

QByteArray athletesJson(const std::vector<AthleteRecord>& athletes,
                        const std::map<int64_t, QString>& labels)
{
    JsonWriter json(0);
    json.beginArray();
    for (const AthleteRecord& a : athletes) {
        json.beginObject()
            .key("id")
            .integer(a.id)
            .key("name")
            .string(utf8(a.name))
            .key("label")
            .string(utf8(labelOf(labels, a)))
            .key("sex")
            .string(utf8(a.sex))
            .key("team")
            .string(utf8(a.team))
            .key("trials")
            .integer(a.trialCount)
            .key("birth_year");
        if (a.birthYear)
            json.integer(*a.birthYear);
        else
            json.null();
        json.key("height_cm").real(a.heightCm.value_or(NAN));
        json.key("external_id").string(utf8(a.externalId)).end();
    }
    return bytes(json.end());
}

QByteArray trialsJson(int64_t athleteId, const AthleteHistory& history)
{
    JsonWriter json(0);
    json.beginArray();
    for (const HistoryTrial& t : history.trials) {
        json.beginObject()
            .key("id")
            .integer(t.id)
            .key("athlete_id")
            .integer(athleteId)
            .key("recorded_at")
            .string(historyDateTime(t.time))
            .key("time")
            .integer(t.time)
            .key("test_type")
            .string(testTypeName(t.testType))
            .key("excluded")
            .boolean(t.excluded)
            .key("exclude_reason")
            .string(t.excludeReason)
            .key("notes")
            .string(t.notes);
        if (!t.source.empty())
            json.key("source").string(t.source);
        json.key("flags").beginArray();
        for (const HistoryFlag& f : t.flags)
            json.beginObject().key("code").string(f.code).key("reason").string(f.reason).end();
        json.end().key("metrics").beginObject();
        for (const HistoryMetric& m : t.metrics)
            json.key(m.name)
                .beginObject()
                .key("value")
                .real(m.value)
                .key("unit")
                .string(m.unit)
                .key("decimals")
                .integer(m.decimals)
                .end();
        json.end().end();
    }
    return bytes(json.end());
}

QByteArray trendJson(int64_t athleteId, const AthleteHistory& history,
                     std::optional<TestType> testType, const std::string& metric,
                     const SwcSettings& swc)
{
    // Drop jumps from different boxes are never one series, as in the program's trend; with no
    // test type asked for, too (the others' trials stay as they are).
    std::optional<double> box;
    const std::vector<HistoryValue> values = metricValues(
        sameBoxHistory(history, testType.value_or(TestType::Drop), metric, std::nullopt, &box),
        testType, metric);
    const HistorySummary summary = summariseHistory(values, baselineOptionsFor(metric, swc));
    std::string unit;
    int decimals = 2;
    if (const MainMetric* m = mainMetric(metric)) {
        unit = m->unit;
        decimals = m->decimals;
    } else {
        for (const HistoryTrial& t : history.trials)
            if (const HistoryMetric* m = t.metric(metric)) {
                unit = m->unit;
                decimals = m->decimals;
                break;
            }
    }
    JsonWriter json(0);
    json.beginObject()
        .key("athlete_id")
        .integer(athleteId)
        .key("athlete")
        .string(history.shownName())
        .key("metric")
        .string(metric)
        .key("test_type");
    if (testType)
        json.string(testTypeName(*testType));
    else
        json.null();
    json.key("box_height_m").real(box.value_or(NAN));
    json.key("unit").string(unit).key("points").beginArray();
    for (const HistoryValue& v : values)
        json.beginObject()
            .key("trial")
            .integer(v.trialId)
            .key("recorded_at")
            .string(historyDateTime(v.time))
            .key("time")
            .integer(v.time)
            .key("value")
            .real(v.value)
            .key("text")
            .string(historyNumber(v.value, decimals))
            .key("flagged")
            .boolean(v.flagged)
            .key("excluded")
            .boolean(v.excluded)
            .end();
    json.end().key("sessions").beginArray();
    for (const SessionSummary& s : summary.sessions)
        json.beginObject()
            .key("date")
            .string(historyDate(s.time))
            .key("best")
            .real(s.best)
            .key("trials")
            .integer(s.trials)
            .key("baseline")
            .real(s.baseline.sessions > 0 ? s.baseline.mean : NAN)
            .key("swc")
            .real(s.baseline.hasBand ? s.baseline.swc : NAN)
            .end();
    json.end().key("swc_setting").string(swcText(swc, metric, unit));
    return bytes(json.end());
}

QByteArray boardJson(const BoardView& view)
{
    // The shape of "tensa42-cli board --format json", with what the page draws from beside it.
    const DayBoard& board = view.board;
    JsonWriter json(0);
    json.beginObject()
        .key("date")
        .string(view.date)
        .key("trials")
        .integer(view.trials)
        .key("columns")
        .beginArray();
    for (const BoardColumn& c : board.columns)
        json.beginObject()
            .key("test")
            .string(testTypeName(c.type))
            .key("metric")
            .string(c.metric)
            .key("unit")
            .string(c.unit)
            .key("title")
            .string(c.title)
            .key("label")
            .string(c.label)
            .end();
    json.end().key("athletes").beginArray();
    for (size_t r = 0; r < board.athletes.size(); ++r) {
        const int64_t id = view.athleteIds[r];
        json.beginObject().key("athlete").string(board.athletes[r]).key("athlete_id");
        if (id > 0)
            json.integer(id);
        else
            json.null();
        json.key("cells").beginArray();
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            const BoardColumn& column = board.columns[c];
            // As the command line gives it: rounded as the board shows it.
            const auto shown = [&](double v) {
                return std::isfinite(v) ? boardNumber(column, v) : std::string();
            };
            json.beginObject()
                .key("count")
                .integer(cell.count)
                .key("mark") // "*" where other plates' exports count, as the program's board
                .string(boardExportMark(cell))
                .key("best")
                .number(shown(cell.best))
                .key("last")
                .number(shown(cell.last))
                .key("best_text");
            if (std::isfinite(cell.best))
                json.string(shown(cell.best));
            else
                json.null();
            json.key("last_text");
            if (std::isfinite(cell.last))
                json.string(shown(cell.last));
            else
                json.null();
            json.end();
        }
        json.end().end();
    }
    return bytes(json.end().end());
}

QByteArray teamJson(const TeamStatus& st, const std::vector<int64_t>& athleteIds)
{
    JsonWriter json(0);
    json.beginObject().key("team");
    if (st.allAthletes)
        json.null();
    else
        json.string(st.team);
    json.key("test_type")
        .string(testTypeName(st.testType))
        .key("metric")
        .string(st.metric)
        .key("label")
        .string(testMetricLabel(st.testType, st.metric))
        .key("unit")
        .string(st.unit)
        .key("swc_setting")
        .string(st.swc)
        .key("rows")
        .beginArray();
    for (size_t i = 0; i < st.rows.size(); ++i) {
        const TeamRow& r = st.rows[i];
        json.beginObject();
        if (i < athleteIds.size())
            json.key("athlete_id").integer(athleteIds[i]);
        json.key("athlete").string(r.athlete).key("latest");
        if (r.hasValue)
            json.string(historyDate(r.latestTime));
        else
            json.null();
        json.key("value")
            .real(r.hasValue ? r.latest : NAN)
            .key("baseline")
            .real(r.change.known ? r.baseline.mean : NAN)
            .key("change")
            .real(r.change.known ? r.change.change : NAN)
            .key("percent")
            .real(r.change.known ? r.change.percent : NAN)
            .key("status");
        if (r.change.known)
            json.string(markName(r.change.mark));
        else
            json.null();
        json.end();
    }
    return bytes(json.end().end());
}

QByteArray errorJson(const QString& message)
{
    JsonWriter json(0);
    return bytes(json.beginObject().key("error").string(utf8(message)).end());
}

QByteArray teamCsv(const TeamStatus& st)
{
    QByteArray out =
        line({"athlete", "latest", "value", "baseline", "change", "percent", "status", "unit"});
    for (const TeamRow& r : st.rows) {
        std::vector<std::string> row(8);
        row[0] = r.athlete;
        if (r.hasValue) {
            row[1] = historyDate(r.latestTime);
            row[2] = historyNumber(r.latest, st.decimals);
            row[7] = st.unit;
        }
        if (r.change.known) {
            row[3] = historyNumber(r.baseline.mean, st.decimals);
            row[4] = historyNumber(r.change.change, st.decimals);
            row[5] = historyNumber(r.change.percent, 1);
            row[6] = markName(r.change.mark);
        }
        out += line(row);
    }
    return out;
}

QByteArray trialsCsv(const AthleteHistory& h)
{
    // The metric columns in the analyses' own order, as they first appear.
    std::vector<std::string> metrics;
    std::map<std::string, size_t> column;
    for (const HistoryTrial& t : h.trials)
        for (const HistoryMetric& m : t.metrics)
            if (column.emplace(m.name, metrics.size()).second)
                metrics.push_back(m.name);
    std::vector<std::string> header = {"id",    "athlete",  "recorded_at",    "test_type",
                                       "flags", "excluded", "exclude_reason", "notes"};
    // Exports of other plates among them: their file, rate and plates.
    const bool exports = std::any_of(h.trials.begin(), h.trials.end(),
                                     [](const HistoryTrial& t) { return !t.source.empty(); });
    if (exports)
        header.push_back("source");
    const size_t firstMetric = header.size();
    header.insert(header.end(), metrics.begin(), metrics.end());
    QByteArray out = line(header);
    for (const HistoryTrial& t : h.trials) {
        std::vector<std::string> row(header.size());
        row[0] = std::to_string(t.id);
        row[1] = h.name;
        row[2] = historyDateTime(t.time);
        row[3] = testTypeName(t.testType);
        std::string codes;
        for (const HistoryFlag& f : t.flags)
            codes += (codes.empty() ? "" : " ") + f.code;
        row[4] = codes;
        row[5] = t.excluded ? "yes" : "no";
        row[6] = t.excludeReason;
        row[7] = t.notes;
        if (exports)
            row[8] = t.source;
        for (const HistoryMetric& m : t.metrics)
            row[firstMetric + column.at(m.name)] = historyNumber(m.value, m.decimals);
        out += line(row);
    }
    return out;
}
