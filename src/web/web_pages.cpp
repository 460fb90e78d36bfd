#include "web/web_pages.h"

#include "web/web_text.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

QString esc(const QString& text)
{
    return htmlEscape(text);
}

QString esc(const std::string& text)
{
    return htmlEscape(text);
}

QString number(double value, int decimals)
{
    return QString::fromStdString(historyNumber(value, decimals));
}

QString signedNumber(double value, int decimals)
{
    const QString text = number(value, decimals);
    return value > 0 && text != QLatin1String("0") && !text.startsWith(QLatin1Char('-'))
               ? QLatin1Char('+') + text
               : text;
}

// <select name=...> with the options (value, text), the chosen one selected.
QString select(const QString& name, const QString& label,
               const std::vector<std::pair<QString, QString>>& options, const QString& chosen)
{
    QString s = QStringLiteral("<label>%1 <select name=\"%2\" class=\"autosubmit\">")
                    .arg(esc(label), esc(name));
    for (const auto& [value, text] : options)
        s += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                 .arg(esc(value), value == chosen ? QStringLiteral(" selected") : QString(),
                      esc(text));
    return s + QStringLiteral("</select></label>");
}

QString metricText(const QString& key)
{
    if (const MainMetric* m = mainMetric(key.toStdString()))
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(m->label),
                                             QString::fromUtf8(m->unit));
    return key;
}

QString markClass(ChangeMark mark)
{
    switch (mark) {
    case ChangeMark::Better:
        return QStringLiteral("better");
    case ChangeMark::Worse:
        return QStringLiteral("worse");
    case ChangeMark::None:
        break;
    }
    return QStringLiteral("within");
}

} // namespace

QString queryOf(const std::vector<std::pair<QString, QString>>& parameters)
{
    QString q;
    for (const auto& [name, value] : parameters) {
        if (value.isEmpty())
            continue;
        q += (q.isEmpty() ? QLatin1Char('?') : QLatin1Char('&')) + urlParameter(name) +
             QLatin1Char('=') + urlParameter(value);
    }
    return q;
}

QString defaultMetric(const QStringList& metrics)
{
    for (const char* key : {"height_takeoff_velocity_cm", "peak_force_n"})
        if (metrics.contains(QLatin1String(key)))
            return QLatin1String(key);
    for (const QString& m : metrics)
        if (mainMetric(m.toStdString()) != nullptr)
            return m;
    return metrics.isEmpty() ? QString() : metrics.front();
}

QByteArray htmlPage(const QString& title, const std::optional<PageViewer>& viewer,
                    const QString& active, const QString& main, const QStringList& scripts,
                    int refreshSeconds)
{
    QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<meta name=\"referrer\" content=\"same-origin\">");
    if (refreshSeconds > 0)
        page += QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(refreshSeconds);
    page += QStringLiteral("<title>%1 · tensa42</title>"
                           "<link rel=\"stylesheet\" href=\"/static/app.css\">")
                .arg(esc(title));
    page += QStringLiteral("<script src=\"/static/app.js\" defer></script>");
    for (const QString& s : scripts)
        page += QStringLiteral("<script src=\"%1\" defer></script>").arg(esc(s));
    page += QStringLiteral("</head><body><header><a class=\"brand\" href=\"/\">tensa42</a>");
    if (viewer) {
        page += QStringLiteral("<nav>");
        auto link = [&](const QString& href, const QString& key, const QString& text) {
            page += QStringLiteral("<a href=\"%1\"%2>%3</a>")
                        .arg(esc(href),
                             key == active ? QStringLiteral(" aria-current=\"page\"") : QString(),
                             esc(text));
        };
        if (viewer->coach) {
            link(QStringLiteral("/"), QStringLiteral("team"), QStringLiteral("Team"));
            link(QStringLiteral("/board"), QStringLiteral("board"), QStringLiteral("Board"));
        } else if (viewer->athleteId) {
            link(QStringLiteral("/athletes/%1").arg(*viewer->athleteId), QStringLiteral("athlete"),
                 QStringLiteral("My results"));
        }
        page += QStringLiteral("</nav><form class=\"logout\" method=\"post\" action=\"/logout\">"
                               "<span class=\"user\">%1</span>"
                               "<button type=\"submit\">Log out</button></form>")
                    .arg(esc(viewer->user));
    }
    page += QStringLiteral("</header><main>") + main +
            QStringLiteral("</main><footer>tensa42 · served from this club's own computer; "
                           "nothing is sent anywhere else</footer></body></html>\n");
    return page.toUtf8();
}

