#include "web/web_json.h"

#include "web/web_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QJsonValue num(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray json(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QString markName(ChangeMark m)
{
    return m == ChangeMark::Better  ? QStringLiteral("better")
           : m == ChangeMark::Worse ? QStringLiteral("worse")
                                    : QStringLiteral("within");
}

QString line(const QStringList& cells)
{
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

QByteArray athletesJson(const std::vector<AthleteRecord>& athletes)
{
    QJsonArray list;
    for (const AthleteRecord& a : athletes) {
        QJsonObject o;
        o[QStringLiteral("id")] = static_cast<qint64>(a.id);
        o[QStringLiteral("name")] = a.name;
        o[QStringLiteral("sex")] = a.sex;
        o[QStringLiteral("team")] = a.team;
        o[QStringLiteral("trials")] = a.trialCount;
        o[QStringLiteral("birth_year")] = a.birthYear ? QJsonValue(*a.birthYear) : QJsonValue();
        o[QStringLiteral("height_cm")] = a.heightCm ? num(*a.heightCm) : QJsonValue();
        o[QStringLiteral("external_id")] = a.externalId;
        list.append(o);
    }
    return json(list);
}

QByteArray trialsJson(int64_t athleteId, const AthleteHistory& history)
{
    QJsonArray list;
    for (const HistoryTrial& t : history.trials) {
        QJsonObject o;
        o[QStringLiteral("id")] = static_cast<qint64>(t.id);
        o[QStringLiteral("athlete_id")] = static_cast<qint64>(athleteId);
        o[QStringLiteral("recorded_at")] = text(historyDateTime(t.time));
        o[QStringLiteral("time")] = static_cast<qint64>(t.time);
        o[QStringLiteral("test_type")] = QLatin1String(testTypeName(t.testType));
        o[QStringLiteral("excluded")] = t.excluded;
        o[QStringLiteral("exclude_reason")] = text(t.excludeReason);
        o[QStringLiteral("notes")] = text(t.notes);
        if (!t.source.empty())
            o[QStringLiteral("source")] = text(t.source);
        QJsonArray flags;
        for (const HistoryFlag& f : t.flags)
            flags.append(QJsonObject{{QStringLiteral("code"), text(f.code)},
                                     {QStringLiteral("reason"), text(f.reason)}});
        o[QStringLiteral("flags")] = flags;
        QJsonObject metrics;
        for (const HistoryMetric& m : t.metrics)
            metrics[text(m.name)] = QJsonObject{{QStringLiteral("value"), num(m.value)},
                                                {QStringLiteral("unit"), text(m.unit)},
                                                {QStringLiteral("decimals"), m.decimals}};
        o[QStringLiteral("metrics")] = metrics;
        list.append(o);
    }
    return json(list);
}

QByteArray trendJson(int64_t athleteId, const AthleteHistory& history,
                     std::optional<TestType> testType, const std::string& metric,
                     const SwcSettings& swc)
{
    const std::vector<HistoryValue> values = metricValues(history, testType, metric);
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
    QJsonObject o;
    o[QStringLiteral("athlete_id")] = static_cast<qint64>(athleteId);
    o[QStringLiteral("athlete")] = text(history.name);
    o[QStringLiteral("metric")] = text(metric);
    o[QStringLiteral("test_type")] =
        testType ? QJsonValue(QLatin1String(testTypeName(*testType))) : QJsonValue();
    o[QStringLiteral("unit")] = text(unit);
    QJsonArray points;
    for (const HistoryValue& v : values) {
        QJsonObject p;
        p[QStringLiteral("trial")] = static_cast<qint64>(v.trialId);
        p[QStringLiteral("recorded_at")] = text(historyDateTime(v.time));
        p[QStringLiteral("time")] = static_cast<qint64>(v.time);
        p[QStringLiteral("value")] = num(v.value);
        p[QStringLiteral("text")] = text(historyNumber(v.value, decimals));
        p[QStringLiteral("flagged")] = v.flagged;
        p[QStringLiteral("excluded")] = v.excluded;
        points.append(p);
    }
    o[QStringLiteral("points")] = points;
    QJsonArray sessions;
    for (const SessionSummary& s : summary.sessions) {
        QJsonObject j;
        j[QStringLiteral("date")] = text(historyDate(s.time));
        j[QStringLiteral("best")] = num(s.best);
        j[QStringLiteral("trials")] = s.trials;
        j[QStringLiteral("baseline")] =
            s.baseline.sessions > 0 ? num(s.baseline.mean) : QJsonValue();
        j[QStringLiteral("swc")] = s.baseline.hasBand ? num(s.baseline.swc) : QJsonValue();
        sessions.append(j);
    }
    o[QStringLiteral("sessions")] = sessions;
    o[QStringLiteral("swc_setting")] = text(swcText(swc, metric, unit));
    return json(o);
}

QByteArray boardJson(const BoardView& view)
{
    // The shape of "tensa42-cli board --format json", with what the page draws from beside it.
    const DayBoard& board = view.board;
    const auto value = [](const BoardColumn& c, double v) {
        // As the command line gives it: rounded as the board shows it.
        return std::isfinite(v) ? QJsonValue(text(boardNumber(c, v)).toDouble()) : QJsonValue();
    };
    const auto valueText = [](const BoardColumn& c, double v) {
        return std::isfinite(v) ? QJsonValue(text(boardNumber(c, v))) : QJsonValue();
    };
    QJsonObject o;
    o[QStringLiteral("date")] = text(view.date);
    o[QStringLiteral("trials")] = view.trials;
    QJsonArray columns;
    for (const BoardColumn& c : board.columns)
        columns.append(QJsonObject{{QStringLiteral("test"), QLatin1String(testTypeName(c.type))},
                                   {QStringLiteral("metric"), text(c.metric)},
                                   {QStringLiteral("unit"), text(c.unit)},
                                   {QStringLiteral("title"), text(c.title)},
                                   {QStringLiteral("label"), text(c.label)}});
    o[QStringLiteral("columns")] = columns;
    QJsonArray athletes;
    for (size_t r = 0; r < board.athletes.size(); ++r) {
        QJsonArray cells;
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            const BoardColumn& column = board.columns[c];
            cells.append(QJsonObject{{QStringLiteral("count"), cell.count},
                                     {QStringLiteral("best"), value(column, cell.best)},
                                     {QStringLiteral("last"), value(column, cell.last)},
                                     {QStringLiteral("best_text"), valueText(column, cell.best)},
                                     {QStringLiteral("last_text"), valueText(column, cell.last)}});
        }
        const int64_t id = view.athleteIds[r];
        athletes.append(QJsonObject{{QStringLiteral("athlete"), text(board.athletes[r])},
                                    {QStringLiteral("athlete_id"),
                                     id > 0 ? QJsonValue(static_cast<qint64>(id)) : QJsonValue()},
                                    {QStringLiteral("cells"), cells}});
    }
    o[QStringLiteral("athletes")] = athletes;
    return json(o);
}

