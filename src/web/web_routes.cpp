#include "web/web_routes.h"

#include "store/athlete_names.h"
#include "store/store_text.h"
#include "web/html_pages.h"
#include "web/web_json.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>
#include <set>

namespace {

constexpr int kMaxParameter = 200;     // characters of one query value
constexpr int64_t kBoardFreshMs = 500; // polled every second: still within 2 s of a trial

MessagePage refused(int status, const QString& heading, const QString& text)
{
    return MessagePage{status, heading, text};
}

MessagePage badRequest(const QString& text)
{
    return refused(400, QStringLiteral("Bad request"), text);
}

MessagePage noSuchAthlete()
{
    return refused(404, QStringLiteral("Not found"), QStringLiteral("There is no such athlete."));
}

// A query value: absent is nullopt; too long or holding control characters sets bad.
std::optional<QString> parameter(const QUrlQuery& query, const char* name, bool& bad)
{
    const QString key = QLatin1String(name);
    if (!query.hasQueryItem(key))
        return std::nullopt;
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
    if (value.size() > kMaxParameter || std::any_of(value.begin(), value.end(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        }))
        bad = true;
    return value;
}

// "*" or nothing: everybody; "-": those without a team.
TeamChoice teamOf(const std::optional<QString>& text)
{
    if (!text || text->isEmpty() || *text == QLatin1String("*"))
        return std::nullopt;
    return *text == QLatin1String("-") ? QString() : *text;
}

std::optional<int64_t> idOf(const QString& text)
{
    if (text.isEmpty() || text.size() > 16 || text.front() == QLatin1Char('0') ||
        !std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return std::nullopt;
    return text.toLongLong();
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The database failed: its reason to the console, a plain word to the page.
template <typename T> MessagePage failed(WebStore& store, const DataResult<T>& result)
{
    store.report(result.message);
    return unreachable();
}

// The metrics of one test type there are values of: its main metrics first, then the others
// by name.
std::vector<std::string> metricsOfType(const AthleteHistory& h, TestType type)
{
    std::set<std::string> present;
    for (const HistoryTrial& t : h.trials)
        if (t.testType == type)
            for (const HistoryMetric& m : t.metrics)
                present.insert(m.name);
    std::vector<std::string> out;
    for (const MainMetric& m : mainMetricsOf(type))
        if (present.erase(m.key) > 0)
            out.push_back(m.key);
    // Sample positions of the phases are no measure of the athlete.
    for (const std::string& name : present)
        if (!name.ends_with("_index"))
            out.push_back(name);
    return out;
}

// The main metrics of a test type there are values of (by name, in any type).
QStringList metricsOfTest(TestType type, const QStringList& present)
{
    QStringList out;
    for (const MainMetric& m : mainMetricsOf(type))
        if (present.contains(QLatin1String(m.key)))
            out << QLatin1String(m.key);
    return out;
}

// The team's status of one test type's metric: as asked; a test alone shows its first main
// metric, a metric alone the first test type with values of it.
PageModel team(const Ask& ask)
{
    bool bad = false;
    const auto teamText = parameter(ask.request.query, "team", bad);
    const auto metricText = parameter(ask.request.query, "metric", bad);
    const auto testText = parameter(ask.request.query, "test", bad);
    const auto search = parameter(ask.request.query, "q", bad);
    if (bad)
        return badRequest(QStringLiteral("A value of the request is too long."));
    TeamPage page;
    page.team = teamOf(teamText);
    page.search = search.value_or(QString()).trimmed();
    page.day = today();
    if (testText && !testText->isEmpty()) {
        page.testType = testTypeFromName(testText->toStdString());
        if (!page.testType)
            return refused(404, QStringLiteral("No such test"),
                           QStringLiteral("There is no test type '%1'.").arg(*testText));
    }
    WebData& data = ask.store.data();
    const auto metrics = data.metricNames();
    if (!metrics.ok())
        return failed(ask.store, metrics);
    const bool metricAsked = metricText && !metricText->isEmpty();
    if (metricAsked) {
        page.metric = *metricText;
        if (!metrics.value.contains(page.metric))
            return refused(404, QStringLiteral("No such metric"),
                           QStringLiteral("There are no values of '%1'.").arg(page.metric));
        // The page's test chooser sends the metric of the test before: a new test shows its
        // own first metric.
        const QStringList own =
            page.testType ? metricsOfTest(*page.testType, metrics.value) : QStringList();
        if (ask.format == Format::Html && !own.isEmpty() && !own.contains(page.metric) &&
            mainMetric(page.metric.toStdString()) != nullptr)
            page.metric = own.front();
    } else if (page.testType) {
        page.metric = metricsOfTest(*page.testType, metrics.value).value(0);
    } else {
        page.metric = defaultMetric(metrics.value);
    }
    if (ask.format == Format::Html) {
        auto types = data.testTypesWithValues(page.team);
        if (!types.ok())
            return failed(ask.store, types);
        page.testTypes = std::move(types.value);
    }
    if (!page.metric.isEmpty()) {
        auto view = data.teamStatus(page.team, page.testType, page.metric);
        if (!view.ok())
            return failed(ask.store, view);
        page.testType = view.value.status.testType;
        if (!page.search.isEmpty()) {
            StoreService::TeamView found;
            found.status = view.value.status;
            found.status.rows.clear();
            for (size_t i = 0; i < view.value.status.rows.size(); ++i)
                if (searchMatches(QString::fromStdString(view.value.status.rows[i].athlete),
                                  page.search)) {
                    found.status.rows.push_back(view.value.status.rows[i]);
                    if (i < view.value.athleteIds.size())
                        found.athleteIds.push_back(view.value.athleteIds[i]);
                }
            view.value = std::move(found);
        }
        page.view = std::move(view.value);
    }
    // The test shown is among those to choose from, with or without values.
    if (page.testType &&
        std::find(page.testTypes.begin(), page.testTypes.end(), *page.testType) ==
            page.testTypes.end() &&
        ask.format == Format::Html)
        page.testTypes.push_back(*page.testType);
    if (page.testType) {
        page.metrics = metricsOfTest(*page.testType, metrics.value);
        if (!page.metric.isEmpty() && !page.metrics.contains(page.metric))
            page.metrics << page.metric;
    }
    if (ask.format == Format::Html) {
        const auto teams = data.teams();
        if (!teams.ok())
            return failed(ask.store, teams);
        page.teams = teams.value;
    }
    return page;
}

// The athlete; with choose, the test type and metric shown: as asked, else the first type (or
// the first that has the metric asked for) and its first main metric.
PageModel athleteModel(const Ask& ask, bool choose)
{
    bool bad = false;
    const auto testText = parameter(ask.request.query, "test", bad);
    const auto metricText = parameter(ask.request.query, "metric", bad);
    if (bad)
        return badRequest(QStringLiteral("A value of the request is too long."));
    auto history = ask.store.data().athleteHistory(ask.id);
    if (history.status == DataStatus::NotFound)
        return noSuchAthlete();
    if (!history.ok())
        return failed(ask.store, history);
    AthletePage page;
    page.athleteId = ask.id;
    page.history = std::move(history.value);
    // An athlete's login is not told of namesakes it cannot see.
    if (!ask.viewer.coach())
        page.history.label.clear();
    page.swc = ask.store.home().settings.swc;
    page.day = today();
    if (!choose)
        return page;

    const AthleteHistory& h = page.history;
    page.testTypes = testTypesOf(h);
    const std::string metricAsked = metricText.value_or(QString()).toStdString();
    if (testText && !testText->isEmpty()) {
        page.testType = testTypeFromName(testText->toStdString());
        page.testAsked = true;
        if (!page.testType || std::find(page.testTypes.begin(), page.testTypes.end(),
                                        *page.testType) == page.testTypes.end())
            return refused(
                404, QStringLiteral("Not found"),
                QStringLiteral("This athlete has no trials of the test '%1'.").arg(*testText));
    } else if (!page.testTypes.empty()) {
        page.testType = page.testTypes.front();
        if (!metricAsked.empty())
            for (const TestType t : page.testTypes) {
                const auto ms = metricsOfType(h, t);
                if (std::find(ms.begin(), ms.end(), metricAsked) != ms.end()) {
                    page.testType = t;
                    break;
                }
            }
    }
    if (page.testType)
        page.metrics = metricsOfType(h, *page.testType);
    page.metric = page.metrics.empty() ? std::string() : page.metrics.front();
    if (!metricAsked.empty()) {
        if (std::find(page.metrics.begin(), page.metrics.end(), metricAsked) == page.metrics.end())
            return refused(404, QStringLiteral("No such metric"),
                           QStringLiteral("There are no values of '%1' here.").arg(*metricText));
        page.metric = metricAsked;
    }
    if (ask.format == Format::Svg && !page.testType)
        return noSuchAthlete();
    return page;
}

// The trials and the report are everything; a page and its picture show one test and metric.
PageModel athlete(const Ask& ask)
{
    return athleteModel(ask, ask.format == Format::Html || ask.format == Format::Svg);
}

PageModel trend(const Ask& ask)
{
    bool bad = false;
    const auto athleteText = parameter(ask.request.query, "athlete", bad);
    const auto metric = parameter(ask.request.query, "metric", bad);
    const auto id = athleteText ? idOf(*athleteText) : std::nullopt;
    if (bad || !id || !metric || metric->isEmpty())
        return badRequest(QStringLiteral("give athlete=ID and metric=NAME (and test=TYPE)"));
    Ask one = ask;
    one.id = *id;
    PageModel m = athleteModel(one, true);
    if (auto* page = std::get_if<AthletePage>(&m))
        return AthleteTrend{std::move(*page)};
    return m;
}

PageModel athletes(const Ask& ask)
{
    bool bad = false;
    const auto teamText = parameter(ask.request.query, "team", bad);
    if (bad)
        return badRequest(QStringLiteral("a value is too long"));
    std::optional<QString> team;
    if (teamText && *teamText != QLatin1String("*"))
        team = *teamText == QLatin1String("-") ? QString() : *teamText;
    auto list = ask.store.data().athletes(team);
    if (!list.ok())
        return failed(ask.store, list);
    std::erase_if(list.value, [&](const AthleteRecord& a) { return !ask.viewer.sees(a.id); });
    // Told apart from every namesake a coach can see; an athlete's login sees no other.
    std::map<int64_t, QString> labels = athleteLabels(list.value);
    if (team && ask.viewer.coach()) {
        const auto all = ask.store.data().athletes(std::nullopt);
        if (!all.ok())
            return failed(ask.store, all);
        labels = athleteLabels(all.value);
    }
    return AthleteList{std::move(list.value), std::move(labels)};
}

PageModel board(const Ask& ask)
{
    bool bad = false;
    const auto dayText = parameter(ask.request.query, "day", bad);
    const auto teamText = parameter(ask.request.query, "team", bad);
    const auto searchText = parameter(ask.request.query, "q", bad);
    const auto tv = parameter(ask.request.query, "tv", bad);
    BoardPage page;
    page.live = !dayText || dayText->isEmpty();
    page.television = tv && *tv == QLatin1String("1");
    // A board left on overnight follows the server's day; a day asked for stays.
    const QString day = page.live ? today() : *dayText;
    const std::optional<int64_t> noon = bad ? std::nullopt : noonOf(day);
    if (!noon)
        return badRequest(QStringLiteral("The day must be a date YYYY-MM-DD."));
    page.team = teamOf(teamText);
    page.search = searchText.value_or(QString()).trimmed();
    WebStore& store = ask.store;
    const int64_t t = QDateTime::currentMSecsSinceEpoch();
    if (!store.board || store.board->day != day || t - store.board->readAt >= kBoardFreshMs ||
        t < store.board->readAt) {
        store.board.reset();
        auto trials = store.data().dayTrials(*noon);
        if (!trials.ok())
            return failed(store, trials);
        WebStore::Day d;
        d.day = day;
        d.readAt = t;
        d.trials = std::make_shared<const std::vector<BoardTrial>>(std::move(trials.value));
        d.view = std::make_shared<const BoardView>(boardView(day.toStdString(), *d.trials));
        store.board = std::move(d);
    }
    if (ask.format == Format::Html) {
        const auto teams = store.data().teams();
        if (!teams.ok())
            return failed(store, teams);
        page.teams = teams.value;
    }
    if (!page.team && page.search.isEmpty()) {
        page.trials = store.board->trials;
        page.view = store.board->view;
        if (ask.format == Format::Json) {
            // Every television asks for the same bytes: made once for each reading.
            if (!store.board->json)
                store.board->json = std::make_shared<const QByteArray>(boardJson(*page.view));
            page.json = store.board->json;
        }
        return page;
    }
    std::set<int64_t> members;
    if (page.team) {
        auto list = store.data().athletes(page.team);
        if (!list.ok())
            return failed(store, list);
        for (const AthleteRecord& a : list.value)
            members.insert(a.id);
    }
    auto chosen = std::make_shared<std::vector<BoardTrial>>();
    for (const BoardTrial& trial : *store.board->trials)
        if ((!page.team || members.contains(trial.athleteId)) &&
            (page.search.isEmpty() ||
             searchMatches(QString::fromStdString(trial.athlete), page.search)))
            chosen->push_back(trial);
    page.view = std::make_shared<const BoardView>(boardView(day.toStdString(), *chosen));
    page.trials = std::move(chosen);
    return page;
}

const std::vector<Route>& routes()
{
    static const std::vector<Route> table = {
        {"/", Access::Coach, Format::Html, &team},
        {"/team.csv", Access::Coach, Format::Csv, &team},
        {"/team.pdf", Access::Coach, Format::Pdf, &team},
        {"/team.svg", Access::Coach, Format::Svg, &team},
        {"/board", Access::Coach, Format::Html, &board},
        {"/board.csv", Access::Coach, Format::Csv, &board},
        {"/athletes/{id}", Access::Login, Format::Html, &athlete},
        {"/athletes/{id}/trend.svg", Access::Login, Format::Svg, &athlete},
        {"/athletes/{id}/trials.csv", Access::Login, Format::Csv, &athlete},
        {"/athletes/{id}/report.pdf", Access::Login, Format::Pdf, &athlete},
        {"/api/athletes", Access::Login, Format::Json, &athletes},
        {"/api/athletes/{id}/trials", Access::Login, Format::Json, &athlete},
        {"/api/trend", Access::Login, Format::Json, &trend, "athlete"},
        {"/api/board", Access::Coach, Format::Json, &board},
        {"/api/team", Access::Coach, Format::Json, &team},
    };
    return table;
}

} // namespace

std::optional<RouteMatch> matchRoute(const QByteArray& path)
{
    const QList<QByteArray> parts = path.split('/');
    for (const Route& route : routes()) {
        const QList<QByteArray> pattern = QByteArray(route.pattern).split('/');
        if (pattern.size() != parts.size())
            continue;
        RouteMatch m{&route, 0};
        bool fits = true;
        for (qsizetype i = 0; i < pattern.size() && fits; ++i) {
            if (pattern[i] == "{id}") {
                const auto id = idOf(QString::fromLatin1(parts[i]));
                fits = id.has_value();
                m.id = id.value_or(0);
            } else {
                fits = pattern[i] == parts[i];
            }
        }
        if (fits)
            return m;
    }
    return std::nullopt;
}

PageModel runRoute(const RouteMatch& match, const WebRequest& request, const Viewer& viewer,
                   WebStore& store)
{
    const Route& route = *match.route;
    if (!viewer.coach()) {
        if (!viewer.user.athleteId)
            return refused(403, QStringLiteral("No athlete"),
                           QStringLiteral("This login belongs to no athlete."));
        if (route.access == Access::Coach) {
            if (route.format == Format::Html)
                return RedirectTo{viewer.home()};
            return refused(403, QStringLiteral("Refused"),
                           QStringLiteral("An athlete's login sees that athlete's own pages."));
        }
        if (match.id != 0 && !viewer.sees(match.id))
            return noSuchAthlete();
        if (route.athleteParameter != nullptr) {
            const auto id = idOf(request.query.queryItemValue(QLatin1String(route.athleteParameter),
                                                              QUrl::FullyDecoded));
            if (id && !viewer.sees(*id))
                return noSuchAthlete();
        }
    }
    return route.handler(Ask{request, viewer, route.format, match.id, store});
}

MessagePage unreachable(bool noAnswer)
{
    MessagePage m;
    m.status = 503;
    m.heading = QStringLiteral("Database unavailable");
    m.text = noAnswer ? QStringLiteral("The database does not answer right now; this page tries "
                                       "again by itself.")
                      : QStringLiteral("The database cannot be reached right now; this page "
                                       "tries again by itself.");
    m.retrySeconds = 5;
    return m;
}