QString loginMain(const QString& message, const QString& user)
{
    QString s = QStringLiteral("<h1>Log in</h1>");
    if (!message.isEmpty())
        s += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(esc(message));
    s += QStringLiteral(
             "<form class=\"login\" method=\"post\" action=\"/login\">"
             "<label>User <input name=\"user\" autocomplete=\"username\" autocapitalize=\"none\" "
             "required maxlength=\"64\" value=\"%1\"></label>"
             "<label>Password <input name=\"password\" type=\"password\" "
             "autocomplete=\"current-password\" required maxlength=\"1024\"></label>"
             "<button type=\"submit\">Log in</button></form>")
             .arg(esc(user));
    return s;
}

QString messageMain(const QString& heading, const QString& text)
{
    return QStringLiteral("<h1>%1</h1><p class=\"message\">%2</p>").arg(esc(heading), esc(text));
}

QString teamMain(const TeamPageInput& in)
{
    QString s = QStringLiteral("<h1>Team status</h1>");
    std::vector<std::pair<QString, QString>> teams = {
        {QStringLiteral("*"), QStringLiteral("All athletes")}};
    for (const QString& t : in.teams)
        teams.emplace_back(t, t);
    teams.emplace_back(QStringLiteral("-"), QStringLiteral("Without a team"));
    const QString chosenTeam = !in.team             ? QStringLiteral("*")
                               : in.team->isEmpty() ? QStringLiteral("-")
                                                    : *in.team;
    std::vector<std::pair<QString, QString>> metrics;
    for (const QString& m : in.metrics)
        metrics.emplace_back(m, metricText(m));
    s += QStringLiteral("<form class=\"filters\" method=\"get\" action=\"/\">") +
         select(QStringLiteral("team"), QStringLiteral("Team"), teams, chosenTeam) +
         select(QStringLiteral("metric"), QStringLiteral("Metric"), metrics, in.metric) +
         QStringLiteral("<button type=\"submit\">Show</button></form>");
    if (in.status == nullptr || in.metric.isEmpty()) {
        s += QStringLiteral("<p class=\"message\">There are no values in the database yet.</p>");
        return s;
    }
    const TeamStatus& st = *in.status;
    const QString unit = QString::fromStdString(st.unit);
    const std::vector<std::pair<QString, QString>> params = {
        {QStringLiteral("team"), chosenTeam == QLatin1String("*") ? QString() : chosenTeam},
        {QStringLiteral("metric"), in.metric}};
    s += QStringLiteral(
             "<p class=\"caption\">Each athlete's latest session (the best value of the "
             "day) against their own baseline, the mean of the sessions before it. "
             "<span class=\"better\">Better</span> and <span class=\"worse\">worse</span> "
             "mark a change beyond the smallest worthwhile change (%1).</p>")
             .arg(esc(st.swc));
    s += QStringLiteral("<p class=\"downloads\"><a href=\"/team.csv%1\" download>CSV</a> "
                        "<a href=\"/team.pdf%1\">Page as PDF</a> "
                        "<a href=\"/team.svg%1\">Page as picture</a></p>")
             .arg(esc(queryOf(params)));
    s += QStringLiteral("<div class=\"scroll\"><table class=\"team\"><thead><tr><th>Athlete</th>"
                        "<th class=\"wide\">Latest</th><th class=\"num\">%1</th>"
                        "<th class=\"num\">Baseline</th><th class=\"num\">Change</th>"
                        "<th class=\"num wide\">%</th></tr></thead><tbody>")
             .arg(esc(QString::fromStdString(st.label)) +
                  (unit.isEmpty() ? QString()
                                  : QStringLiteral(" (") + esc(unit) + QLatin1Char(')')));
    for (size_t i = 0; i < st.rows.size(); ++i) {
        const TeamRow& r = st.rows[i];
        const QString cls = r.change.known ? markClass(r.change.mark) : QStringLiteral("none");
        const QString arrow = r.change.mark == ChangeMark::Better  ? QStringLiteral(" ↑")
                              : r.change.mark == ChangeMark::Worse ? QStringLiteral(" ↓")
                                                                   : QString();
        QString name = esc(r.athlete);
        if (i < in.athleteIds.size())
            name = QStringLiteral("<a href=\"/athletes/%1%2\">%3</a>")
                       .arg(in.athleteIds[i])
                       .arg(esc(queryOf({{QStringLiteral("metric"), in.metric}})), name);
        if (!r.hasValue) {
            s += QStringLiteral("<tr class=\"%1\"><td>%2</td><td colspan=\"5\" class=\"none\">"
                                "no values</td></tr>")
                     .arg(cls, name);
            continue;
        }
        const QString date = esc(historyDate(r.latestTime));
        s += QStringLiteral("<tr class=\"%1\"><td>%2<small class=\"narrow\">%3</small></td>"
                            "<td class=\"wide\">%3</td><td class=\"num\">%4</td>")
                 .arg(cls, name, date, esc(number(r.latest, st.decimals)));
        if (r.change.known)
            s += QStringLiteral("<td class=\"num\">%1</td><td class=\"num\">%2%3</td>"
                                "<td class=\"num wide\">%4</td></tr>")
                     .arg(esc(number(r.baseline.mean, st.decimals)),
                          esc(signedNumber(r.change.change, st.decimals)), arrow,
                          esc(signedNumber(r.change.percent, 1)));
        else
            s += QStringLiteral("<td class=\"num none\" colspan=\"3\">no baseline yet</td></tr>");
    }
    s += QStringLiteral("</tbody></table></div>");
    return s;
}