QByteArray teamJson(const TeamStatus& st, const std::vector<int64_t>& athleteIds)
{
    QJsonObject o;
    o[QStringLiteral("team")] = st.allAthletes ? QJsonValue() : QJsonValue(text(st.team));
    o[QStringLiteral("test_type")] = QLatin1String(testTypeName(st.testType));
    o[QStringLiteral("metric")] = text(st.metric);
    o[QStringLiteral("label")] = text(testMetricLabel(st.testType, st.metric));
    o[QStringLiteral("unit")] = text(st.unit);
    o[QStringLiteral("swc_setting")] = text(st.swc);
    QJsonArray rows;
    for (size_t i = 0; i < st.rows.size(); ++i) {
        const TeamRow& r = st.rows[i];
        QJsonObject j;
        if (i < athleteIds.size())
            j[QStringLiteral("athlete_id")] = static_cast<qint64>(athleteIds[i]);
        j[QStringLiteral("athlete")] = text(r.athlete);
        j[QStringLiteral("latest")] =
            r.hasValue ? QJsonValue(text(historyDate(r.latestTime))) : QJsonValue();
        j[QStringLiteral("value")] = r.hasValue ? num(r.latest) : QJsonValue();
        j[QStringLiteral("baseline")] = r.change.known ? num(r.baseline.mean) : QJsonValue();
        j[QStringLiteral("change")] = r.change.known ? num(r.change.change) : QJsonValue();
        j[QStringLiteral("percent")] = r.change.known ? num(r.change.percent) : QJsonValue();
        j[QStringLiteral("status")] =
            r.change.known ? QJsonValue(markName(r.change.mark)) : QJsonValue();
        rows.append(j);
    }
    o[QStringLiteral("rows")] = rows;
    return json(o);
}

