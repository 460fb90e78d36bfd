#include "web/web_app.h"

#include "core/render/athlete_pages.h"
#include "core/render/trend_plot.h"
#include "web/board_view.h"
#include "web/password_hash.h"
#include "web/web_assets.h"
#include "web/web_json.h"
#include "web/web_pages.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace {

constexpr int kMaxParameter = 200;     // characters of one query value
constexpr int64_t kTouchEveryS = 60;   // a session's last use is written at most this often
constexpr int kSessionCache = 10000;   // sessions remembered for a database outage
constexpr int kAccountsRetryMs = 2000; // a lost accounts database is tried again after
// The trend picture as "db trend -o" draws it, and as the pages draw it: drawn small and shown
// larger, so that its text grows with it on a big screen; on a phone at about its own size.
constexpr int kTrendWidth = 1000;
constexpr int kTrendHeight = 600;
constexpr int kPageTrendWidth = 640;
constexpr int kPageTrendHeight = 380;
constexpr int kPhoneTrendWidth = 380;
constexpr int kPhoneTrendHeight = 300;
constexpr int64_t kBoardFreshMs = 500; // polled every second: still within 2 s of a trial

const QByteArray kPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; "
                           "img-src 'self'; connect-src 'self'; form-action 'self'; "
                           "frame-ancestors 'none'; base-uri 'none'";

WebResponse response(int status, const QByteArray& type, QByteArray body)
{
    WebResponse r;
    r.status = status;
    r.contentType = type;
    r.body = std::move(body);
    return r;
}

WebResponse jsonResponse(int status, QByteArray body)
{
    return response(status, "application/json", std::move(body));
}

WebResponse redirect(const QString& location)
{
    WebResponse r = response(303, "text/plain; charset=utf-8", "See " + location.toUtf8() + "\n");
    r.headers.emplace_back("Location", location.toUtf8());
    return r;
}

WebResponse download(const QByteArray& type, QByteArray body, const QString& fileName)
{
    WebResponse r = response(200, type, std::move(body));
    r.headers.emplace_back("Content-Disposition",
                           "attachment; filename=\"" + fileName.toLatin1() + "\"");
    return r;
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

// The session's token from a Cookie header; anything malformed is no token.
QString tokenOf(const QByteArray& header)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq <= 0 || item.left(eq) != kSessionCookie)
            continue;
        const QByteArray value = item.mid(eq + 1);
        if (value.size() == 43 && std::all_of(value.begin(), value.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
            }))
            return QString::fromLatin1(value);
    }
    return {};
}

// application/x-www-form-urlencoded fields, as bytes ("+" is a space).
QHash<QByteArray, QByteArray> formFields(const QByteArray& body)
{
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        const QByteArray key = QByteArray::fromPercentEncoding(name);
        if (!fields.contains(key))
            fields.insert(key, QByteArray::fromPercentEncoding(value));
    }
    return fields;
}