QString athleteMain(const AthletePageInput& in)
{
    const AthleteHistory& h = *in.history;
    QString s = QStringLiteral("<h1>%1</h1>").arg(esc(h.name));
    QStringList facts;
    if (!h.team.empty())
        facts << QStringLiteral("Team %1").arg(esc(h.team));
    if (!h.sex.empty())
        facts << esc(h.sex);
    if (h.birthYear > 0)
        facts << QStringLiteral("born %1").arg(h.birthYear);
    facts << QStringLiteral("%1 trials").arg(h.trials.size());
    s += QStringLiteral("<p class=\"facts\">%1</p>").arg(facts.join(QStringLiteral(" · ")));
    const QString base = QStringLiteral("/athletes/%1").arg(in.athleteId);
    s += QStringLiteral("<p class=\"downloads\"><a href=\"%1/report.pdf\">Report (PDF)</a> "
                        "<a href=\"%1/trials.csv\" download>Trials (CSV)</a></p>")
             .arg(esc(base));
    if (in.testTypes.empty() || !in.testType) {
        s += QStringLiteral("<p class=\"message\">No trials yet.</p>");
        return s;
    }
    const TestType type = *in.testType;
    std::vector<std::pair<QString, QString>> types;
    for (const TestType t : in.testTypes)
        types.emplace_back(QLatin1String(testTypeName(t)),
                           QString::fromStdString(testTypeLabel(t)));
    std::vector<std::pair<QString, QString>> metrics;
    for (const std::string& m : in.metrics)
        metrics.emplace_back(QString::fromStdString(m), metricText(QString::fromStdString(m)));
    s += QStringLiteral("<form class=\"filters\" method=\"get\" action=\"%1\">").arg(esc(base)) +
         select(QStringLiteral("test"), QStringLiteral("Test"), types,
                QLatin1String(testTypeName(type))) +
         select(QStringLiteral("metric"), QStringLiteral("Metric"), metrics,
                QString::fromStdString(in.metric)) +
         QStringLiteral("<button type=\"submit\">Show</button></form>");

    const QString trendQuery =
        queryOf({{QStringLiteral("test"), QLatin1String(testTypeName(type))},
                 {QStringLiteral("metric"), QString::fromStdString(in.metric)}});
    s += QStringLiteral("<figure class=\"trend\">");
    if (!in.trendSvg.isEmpty()) {
        s += QStringLiteral("<div class=\"wide\">") + QString::fromUtf8(in.trendSvg) +
             QStringLiteral("</div>");
        if (!in.phoneTrendSvg.isEmpty())
            s += QStringLiteral("<div class=\"narrow\">") + QString::fromUtf8(in.phoneTrendSvg) +
                 QStringLiteral("</div>");
    } else
        s += QStringLiteral("<p class=\"message\">This server draws no pictures.</p>");
    s += QStringLiteral("<figcaption>Every trial a point; the best of each day filled and joined; "
                        "flagged and excluded trials hollow; the green line is the baseline with "
                        "the band of the smallest worthwhile change (%1). "
                        "<a href=\"%2/trend.svg%3\">Picture</a></figcaption></figure>")
             .arg(esc(swcText(in.swc, in.metric,
                              mainMetric(in.metric) ? mainMetric(in.metric)->unit : "")),
                  esc(base), esc(trendQuery));

    // The trials of the test type, newest first, with the type's main metrics.
    const std::vector<MainMetric>& main = mainMetricsOf(type);
    s += QStringLiteral("<h2>%1 trials</h2><div class=\"scroll\"><table class=\"trials\"><thead>"
                        "<tr><th>Date</th>")
             .arg(esc(testTypeLabel(type)));
    for (const MainMetric& m : main)
        s += QStringLiteral("<th class=\"num\">%1 (%2)</th>")
                 .arg(esc(QString::fromUtf8(m.label)), esc(QString::fromUtf8(m.unit)));
    s += QStringLiteral("<th>Notes</th></tr></thead><tbody>");
    for (auto it = h.trials.rbegin(); it != h.trials.rend(); ++it) {
        const HistoryTrial& t = *it;
        if (t.testType != type)
            continue;
        const bool flagged = !t.flags.empty();
        s += QStringLiteral("<tr%1><td>%2</td>")
                 .arg(t.excluded ? QStringLiteral(" class=\"excluded\"")
                      : flagged  ? QStringLiteral(" class=\"flagged\"")
                                 : QString(),
                      esc(historyDateTime(t.time)));
        for (const MainMetric& m : main) {
            const HistoryMetric* v = t.metric(m.key);
            s += QStringLiteral("<td class=\"num\">%1</td>")
                     .arg(v ? esc(number(v->value, m.decimals)) : QStringLiteral("–"));
        }
        QStringList notes;
        for (const HistoryFlag& f : t.flags)
            notes << QStringLiteral("⚠ ") + esc(f.reason.empty() ? f.code : f.reason);
        if (t.excluded)
            notes << QStringLiteral("excluded: ") + esc(t.excludeReason);
        s += QStringLiteral("<td>%1</td></tr>").arg(notes.join(QStringLiteral("<br>")));
    }
    s += QStringLiteral("</tbody></table></div>");
    return s;
}