QByteArray errorJson(const QString& message)
{
    return json(QJsonObject{{QStringLiteral("error"), message}});
}

QByteArray teamCsv(const TeamStatus& st)
{
    QString out =
        line({QStringLiteral("athlete"), QStringLiteral("latest"), QStringLiteral("value"),
              QStringLiteral("baseline"), QStringLiteral("change"), QStringLiteral("percent"),
              QStringLiteral("status"), QStringLiteral("unit")});
    for (const TeamRow& r : st.rows) {
        QStringList row(8);
        row[0] = csvText(text(r.athlete));
        if (r.hasValue) {
            row[1] = csvText(text(historyDate(r.latestTime)));
            row[2] = csvNumber(text(historyNumber(r.latest, st.decimals)));
            row[7] = csvText(text(st.unit));
        }
        if (r.change.known) {
            row[3] = csvNumber(text(historyNumber(r.baseline.mean, st.decimals)));
            row[4] = csvNumber(text(historyNumber(r.change.change, st.decimals)));
            row[5] = csvNumber(text(historyNumber(r.change.percent, 1)));
            row[6] = markName(r.change.mark);
        }
        out += line(row);
    }
    return out.toUtf8();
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
    QStringList header = {QStringLiteral("id"),
                          QStringLiteral("athlete"),
                          QStringLiteral("recorded_at"),
                          QStringLiteral("test_type"),
                          QStringLiteral("flags"),
                          QStringLiteral("excluded"),
                          QStringLiteral("exclude_reason"),
                          QStringLiteral("notes")};
    // Exports of other plates among them: their file, rate and plates.
    const bool exports = std::any_of(h.trials.begin(), h.trials.end(),
                                     [](const HistoryTrial& t) { return !t.source.empty(); });
    if (exports)
        header << QStringLiteral("source");
    const qsizetype firstMetric = header.size();
    for (const std::string& m : metrics)
        header << csvText(text(m));
    QString out = line(header);
    for (const HistoryTrial& t : h.trials) {
        QStringList row(static_cast<qsizetype>(header.size()));
        row[0] = QString::number(t.id);
        row[1] = csvText(text(h.name));
        row[2] = csvText(text(historyDateTime(t.time)));
        row[3] = csvText(QLatin1String(testTypeName(t.testType)));
        QStringList codes;
        for (const HistoryFlag& f : t.flags)
            codes << text(f.code);
        row[4] = csvText(codes.join(QLatin1Char(' ')));
        row[5] = t.excluded ? QStringLiteral("yes") : QStringLiteral("no");
        row[6] = csvText(text(t.excludeReason));
        row[7] = csvText(text(t.notes));
        if (exports)
            row[8] = csvText(text(t.source));
        for (const HistoryMetric& m : t.metrics)
            row[firstMetric + static_cast<qsizetype>(column.at(m.name))] =
                csvNumber(text(historyNumber(m.value, m.decimals)));
        out += line(row);
    }
    return out.toUtf8();
}
