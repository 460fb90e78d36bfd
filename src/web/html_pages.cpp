#include "web/html_pages.h"

#include "core/render/athlete_pages.h"
#include "web/page_pictures.h"
#include "web/web_text.h"

#include <QUrl>

#include <cmath>

namespace {

Html text(const QString& s)
{
    return Html(s);
}

Html text(const std::string& s)
{
    return Html(s);
}

QString number(double value, int decimals)
{
    return QString::fromStdString(historyNumber(value, decimals));
}

QString signedNumber(double value, int decimals)
{
    return QString::fromStdString(signedHistoryNumber(value, decimals));
}

Html selected(bool yes)
{
    return yes ? Html(" selected") : Html();
}

// <select name=...> with the options (value, text), the chosen one selected.
Html select(const QString& name, const QString& label,
            const std::vector<std::pair<QString, QString>>& options, const QString& chosen)
{
    Html s = fill("<label>%1 <select name=\"%2\" class=\"autosubmit\">", {text(label), text(name)});
    for (const auto& [value, shown] : options)
        s += fill("<option value=\"%1\"%2>%3</option>",
                  {text(value), selected(value == chosen), text(shown)});
    return s + Html("</select></label>");
}

Html searchField(const QString& search)
{
    return fill("<label class=\"search\">Search <input type=\"search\" name=\"q\" value=\"%1\" "
                "maxlength=\"100\" placeholder=\"name\" autocomplete=\"off\"></label>",
                {text(search)});
}

// Named as the test's own headline metric: a drop jump's "Jump height" (flight time) is no
// countermovement jump's (take-off velocity), so each test names only its own.
QString metricText(const QString& key, std::optional<TestType> test)
{
    const std::string k = key.toStdString();
    if (const MainMetric* m = test ? mainMetric(*test, k) : mainMetric(k))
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

QString teamValue(const TeamChoice& team)
{
    return !team ? QStringLiteral("*") : team->isEmpty() ? QStringLiteral("-") : *team;
}

Html teamSelect(const QStringList& teams, const TeamChoice& chosen)
{
    std::vector<std::pair<QString, QString>> options = {
        {QStringLiteral("*"), QStringLiteral("All athletes")}};
    for (const QString& t : teams)
        options.emplace_back(t, t);
    options.emplace_back(QStringLiteral("-"), QStringLiteral("Without a team"));
    return select(QStringLiteral("team"), QStringLiteral("Team"), options, teamValue(chosen));
}

// A whole page: head, header with navigation (when viewer is given) and main.
QByteArray page(const QString& title, const Viewer* viewer, const QString& active, const Html& main,
                const QStringList& scripts = {}, int refreshSeconds = 0,
                const QString& bodyClass = {})
{
    Html p("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"referrer\" content=\"same-origin\">");
    if (refreshSeconds > 0)
        p += fill("<meta http-equiv=\"refresh\" content=\"%1\">", {Html::number(refreshSeconds)});
    p += fill("<title>%1 · tensa42</title><link rel=\"icon\" href=\"/static/icon.svg\">"
              "<link rel=\"stylesheet\" href=\"/static/app.css\">"
              "<script src=\"/static/app.js\" defer></script>",
              {text(title)});
    for (const QString& s : scripts)
        p += fill("<script src=\"%1\" defer></script>", {text(s)});
    p += fill("</head><body%1><header><a class=\"brand\" href=\"/\">tensa42</a>",
              {bodyClass.isEmpty() ? Html() : fill(" class=\"%1\"", {text(bodyClass)})});
    if (viewer != nullptr) {
        p += Html("<nav>");
        auto link = [&](const QString& href, const QString& key, const QString& shown) {
            p += fill(
                "<a href=\"%1\"%2>%3</a>",
                {text(href), key == active ? Html(" aria-current=\"page\"") : Html(), text(shown)});
        };
        if (viewer->coach()) {
            link(QStringLiteral("/"), QStringLiteral("team"), QStringLiteral("Team"));
            link(QStringLiteral("/board"), QStringLiteral("board"), QStringLiteral("Board"));
        } else if (viewer->user.athleteId) {
            link(viewer->home(), QStringLiteral("athlete"), QStringLiteral("My results"));
        }
        p += fill("</nav><form class=\"logout\" method=\"post\" action=\"/logout\">"
                  "<span class=\"user\">%1</span><button type=\"submit\">Log out</button></form>",
                  {text(viewer->user.name)});
    }
    p += fill("</header><main>%1</main><footer>tensa42 · served from this club's own computer; "
              "nothing is sent anywhere else</footer></body></html>\n",
              {main});
    return p.markup().toUtf8();
}

Html messageMain(const QString& heading, const QString& body)
{
    return fill("<h1>%1</h1><p class=\"message\">%2</p>", {text(heading), text(body)});
}

Html loginMain(const LoginPage& in)
{
    Html s("<h1>Log in</h1>");
    if (!in.message.isEmpty())
        s += fill("<p class=\"error\" role=\"alert\">%1</p>", {text(in.message)});
    s += fill("<form class=\"login\" method=\"post\" action=\"/login\">"
              "<label>User <input name=\"user\" autocomplete=\"username\" autocapitalize=\"none\" "
              "required maxlength=\"64\" value=\"%1\"></label>"
              "<label>Password <input name=\"password\" type=\"password\" "
              "autocomplete=\"current-password\" required maxlength=\"1024\"></label>%2"
              "<button type=\"submit\">Log in</button></form>",
              {text(in.user),
               in.next.isEmpty()
                   ? Html()
                   : fill("<input type=\"hidden\" name=\"next\" value=\"%1\">", {text(in.next)})});
    return s;
}

Html teamMain(const TeamPage& in)
{
    Html s("<h1>Team status</h1>");
    std::vector<std::pair<QString, QString>> tests;
    for (const TestType t : in.testTypes)
        tests.emplace_back(QLatin1String(testTypeName(t)),
                           QString::fromStdString(testTypeLabel(t)));
    const QString testName = in.testType ? QLatin1String(testTypeName(*in.testType)) : QString();
    std::vector<std::pair<QString, QString>> metrics;
    for (const QString& m : in.metrics)
        metrics.emplace_back(m, metricText(m, in.testType));
    // A new test shows that test's first metric: the metric chosen goes with its test.
    s += Html("<form class=\"filters\" method=\"get\" action=\"/\">") +
         teamSelect(in.teams, in.team) +
         select(QStringLiteral("test"), QStringLiteral("Test"), tests, testName) +
         select(QStringLiteral("metric"), QStringLiteral("Metric"), metrics, in.metric) +
         searchField(in.search) + Html("<button type=\"submit\">Show</button></form>");
    if (!in.view || in.metric.isEmpty())
        return s + Html("<p class=\"message\">There are no values in the database yet.</p>");
    const TeamStatus& st = in.view->status;
    const QString unit = QString::fromStdString(st.unit);
    const QString chosenTeam = teamValue(in.team);
    const QString query = queryOf(
        {{QStringLiteral("team"), chosenTeam == QLatin1String("*") ? QString() : chosenTeam},
         {QStringLiteral("test"), testName},
         {QStringLiteral("metric"), in.metric},
         {QStringLiteral("q"), in.search}});
    s += fill("<p class=\"caption\"><strong>%2</strong>: each athlete's latest session (the best "
              "value of the day) against their own baseline, the mean of that test's sessions "
              "before it. "
              "<span class=\"better\">Better</span> and <span class=\"worse\">worse</span> mark "
              "a change beyond the smallest worthwhile change (%1).</p>",
              {text(st.swc), text(testMetricLabel(st.testType, st.metric))});
    s += fill("<p class=\"downloads\"><a href=\"/team.csv%1\" download>CSV</a> "
              "<a href=\"/team.pdf%1\">Page as PDF</a> "
              "<a href=\"/team.svg%1\">Page as picture</a></p>",
              {text(query)});
    const Html valueTitle = text(QString::fromStdString(st.label)) +
                            (unit.isEmpty() ? Html() : fill(" <small>%1</small>", {text(unit)}));
    s += fill("<div class=\"scroll\"><table class=\"team\"><thead><tr><th>Athlete</th>"
              "<th class=\"wide\">Latest</th><th class=\"num value\">%1</th>"
              "<th class=\"num wide\">Baseline</th><th class=\"num change\">Change</th>"
              "<th class=\"num wide\">%</th></tr></thead><tbody>",
              {valueTitle});
    for (size_t i = 0; i < st.rows.size(); ++i) {
        const TeamRow& r = st.rows[i];
        const QString cls = r.change.known ? markClass(r.change.mark) : QStringLiteral("none");
        const Html arrow = r.change.mark == ChangeMark::Better  ? Html(" ↑")
                           : r.change.mark == ChangeMark::Worse ? Html(" ↓")
                                                                : Html();
        Html name = text(r.athlete);
        if (i < in.view->athleteIds.size())
            name = fill("<a href=\"/athletes/%1%2\">%3</a>",
                        {Html::number(in.view->athleteIds[i]),
                         text(queryOf({{QStringLiteral("test"), testName},
                                       {QStringLiteral("metric"), in.metric}})),
                         name});
        if (!r.hasValue) {
            s += fill("<tr class=\"%1\"><td class=\"name\">%2</td><td colspan=\"5\" "
                      "class=\"none\">no values</td></tr>",
                      {text(cls), name});
            continue;
        }
        const Html date = text(historyDate(r.latestTime));
        // On a phone the date and the baseline go under the name, the rest stays in view.
        const Html under = r.change.known ? fill("%1 · baseline %2 · %3 %",
                                                 {date, text(number(r.baseline.mean, st.decimals)),
                                                  text(signedNumber(r.change.percent, 1))})
                                          : date;
        s += fill("<tr class=\"%1\"><td class=\"name\">%2<small class=\"narrow\">%3</small></td>"
                  "<td class=\"wide\">%4</td><td class=\"num value\">%5</td>",
                  {text(cls), name, under, date, text(number(r.latest, st.decimals))});
        if (r.change.known)
            s += fill("<td class=\"num wide\">%1</td><td class=\"num change\">%2%3</td>"
                      "<td class=\"num wide\">%4</td></tr>",
                      {text(number(r.baseline.mean, st.decimals)),
                       text(signedNumber(r.change.change, st.decimals)), arrow,
                       text(signedNumber(r.change.percent, 1))});
        else
            s += Html("<td class=\"num none change\" colspan=\"3\">no baseline yet</td></tr>");
    }
    s += Html("</tbody></table></div>");
    if (st.rows.empty())
        s += Html("<p class=\"message\">No athlete fits the choice.</p>");
    return s;
}

Html athleteMain(const AthletePage& in, const WebPictures* pictures)
{
    const AthleteHistory& h = in.history;
    Html s = fill("<h1>%1</h1>", {text(h.shownName())});
    std::vector<Html> facts;
    if (!h.team.empty())
        facts.push_back(fill("Team %1", {text(h.team)}));
    if (!h.sex.empty())
        facts.push_back(text(h.sex));
    if (h.birthYear > 0)
        facts.push_back(fill("born %1", {Html::number(h.birthYear)}));
    facts.push_back(fill("%1 trials", {Html::number(static_cast<int64_t>(h.trials.size()))}));
    s += fill("<p class=\"facts\">%1</p>", {joined(facts, " · ")});
    const QString base = QStringLiteral("/athletes/%1").arg(in.athleteId);
    s += fill("<p class=\"downloads\"><a href=\"%1/report.pdf\">Report (PDF)</a> "
              "<a href=\"%1/trials.csv\" download>Trials (CSV)</a></p>",
              {text(base)});
    if (in.testTypes.empty() || !in.testType)
        return s + Html("<p class=\"message\">No trials yet.</p>");
    const TestType type = *in.testType;
    std::vector<std::pair<QString, QString>> types;
    for (const TestType t : in.testTypes)
        types.emplace_back(QLatin1String(testTypeName(t)),
                           QString::fromStdString(testTypeLabel(t)));
    std::vector<std::pair<QString, QString>> metrics;
    for (const std::string& m : in.metrics)
        metrics.emplace_back(QString::fromStdString(m),
                             metricText(QString::fromStdString(m), type));
    s += fill("<form class=\"filters\" method=\"get\" action=\"%1\">", {text(base)}) +
         select(QStringLiteral("test"), QStringLiteral("Test"), types,
                QLatin1String(testTypeName(type))) +
         select(QStringLiteral("metric"), QStringLiteral("Metric"), metrics,
                QString::fromStdString(in.metric)) +
         Html("<button type=\"submit\">Show</button></form>");

    const QString trendQuery =
        queryOf({{QStringLiteral("test"), QLatin1String(testTypeName(type))},
                 {QStringLiteral("metric"), QString::fromStdString(in.metric)}});
    s += Html("<figure class=\"trend\">");
    const QByteArray wide = pictures ? trendSvg(in, *pictures, TrendSize::Page) : QByteArray();
    if (!wide.isEmpty()) {
        s +=
            fill("<div class=\"wide\">%1</div><div class=\"narrow\">%2</div>",
                 {Html::drawnSvg(wide), Html::drawnSvg(trendSvg(in, *pictures, TrendSize::Phone))});
    } else {
        s += Html("<p class=\"message\">This server draws no pictures.</p>");
    }
    const MainMetric* shown = mainMetric(in.metric);
    s += fill(
        "<figcaption>Every trial a point; the best of each day filled and joined; flagged "
        "and excluded trials hollow; the green line is the baseline with the band of the "
        "smallest worthwhile change (%1). <a href=\"%2/trend.svg%3\">Picture</a>"
        "</figcaption></figure>",
        {text(swcText(in.swc, in.metric, shown ? shown->unit : "")), text(base), text(trendQuery)});

    // The trials of the test type, newest first, with the type's main metrics. On a phone the
    // first two values stay in view and the date opens the rest.
    const std::vector<MainMetric>& main = mainMetricsOf(type);
    constexpr size_t kInView = 2;
    s += fill("<h2>%1 trials</h2><div class=\"scroll\"><table class=\"trials\"><thead>"
              "<tr><th>Date</th>",
              {text(testTypeLabel(type))});
    for (size_t i = 0; i < main.size(); ++i)
        s += fill("<th class=\"num%1\">%2 <small>%3</small></th>",
                  {i < kInView ? Html() : Html(" wide"), text(QString::fromUtf8(main[i].label)),
                   text(QString::fromUtf8(main[i].unit))});
    s += Html("<th class=\"wide\">Notes</th></tr></thead><tbody>");
    for (auto it = h.trials.rbegin(); it != h.trials.rend(); ++it) {
        const HistoryTrial& t = *it;
        if (t.testType != type)
            continue;
        std::vector<Html> notes;
        if (!t.notes.empty())
            notes.push_back(fill("<span class=\"note\">%1</span>", {text(t.notes)}));
        for (const HistoryFlag& f : t.flags)
            notes.push_back(Html("⚠ ") + text(f.reason.empty() ? f.code : f.reason));
        if (t.excluded)
            notes.push_back(Html("excluded: ") + text(t.excludeReason));
        if (!t.source.empty())
            notes.push_back(Html("export ") + text(t.source));
        const Html noteCell = joined(notes, "<br>");
        Html values;
        Html more;
        for (size_t i = 0; i < main.size(); ++i) {
            const HistoryMetric* v = t.metric(main[i].key);
            const Html value = v ? text(number(v->value, main[i].decimals)) : Html("–");
            values +=
                fill("<td class=\"num%1\">%2</td>", {i < kInView ? Html() : Html(" wide"), value});
            if (i >= kInView)
                more += fill("<dt>%1</dt><dd>%2 %3</dd>",
                             {text(QString::fromUtf8(main[i].label)), value,
                              text(QString::fromUtf8(main[i].unit))});
        }
        if (!notes.empty())
            more += fill("<dt>Notes</dt><dd>%1</dd>", {noteCell});
        const Html date = text(historyDateTime(t.time));
        const Html dateCell =
            more.isEmpty()
                ? date
                : fill("<span class=\"wide\">%1</span><details class=\"narrow\"><summary>%1"
                       "</summary><dl>%2</dl></details>",
                       {date, more});
        s += fill("<tr%1><td class=\"date\">%2</td>%3<td class=\"wide\">%4</td></tr>",
                  {t.excluded        ? Html(" class=\"excluded\"")
                   : t.flags.empty() ? Html()
                                     : Html(" class=\"flagged\""),
                   dateCell, values, noteCell});
    }
    return s + Html("</tbody></table></div>");
}

Html boardMain(const BoardPage& in)
{
    const BoardView& view = *in.view;
    const DayBoard& board = view.board;
    const QString day = QString::fromStdString(view.date);
    Html s = fill("<section id=\"board\" data-day=\"%1\" data-live=\"%2\" data-team=\"%3\" "
                  "data-q=\"%4\"><h1>Board <span class=\"day\" id=\"board-day\">%1</span></h1>",
                  {text(day), in.live ? Html("1") : Html("0"),
                   text(in.team ? teamValue(in.team) : QString()), text(in.search)});
    s += fill("<form class=\"filters\" method=\"get\" action=\"/board\"><label>Day "
              "<input type=\"date\" name=\"day\" value=\"%1\" class=\"autosubmit\"></label>",
              {in.live ? Html() : text(day)});
    s += teamSelect(in.teams, in.team) + searchField(in.search) +
         (in.television ? Html("<input type=\"hidden\" name=\"tv\" value=\"1\">") : Html());
    const QString query =
        queryOf({{QStringLiteral("day"), day},
                 {QStringLiteral("team"), in.team ? teamValue(in.team) : QString()},
                 {QStringLiteral("q"), in.search}});
    s += fill("<button type=\"submit\">Show</button>%1<a href=\"/board.csv%2\" download>Trials as "
              "CSV</a></form>",
              {in.live ? Html() : Html("<a href=\"/board\">Today</a>"), text(query)});
    s += fill("<p class=\"status\" id=\"board-status\">%1 %2%3</p>",
              {Html::number(view.trials), view.trials == 1 ? Html("trial") : Html("trials"),
               in.live ? Html(" · updates by itself") : Html()});
    s += Html("<div id=\"board-pages\"><div class=\"scroll\"><table class=\"board\" "
              "id=\"board-table\"><thead><tr><th>Athlete</th>");
    std::vector<Html> labels;
    for (const BoardColumn& c : board.columns) {
        const Html label = text(c.label) + (c.unit.empty() ? Html() : Html(", ") + text(c.unit));
        labels.push_back(text(c.title) + Html(" · ") + label);
        s += fill("<th>%1<small>%2</small></th>", {text(c.title), label});
    }
    s += Html("</tr></thead><tbody>");
    bool marked = false;
    for (size_t r = 0; r < board.athletes.size(); ++r) {
        const Html name = text(board.athletes[r]);
        s += view.athleteIds[r] > 0 ? fill("<tr><th><a href=\"/athletes/%1\">%2</a></th>",
                                           {Html::number(view.athleteIds[r]), name})
                                    : fill("<tr><th>%1</th>", {name});
        for (size_t c = 0; c < board.columns.size(); ++c) {
            const BoardCell& cell = board.cells[r][c];
            const BoardColumn& column = board.columns[c];
            if (cell.count == 0) {
                s += fill("<td class=\"empty\" data-label=\"%1\"></td>", {labels[c]});
                continue;
            }
            const auto shown = [&](double v) {
                return std::isfinite(v) ? text(boardNumber(column, v)) : Html("–");
            };
            const std::string mark = boardExportMark(cell);
            marked = marked || !mark.empty();
            s += fill("<td data-label=\"%1\"><span class=\"best\">%2</span><span class=\"last\">"
                      "last %3 · %4×%5</span></td>",
                      {labels[c], shown(cell.best), shown(cell.last), Html::number(cell.count),
                       text(mark)});
        }
        s += Html("</tr>");
    }
    s += Html("</tbody></table></div></div>");
    s += fill("<p class=\"status\" id=\"board-legend\"%1>%2</p>",
              {marked ? Html() : Html(" hidden"), text(std::string(kBoardExportsLegend))});
    s += fill("<p class=\"message\" id=\"board-empty\"%1>No trials on this day yet.</p>",
              {board.athletes.empty() ? Html() : Html(" hidden")});
    return s + Html("</section>");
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

QByteArray htmlOf(const PageModel& model, const Viewer* viewer, const WebPictures* pictures)
{
    if (const auto* m = std::get_if<MessagePage>(&model))
        return page(m->heading, viewer, QString(), messageMain(m->heading, m->text), {},
                    m->retrySeconds);
    if (const auto* l = std::get_if<LoginPage>(&model))
        return page(QStringLiteral("Log in"), nullptr, QString(), loginMain(*l));
    if (const auto* t = std::get_if<TeamPage>(&model))
        return page(QStringLiteral("Team"), viewer, QStringLiteral("team"), teamMain(*t));
    if (const auto* a = std::get_if<AthletePage>(&model))
        return page(QString::fromStdString(a->history.shownName()), viewer,
                    QStringLiteral("athlete"), athleteMain(*a, pictures));
    if (const auto* b = std::get_if<BoardPage>(&model))
        return page(QStringLiteral("Board"), viewer, QStringLiteral("board"), boardMain(*b),
                    {QStringLiteral("/static/board.js")}, 0,
                    b->television ? QStringLiteral("board tv") : QStringLiteral("board"));
    return {};
}