QString boardMain(const BoardView& view, bool isToday)
{
    const DayBoard& board = view.board;
    const QString day = QString::fromStdString(view.date);
    QString s = QStringLiteral("<section id=\"board\" data-day=\"%1\" data-live=\"%2\"><h1>Board "
                               "<span class=\"day\">%1</span></h1>")
                    .arg(esc(day), isToday ? QStringLiteral("1") : QStringLiteral("0"));
    s += QStringLiteral("<form class=\"filters\" method=\"get\" action=\"/board\"><label>Day "
                        "<input type=\"date\" name=\"day\" value=\"%1\" class=\"autosubmit\">"
                        "</label><button type=\"submit\">Show</button>%2"
                        "<a href=\"/board.csv?day=%1\" download>Trials as CSV</a></form>")
             .arg(esc(day), isToday ? QString() : QStringLiteral("<a href=\"/board\">Today</a>"));
    s += QStringLiteral("<p class=\"status\" id=\"board-status\">%1 %2%3</p>")
             .arg(view.trials)
             .arg(view.trials == 1 ? QStringLiteral("trial") : QStringLiteral("trials"))
             .arg(isToday ? QStringLiteral(" · updates by itself") : QString());
    s +=
        QStringLiteral("<div class=\"scroll\"><table class=\"board\" id=\"board-table\"><thead><tr>"
                       "<th>Athlete</th>");
    for (const BoardColumn& c : board.columns)
        s += QStringLiteral("<th>%1<small>%2%3</small></th>")
                 .arg(esc(c.title), esc(c.label),
                      c.unit.empty() ? QString() : QStringLiteral(", ") + esc(c.unit));
    s += QStringLiteral("</tr></thead><tbody>");
    for (size_t r = 0; r < board.athletes.size(); ++r) {
        const QString name = esc(board.athletes[r]);
        s += view.athleteIds[r] > 0 ? QStringLiteral("<tr><th><a href=\"/athletes/%1\">%2</a></th>")
                                          .arg(view.athleteIds[r])
                                          .arg(name)
                                    : QStringLiteral("<tr><th>%1</th>").arg(name);
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            const BoardColumn& column = board.columns[c];
            if (cell.count == 0) {
                s += QStringLiteral("<td class=\"empty\"></td>");
                continue;
            }
            const auto shown = [&](double v) {
                return std::isfinite(v) ? esc(boardNumber(column, v)) : QStringLiteral("–");
            };
            s += QStringLiteral("<td><span class=\"best\">%1</span><span class=\"last\">last "
                                "%2 · %3×</span></td>")
                     .arg(shown(cell.best), shown(cell.last))
                     .arg(cell.count);
        }
        s += QStringLiteral("</tr>");
    }
    s += QStringLiteral("</tbody></table></div>");
    if (board.athletes.empty())
        s += QStringLiteral(
            "<p class=\"message\" id=\"board-empty\">No trials on this day yet.</p>");
    s += QStringLiteral("</section>");
    return s;
}