std::optional<int64_t> idOf(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,15}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// Which file a path is now ("device:inode"; empty when there is none): a database moved away
// or replaced is another one.
QString fileIdentity(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

PageViewer viewerOf(const WebUser& user)
{
    PageViewer v;
    v.user = user.name;
    v.coach = user.role != WebRole::Athlete;
    if (user.role == WebRole::Athlete)
        v.athleteId = user.athleteId;
    return v;
}

QString homeOf(const WebUser& user)
{
    if (user.role == WebRole::Athlete && user.athleteId)
        return QStringLiteral("/athletes/%1").arg(*user.athleteId);
    return QStringLiteral("/");
}

// The SVG for inside a page: from its <svg> element on (no XML declaration).
QByteArray inlineSvg(const QByteArray& svg)
{
    const qsizetype start = svg.indexOf("<svg");
    return start < 0 ? QByteArray() : svg.mid(start);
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

} // namespace

WebApp::WebApp(WebAppOptions options) : options_(std::move(options)), data_(options_.home)
{
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    QByteArray decoy = randomSessionToken().toLatin1();
    decoyHash_ = hashPassword(decoy).value_or(QString());
    wipe(decoy);
}

WebApp::~WebApp() = default;

int64_t WebApp::now() const
{
    return options_.clock();
}

bool WebApp::accountsReady(QString& message)
{
    const bool sqlite = options_.home.database.backend == DatabaseLocation::Backend::Sqlite;
    if (accounts_.isOpen()) {
        if (!sqlite || fileIdentity(options_.home.database.sqlitePath) == accountsFile_)
            return true;
        accounts_.close();
    }
    if (now() < accountsRetryAt_) {
        message = accountsFailure_;
        return false;
    }
    accountsRetryAt_ = now() + kAccountsRetryMs;
    if (sqlite) {
        accountsFile_ = fileIdentity(options_.home.database.sqlitePath);
        if (accountsFile_.isEmpty()) {
            // Opening would make a new, empty database where the old one was.
            accountsFailure_ = QStringLiteral("database %1: there is no such file")
                                   .arg(options_.home.database.sqlitePath);
            message = accountsFailure_;
            return false;
        }
    }
    DatabaseLocation location = options_.home.database;
    location.connectTimeout = std::min(location.connectTimeout, 3);
    location.lockTimeout = std::min(location.lockTimeout, 3);
    location.statementTimeout = std::min(location.statementTimeout, 5);
    if (!accounts_.open(location, AccountsUse::Serve)) {
        accountsFailure_ = accounts_.error();
        message = accountsFailure_;
        return false;
    }
    accountsRetryAt_ = 0;
    accountsFailure_.clear();
    return true;
}

void WebApp::accountsFailed()
{
    accountsFailure_ = accounts_.error();
    accounts_.close();
    accountsRetryAt_ = now() + kAccountsRetryMs;
}

WebApp::Lookup WebApp::visitor(const WebRequest& request, Visitor& found)
{
    const QString token = tokenOf(request.cookie);
    if (token.isEmpty())
        return Lookup::None;
    const QString hash = sessionTokenHash(token);
    const int64_t nowMs = now();
    const int64_t idleMs = options_.idleMinutes * 60'000LL;
    QString message;
    if (accountsReady(message)) {
        const auto s = accounts_.session(hash);
        if (accounts_.error().isEmpty()) {
            if (!s) {
                sessions_.remove(hash);
                return Lookup::None;
            }
            if (nowMs - s->lastSeenAt * 1000 > idleMs) {
                (void)accounts_.removeSession(hash);
                sessions_.remove(hash);
                return Lookup::None;
            }
            if (nowMs / 1000 - s->lastSeenAt >= kTouchEveryS)
                (void)accounts_.touchSession(hash, nowMs / 1000);
            if (sessions_.size() >= kSessionCache && !sessions_.contains(hash)) {
                for (auto it = sessions_.begin(); it != sessions_.end();)
                    it = nowMs - it->lastSeen > idleMs ? sessions_.erase(it) : std::next(it);
                if (sessions_.size() >= kSessionCache)
                    sessions_.clear();
            }
            sessions_.insert(hash, {s->user, nowMs});
            found = {s->user, hash};
            return Lookup::Found;
        }
        accountsFailed();
    }
    // The accounts cannot be read: a session seen recently still holds.
    const auto it = sessions_.find(hash);
    if (it != sessions_.end() && nowMs - it->lastSeen <= idleMs) {
        it->lastSeen = nowMs;
        found = {it->user, hash};
        return Lookup::Found;
    }
    return Lookup::Unavailable;
}

void WebApp::tidy()
{
    QString message;
    if (accountsReady(message) &&
        accounts_.removeSessionsIdleSince(now() / 1000 - options_.idleMinutes * 60LL) < 0)
        accountsFailed();
    const int64_t idleMs = options_.idleMinutes * 60'000LL;
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = now() - it->lastSeen > idleMs ? sessions_.erase(it) : std::next(it);
}

bool WebApp::sameOrigin(const WebRequest& request) const
{
    // A form posted from another site names that site (or "null" from a sandbox); browsers
    // send Origin with every POST, and the pages' referrer policy lets them name this site.
    // Tools that send none are not browsers and carry no one's cookies.
    if (request.origin.isEmpty())
        return true;
    const QUrl origin(QString::fromLatin1(request.origin));
    if (!origin.isValid() || origin.host().isEmpty())
        return false;
    const QString expected =
        origin.port() < 0 ? origin.host()
                          : origin.host() + QLatin1Char(':') + QString::number(origin.port());
    return expected.compare(QString::fromLatin1(request.host), Qt::CaseInsensitive) == 0;
}

WebResponse WebApp::problem(int status, const QString& heading, const QString& text,
                            const Visitor* v, bool json)
{
    if (json)
        return jsonResponse(status, errorJson(text));
    return response(status, "text/html; charset=utf-8",
                    htmlPage(heading, v ? std::optional(viewerOf(v->user)) : std::nullopt,
                             QString(), messageMain(heading, text)));
}

WebResponse WebApp::unavailable(const QString& message, const Visitor* v, bool json)
{
    // Who is not logged in learns nothing of the database's name or place.
    const QString text =
        QStringLiteral("The database cannot be reached right now; this page tries again by "
                       "itself.") +
        (v ? QStringLiteral(" (") + message + QLatin1Char(')') : QString());
    WebResponse r;
    if (json) {
        r = jsonResponse(503,
                         errorJson(v ? message : QStringLiteral("the database cannot be reached")));
    } else {
        r = response(503, "text/html; charset=utf-8",
                     htmlPage(QStringLiteral("Database unavailable"),
                              v ? std::optional(viewerOf(v->user)) : std::nullopt, QString(),
                              messageMain(QStringLiteral("Database unavailable"), text), {}, 5));
    }
    r.headers.emplace_back("Retry-After", "5");
    return r;
}

void WebApp::addSecurityHeaders(WebResponse& r, bool secure)
{
    r.headers.emplace_back("Content-Security-Policy", kPolicy);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Referrer-Policy", "same-origin");
    r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
    if (!std::any_of(r.headers.begin(), r.headers.end(),
                     [](const auto& h) { return h.first == "Cache-Control"; }))
        r.headers.emplace_back("Cache-Control", "no-store");
    if (secure)
        r.headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
}

std::variant<WebResponse, PendingLogin> WebApp::begin(const WebRequest& request)
{
    if (request.method == "POST" && request.path == "/login") {
        auto started = beginLogin(request);
        if (auto* r = std::get_if<WebResponse>(&started))
            addSecurityHeaders(*r, request.secure);
        return started;
    }
    WebResponse r = route(request);
    addSecurityHeaders(r, request.secure);
    return r;
}

WebResponse WebApp::handle(const WebRequest& request)
{
    auto started = begin(request);
    if (auto* login = std::get_if<PendingLogin>(&started)) {
        const bool fits = checkPassword(*login);
        return finishLogin(*login, fits);
    }
    return std::get<WebResponse>(std::move(started));
}

WebResponse WebApp::route(const WebRequest& request)
{
    const QByteArray& path = request.path;
    const bool post = request.method == "POST";
    const bool api = path.startsWith("/api/");

    if (path.startsWith("/static/")) {
        if (post)
            return response(405, "text/plain; charset=utf-8", "GET only\n");
        const auto asset = webAsset(QString::fromLatin1(path.mid(8)));
        if (!asset)
            return problem(404, QStringLiteral("Not found"),
                           QStringLiteral("There is no such page."), nullptr, false);
        WebResponse r = response(200, asset->contentType, asset->bytes);
        r.headers.emplace_back("Cache-Control", "no-cache");
        return r;
    }
    if (path == "/login") { // a POST is begun in begin()
        Visitor v;
        if (visitor(request, v) == Lookup::Found)
            return redirect(homeOf(v.user));
        return loginPage(request, QString());
    }
    if (path == "/logout") {
        if (!post) {
            WebResponse r = response(405, "text/plain; charset=utf-8", "Log out with POST\n");
            r.headers.emplace_back("Allow", "POST");
            return r;
        }
        return logout(request);
    }

    Visitor v;
    switch (visitor(request, v)) {
    case Lookup::Found:
        break;
    case Lookup::None:
        if (api) {
            WebResponse r =
                jsonResponse(401, errorJson(QStringLiteral("log in first: POST /login")));
            r.headers.emplace_back("WWW-Authenticate", "Cookie realm=\"tensa42\"");
            return r;
        }
        return redirect(QStringLiteral("/login"));
    case Lookup::Unavailable: {
        WebResponse r = problem(503, QStringLiteral("Logins unavailable"),
                                QStringLiteral("The logins cannot be checked right now, because "
                                               "the database cannot be reached. Try again soon."),
                                nullptr, api);
        r.headers.emplace_back("Retry-After", "5");
        return r;
    }
    }
    if (post) {
        WebResponse r = response(405, "text/plain; charset=utf-8", "GET only\n");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    if (v.user.role == WebRole::Athlete && !v.user.athleteId)
        return problem(403, QStringLiteral("No athlete"),
                       QStringLiteral("This login belongs to no athlete."), &v, api);

    if (api)
        return this->api(request, v);
    if (path == "/")
        return teamPage(request, v, "html");
    if (path == "/team.csv")
        return teamPage(request, v, "csv");
    if (path == "/team.pdf")
        return teamPage(request, v, "pdf");
    if (path == "/team.svg")
        return teamPage(request, v, "svg");
    if (path == "/board")
        return boardPage(request, v, "html");
    if (path == "/board.csv")
        return boardPage(request, v, "csv");
    static const QRegularExpression athletePath(QStringLiteral(
        "^/athletes/([1-9][0-9]{0,15})(/trend\\.svg|/trials\\.csv|/report\\.pdf)?$"));
    const QRegularExpressionMatch m = athletePath.match(QString::fromLatin1(path));
    if (m.hasMatch()) {
        const QString suffix = m.captured(2);
        const QByteArray kind = suffix.isEmpty()                         ? "html"
                                : suffix == QLatin1String("/trend.svg")  ? "svg"
                                : suffix == QLatin1String("/trials.csv") ? "csv"
                                                                         : "pdf";
        return athletePage(request, v, m.captured(1).toLongLong(), kind);
    }
    return problem(404, QStringLiteral("Not found"), QStringLiteral("There is no such page."), &v,
                   false);
}

WebResponse WebApp::loginPage(const WebRequest&, const QString& message, int status)
{
    return response(
        status, "text/html; charset=utf-8",
        htmlPage(QStringLiteral("Log in"), std::nullopt, QString(), loginMain(message, QString())));
}

WebResponse WebApp::loginRefusal(const QString& user, const QString& message, int status)
{
    return response(status, "text/html; charset=utf-8",
                    htmlPage(QStringLiteral("Log in"), std::nullopt, QString(),
                             loginMain(message, user.left(64))));
}

std::variant<WebResponse, PendingLogin> WebApp::beginLogin(const WebRequest& request)
{
    if (!sameOrigin(request))
        return problem(403, QStringLiteral("Refused"),
                       QStringLiteral("A login from another site is refused."), nullptr, false);
    if (!request.contentType.startsWith("application/x-www-form-urlencoded"))
        return problem(415, QStringLiteral("Refused"),
                       QStringLiteral("Log in with the login form."), nullptr, false);
    PendingLogin login;
    {
        QHash<QByteArray, QByteArray> fields = formFields(request.body);
        login.user = QString::fromUtf8(fields.value("user")).trimmed();
        login.password = fields.take("password");
        for (QByteArray& value : fields)
            wipe(value);
    }
    login.key = login.user.left(64).toCaseFolded();
    login.address = LoginThrottle::addressKey(request.address);
    login.secure = request.secure;
    if (login.user.isEmpty() || login.password.isEmpty()) {
        wipe(login.password);
        return loginRefusal(login.user, QStringLiteral("Give your user name and password."), 200);
    }
    if (const auto wait = throttle_.refusal(login.key, login.address, now())) {
        wipe(login.password);
        WebResponse r = loginRefusal(
            login.user, QStringLiteral("Too many tries. Try again in %1 seconds.").arg(*wait), 429);
        r.headers.emplace_back("Retry-After", QByteArray::number(*wait));
        return r;
    }
    QString message;
    if (!accountsReady(message)) {
        wipe(login.password);
        WebResponse r = loginRefusal(login.user,
                                     QStringLiteral("The logins cannot be checked right now, "
                                                    "because the database cannot be reached. Try "
                                                    "again soon."),
                                     503);
        r.headers.emplace_back("Retry-After", "5");
        return r;
    }
    login.account = isValidWebUserName(login.user) ? accounts_.user(login.user) : std::nullopt;
    if (!accounts_.error().isEmpty()) {
        accountsFailed();
        wipe(login.password);
        return loginRefusal(
            login.user, QStringLiteral("The logins cannot be checked right now. Try again soon."),
            503);
    }
    // An unknown name is checked against a decoy, so it takes as long as a known one.
    login.hash = login.account ? login.account->passwordHash : decoyHash_;
    return login;
}

bool WebApp::checkPassword(const PendingLogin& login)
{
    return login.password.size() <= kMaxPasswordBytes && verifyPassword(login.hash, login.password);
}

WebResponse WebApp::busy(PendingLogin& login)
{
    wipe(login.password);
    WebResponse r = loginRefusal(
        login.user, QStringLiteral("Too many logins at once from here. Try again."), 503);
    r.headers.emplace_back("Retry-After", "1");
    addSecurityHeaders(r, login.secure);
    return r;
}

WebResponse WebApp::finishLogin(PendingLogin& login, bool fits)
{
    wipe(login.password);
    WebResponse r;
    if (!login.account || !fits) {
        throttle_.failed(login.key, login.address, now());
        r = loginRefusal(login.user, QStringLiteral("Wrong user name or password."), 200);
    } else {
        throttle_.succeeded(login.key, login.address, now());
        const QString token = randomSessionToken();
        const QString hash = sessionTokenHash(token);
        if (!accounts_.isOpen() ||
            !accounts_.createSession(hash, login.account->id, now() / 1000)) {
            accountsFailed();
            r = loginRefusal(login.user,
                             QStringLiteral("The session cannot be started right now. Try again "
                                            "soon."),
                             503);
        } else {
            sessions_.insert(hash, {*login.account, now()});
            r = redirect(homeOf(*login.account));
            r.headers.emplace_back("Set-Cookie", QByteArray(kSessionCookie) + '=' +
                                                     token.toLatin1() +
                                                     "; Path=/; HttpOnly; SameSite=Strict" +
                                                     (login.secure ? "; Secure" : ""));
        }
    }
    addSecurityHeaders(r, login.secure);
    return r;
}

WebResponse WebApp::logout(const WebRequest& request)
{
    if (!sameOrigin(request))
        return problem(403, QStringLiteral("Refused"),
                       QStringLiteral("A logout from another site is refused."), nullptr, false);
    const QString token = tokenOf(request.cookie);
    if (!token.isEmpty()) {
        const QString hash = sessionTokenHash(token);
        sessions_.remove(hash);
        QString message;
        if (accountsReady(message) && !accounts_.removeSession(hash))
            accountsFailed();
    }
    WebResponse r = redirect(QStringLiteral("/login"));
    r.headers.emplace_back("Set-Cookie", QByteArray(kSessionCookie) +
                                             "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                             (request.secure ? "; Secure" : ""));
    return r;
}

WebResponse WebApp::teamPage(const WebRequest& request, const Visitor& v, const QByteArray& kind)
{
    const bool json = kind == "json";
    if (v.user.role == WebRole::Athlete) {
        if (kind == "html")
            return redirect(homeOf(v.user));
        return problem(403, QStringLiteral("Refused"),
                       QStringLiteral("An athlete's login sees that athlete's own pages."), &v,
                       json);
    }
    bool bad = false;
    const auto teamText = parameter(request.query, "team", bad);
    const auto metricText = parameter(request.query, "metric", bad);
    const auto testText = parameter(request.query, "test", bad);
    if (bad)
        return problem(400, QStringLiteral("Bad request"),
                       QStringLiteral("A value of the request is too long."), &v, json);
    std::optional<TestType> testType;
    if (testText && !testText->isEmpty()) {
        testType = testTypeFromName(testText->toStdString());
        if (!testType)
            return problem(404, QStringLiteral("No such test"),
                           QStringLiteral("There is no test type '%1'.").arg(*testText), &v, json);
    }
    std::optional<QString> team;
    if (teamText && !teamText->isEmpty() && *teamText != QLatin1String("*"))
        team = *teamText == QLatin1String("-") ? QString() : *teamText;

    const auto metrics = data_.metricNames();
    if (!metrics.ok())
        return unavailable(metrics.message, &v, json);
    const QString metric =
        metricText && !metricText->isEmpty() ? *metricText : defaultMetric(metrics.value);
    if (metricText && !metricText->isEmpty() && !metrics.value.contains(metric))
        return problem(404, QStringLiteral("No such metric"),
                       QStringLiteral("There are no values of '%1'.").arg(metric), &v, json);

    DataResult<TeamView> view;
    if (!metric.isEmpty()) {
        view = data_.teamStatus(team, testType, metric);
        if (!view.ok())
            return unavailable(view.message, &v, json);
    }
    if (kind == "json")
        return jsonResponse(200, teamJson(view.value.status, view.value.athleteIds));
    if (kind == "csv")
        return download("text/csv; charset=utf-8", teamCsv(view.value.status),
                        QStringLiteral("team.csv"));
    if (kind == "pdf" || kind == "svg") {
        if (!options_.pictures.available())
            return problem(501, QStringLiteral("No pictures"),
                           QStringLiteral("This server draws no pictures."), &v, false);
        const TeamStatus& status = view.value.status;
        QByteArray bytes;
        if (kind == "pdf") {
            bytes = options_.pictures.pdf(1, [&](DrawSurface& s, const SurfaceRect& area, int) {
                drawTeamPage(s, area, status);
            });
        } else {
            const int height = 18 * (static_cast<int>(status.rows.size()) + 7) + 20;
            bytes = options_.pictures.svg(900, height, [&](DrawSurface& s, const SurfaceRect&) {
                drawTeamPage(s, {10, 10, 890, height - 10}, status);
            });
        }
        if (bytes.isEmpty())
            return problem(500, QStringLiteral("No picture"),
                           QStringLiteral("The picture could not be made."), &v, false);
        return kind == "pdf" ? response(200, "application/pdf", bytes)
                             : response(200, "image/svg+xml", bytes);
    }
    const auto teams = data_.teams();
    if (!teams.ok())
        return unavailable(teams.message, &v, false);
    TeamPageInput in;
    in.teams = teams.value;
    in.team = team;
    in.metrics = metrics.value;
    in.metric = metric;
    in.status = metric.isEmpty() ? nullptr : &view.value.status;
    in.athleteIds = view.value.athleteIds;
    return response(
        200, "text/html; charset=utf-8",
        htmlPage(QStringLiteral("Team"), viewerOf(v.user), QStringLiteral("team"), teamMain(in)));
}

WebResponse WebApp::athletePage(const WebRequest& request, const Visitor& v, int64_t athleteId,
                                const QByteArray& kind)
{
    const bool json = kind.startsWith("json");
    auto notFound = [&] {
        return problem(404, QStringLiteral("Not found"),
                       QStringLiteral("There is no such athlete."), &v, json);
    };
    if (v.user.role == WebRole::Athlete && v.user.athleteId != athleteId)
        return notFound();
    bool bad = false;
    const auto testText = parameter(request.query, "test", bad);
    const auto metricText = parameter(request.query, "metric", bad);
    if (bad)
        return problem(400, QStringLiteral("Bad request"),
                       QStringLiteral("A value of the request is too long."), &v, json);

    const auto history = data_.athleteHistory(athleteId);
    if (history.status == DataStatus::NotFound)
        return notFound();
    if (!history.ok())
        return unavailable(history.message, &v, json);
    const AthleteHistory& h = history.value;

    if (kind == "json-trials")
        return jsonResponse(200, trialsJson(athleteId, h));
    if (kind == "csv")
        return download("text/csv; charset=utf-8", trialsCsv(h),
                        QStringLiteral("athlete-%1-trials.csv").arg(athleteId));
    if (kind == "pdf") {
        if (!options_.pictures.available())
            return problem(501, QStringLiteral("No pictures"),
                           QStringLiteral("This server draws no pictures."), &v, false);
        AthleteReportInput in;
        in.history = &h;
        in.swc = options_.home.settings.swc;
        const QByteArray pdf = options_.pictures.pdf(
            athleteReportPageCount(in), [&](DrawSurface& s, const SurfaceRect& area, int page) {
                drawAthleteReportPage(s, area, in, page);
            });
        if (pdf.isEmpty())
            return problem(500, QStringLiteral("No report"),
                           QStringLiteral("The report could not be made."), &v, false);
        return response(200, "application/pdf", pdf);
    }

    // The test type and metric shown: as asked, else the first type (or the first that has the
    // metric asked for) and its first main metric.
    const std::vector<TestType> types = testTypesOf(h);
    const std::string metricAsked = metricText.value_or(QString()).toStdString();
    std::optional<TestType> type;
    if (testText && !testText->isEmpty()) {
        type = testTypeFromName(testText->toStdString());
        if (!type || std::find(types.begin(), types.end(), *type) == types.end())
            return problem(
                404, QStringLiteral("Not found"),
                QStringLiteral("This athlete has no trials of the test '%1'.").arg(*testText), &v,
                json);
    } else if (!types.empty()) {
        type = types.front();
        if (!metricAsked.empty())
            for (const TestType t : types) {
                const auto ms = metricsOfType(h, t);
                if (std::find(ms.begin(), ms.end(), metricAsked) != ms.end()) {
                    type = t;
                    break;
                }
            }
    }
    const std::vector<std::string> metrics =
        type ? metricsOfType(h, *type) : std::vector<std::string>();
    std::string metric = metrics.empty() ? std::string() : metrics.front();
    if (!metricAsked.empty()) {
        if (std::find(metrics.begin(), metrics.end(), metricAsked) == metrics.end())
            return problem(404, QStringLiteral("No such metric"),
                           QStringLiteral("There are no values of '%1' here.").arg(*metricText), &v,
                           json);
        metric = metricAsked;
    }

    if (kind == "json-trend")
        return jsonResponse(200, trendJson(athleteId, h, testText ? type : std::nullopt, metric,
                                           options_.home.settings.swc));
    const bool drawn = type && options_.pictures.available();
    const TrendPlotInput input =
        drawn ? athleteTrendInput(h, type, metric, options_.home.settings.swc) : TrendPlotInput();
    auto trendSvg = [&](int width, int height) {
        return options_.pictures.svg(width, height, [&](DrawSurface& s, const SurfaceRect&) {
            (void)drawTrendPlot(s, input, trendPictureArea(width, height));
        });
    };
    if (kind == "svg") {
        if (!type)
            return notFound();
        const QByteArray svg = drawn ? trendSvg(kTrendWidth, kTrendHeight) : QByteArray();
        if (svg.isEmpty())
            return problem(501, QStringLiteral("No pictures"),
                           QStringLiteral("This server draws no pictures."), &v, false);
        return response(200, "image/svg+xml", svg);
    }
    AthletePageInput in;
    in.athleteId = athleteId;
    in.history = &h;
    in.testTypes = types;
    in.testType = type;
    in.metrics = metrics;
    in.metric = metric;
    if (drawn) {
        in.trendSvg = inlineSvg(trendSvg(kPageTrendWidth, kPageTrendHeight));
        in.phoneTrendSvg = inlineSvg(trendSvg(kPhoneTrendWidth, kPhoneTrendHeight));
    }
    in.swc = options_.home.settings.swc;
    return response(200, "text/html; charset=utf-8",
                    htmlPage(QString::fromStdString(h.name), viewerOf(v.user),
                             QStringLiteral("athlete"), athleteMain(in)));
}

WebResponse WebApp::boardPage(const WebRequest& request, const Visitor& v, const QByteArray& kind)
{
    const bool json = kind == "json";
    if (v.user.role == WebRole::Athlete) {
        if (kind == "html")
            return redirect(homeOf(v.user));
        return problem(403, QStringLiteral("Refused"),
                       QStringLiteral("An athlete's login sees that athlete's own pages."), &v,
                       json);
    }
    bool bad = false;
    const auto dayText = parameter(request.query, "day", bad);
    const QString day = dayText && !dayText->isEmpty() ? *dayText : today();
    const std::optional<int64_t> noon = bad ? std::nullopt : noonOf(day);
    if (!noon)
        return problem(400, QStringLiteral("Bad request"),
                       QStringLiteral("The day must be a date YYYY-MM-DD."), &v, json);
    const int64_t t = now();
    if (!board_ || board_->day != day || t - board_->at >= kBoardFreshMs || t < board_->at) {
        board_.reset();
        auto trials = data_.dayTrials(*noon);
        if (!trials.ok())
            return unavailable(trials.message, &v, json);
        BoardView view = boardView(day.toStdString(), trials.value);
        board_ = BoardCache{day, t, std::move(trials.value), std::move(view)};
        boardJson_.clear();
    }
    if (json) {
        if (boardJson_.isEmpty())
            boardJson_ = boardJson(board_->view);
        return jsonResponse(200, boardJson_);
    }
    if (kind == "csv") // the day's trials, as "tensa42-cli board --trials --format csv"
        return download("text/csv; charset=utf-8",
                        QByteArray::fromStdString(dayTrialsCsv(board_->trials)),
                        QStringLiteral("trials-%1.csv").arg(day));
    return response(200, "text/html; charset=utf-8",
                    htmlPage(QStringLiteral("Board"), viewerOf(v.user), QStringLiteral("board"),
                             boardMain(board_->view, day == today()),
                             {QStringLiteral("/static/board.js")}));
}

WebResponse WebApp::api(const WebRequest& request, const Visitor& v)
{
    const QByteArray& path = request.path;
    if (path == "/api/athletes") {
        bool bad = false;
        const auto teamText = parameter(request.query, "team", bad);
        if (bad)
            return problem(400, QString(), QStringLiteral("a value is too long"), &v, true);
        std::optional<QString> team;
        if (teamText && *teamText != QLatin1String("*"))
            team = *teamText == QLatin1String("-") ? QString() : *teamText;
        auto athletes = data_.athletes(team);
        if (!athletes.ok())
            return unavailable(athletes.message, &v, true);
        if (v.user.role == WebRole::Athlete)
            std::erase_if(athletes.value,
                          [&](const AthleteRecord& a) { return a.id != v.user.athleteId; });
        return jsonResponse(200, athletesJson(athletes.value));
    }
    static const QRegularExpression trialsPath(
        QStringLiteral("^/api/athletes/([1-9][0-9]{0,15})/trials$"));
    const QRegularExpressionMatch m = trialsPath.match(QString::fromLatin1(path));
    if (m.hasMatch())
        return athletePage(request, v, m.captured(1).toLongLong(), "json-trials");
    if (path == "/api/trend") {
        bool bad = false;
        const auto athlete = parameter(request.query, "athlete", bad);
        const auto metric = parameter(request.query, "metric", bad);
        const auto id = athlete ? idOf(*athlete) : std::nullopt;
        if (bad || !id || !metric || metric->isEmpty())
            return problem(400, QString(),
                           QStringLiteral("give athlete=ID and metric=NAME (and test=TYPE)"), &v,
                           true);
        return athletePage(request, v, *id, "json-trend");
    }
    if (path == "/api/board")
        return boardPage(request, v, "json");
    if (path == "/api/team")
        return teamPage(request, v, "json");
    return problem(404, QString(), QStringLiteral("no such API"), &v, true);
}
