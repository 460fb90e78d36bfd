// "tensa42-cli serve" over real HTTP, on an SQLite home and on the throwaway PostgreSQL server:
// logins and sessions, who sees what, the pages, downloads and API with everything escaped, and
// the database going away and coming back. Each test ends by stopping the server, which must
// exit cleanly (under the sanitizer build, a leak or an error makes that fail).

#include "web_fixtures.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

namespace {

class Serve : public testing::TestWithParam<Backend>
{
  protected:
    void SetUp() override
    {
        squad_.fill();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server_.start(squad_.where())) << "the server did not start";
        port_ = server_.port();
    }
    void TearDown() override
    {
        if (server_.pid() > 0) {
            EXPECT_EQ(server_.stop(), 0) << "the server did not stop cleanly";
        }
    }

    HttpResponse get(const std::string& path, const std::string& cookie = {})
    {
        return http(port_, "GET", path,
                    cookie.empty() ? std::vector<std::string>{} : std::vector<std::string>{cookie});
    }
    std::string coachCookie()
    {
        const std::string c = sessionCookie(logIn(port_, "coach", kCoachPassword));
        EXPECT_FALSE(c.empty());
        return c;
    }

    WebSquad squad_{GetParam()};
    ServerProcess server_;
    int port_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Backends, Serve, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

// A session cookie's value: 43 characters of base64url.
bool isToken(const std::string& text)
{
    return text.size() == 43 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// An event attribute (" onload=", " onclick=" ...) anywhere in the page.
bool hasEventAttribute(const std::string& html)
{
    for (size_t at = html.find(" on"); at != std::string::npos; at = html.find(" on", at + 1)) {
        size_t end = at + 3;
        while (end < html.size() && std::islower(static_cast<unsigned char>(html[end])))
            ++end;
        if (end > at + 3 && end < html.size() && html[end] == '=')
            return true;
    }
    return false;
}

QJsonDocument jsonOf(const HttpResponse& r)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(r.body), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.body;
    return d;
}

TEST_P(Serve, LoginsSessionsAndWhoSeesWhat)
{
    // Without a session: pages lead to the login page, the API answers 401.
    HttpResponse r = get("/");
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("location"), "/login");
    r = get("/api/athletes");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(jsonOf(r)["error"].toString().isEmpty(), false);
    r = get("/login");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("name=\"password\""), std::string::npos);

    // Wrong passwords and unknown names start nothing and say the same.
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"coach", "wrong-password"}, {"nobody", kCoachPassword}, {"coach", ""}}) {
        r = logIn(port_, user, password);
        EXPECT_EQ(r.status, 200) << user;
        EXPECT_TRUE(r.header("set-cookie").empty()) << user;
    }

    // The coach: a random token in an HttpOnly, SameSite=Strict cookie (not Secure over HTTP).
    r = logIn(port_, "coach", kCoachPassword);
    ASSERT_EQ(r.status, 303);
    EXPECT_EQ(r.header("location"), "/");
    const std::string cookie = r.header("set-cookie");
    EXPECT_EQ(cookie.rfind("tensa42_session=", 0), 0u) << cookie;
    EXPECT_TRUE(isToken(cookie.substr(16, cookie.find(';') - 16))) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    const std::string coach = sessionCookie(r);
    EXPECT_NE(sessionCookie(logIn(port_, "coach", kCoachPassword)), coach) << "one token a login";

    r = get("/", coach);
    EXPECT_EQ(r.status, 200);
    r = get("/api/athletes", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(jsonOf(r).array().size(), 2);
    EXPECT_EQ(get("/athletes/" + std::to_string(squad_.anna), coach).status, 200);
    EXPECT_EQ(get("/board", coach).status, 200);

    // Ben's own login: his pages and rows only; others are not there for him.
    const std::string ben = sessionCookie(logIn(port_, "ben", kAthletePassword));
    ASSERT_FALSE(ben.empty());
    const std::string own = "/athletes/" + std::to_string(squad_.ben);
    const std::string other = "/athletes/" + std::to_string(squad_.anna);
    r = get("/", ben);
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("location"), own);
    EXPECT_EQ(get(own, ben).status, 200);
    EXPECT_EQ(get(own + "/trials.csv", ben).status, 200);
    for (const std::string& path :
         {other, other + "/trials.csv", other + "/trend.svg", other + "/report.pdf",
          "/api/athletes/" + std::to_string(squad_.anna) + "/trials",
          "/api/trend?athlete=" + std::to_string(squad_.anna) +
              "&metric=height_takeoff_velocity_cm"})
        EXPECT_EQ(get(path, ben).status, 404) << path;
    for (const char* path : {"/api/board", "/api/team", "/team.csv", "/board.csv"})
        EXPECT_EQ(get(path, ben).status, 403) << path;
    r = get("/api/athletes", ben);
    ASSERT_EQ(r.status, 200);
    const QJsonArray mine = jsonOf(r).array();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0]["id"].toInteger(), squad_.ben);

    // Logging out ends the session on the server, not only in the browser.
    r = http(port_, "POST", "/logout", {coach});
    EXPECT_EQ(r.status, 303);
    EXPECT_NE(r.header("set-cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(get("/api/athletes", coach).status, 401);

    // A login posted from another site is refused; a new password ends Ben's sessions.
    r = http(port_, "POST", "/login",
             {"Content-Type: application/x-www-form-urlencoded", "Origin: http://evil.example"},
             "user=coach&password=" + std::string(kCoachPassword));
    EXPECT_EQ(r.status, 403);
    const CliOutput passwd = runShell("printf 'new-secret-99\\n' | '" + cliPath() +
                                      "' db user passwd ben --password-stdin" + squad_.whereText());
    ASSERT_EQ(passwd.status, 0) << passwd.out;
    EXPECT_EQ(get("/api/athletes", ben).status, 401);
    EXPECT_FALSE(sessionCookie(logIn(port_, "ben", "new-secret-99")).empty());
}

TEST_P(Serve, PagesDownloadsAndApiShowTheSquadWithEveryTextEscaped)
{
    const std::string coach = coachCookie();
    const std::string escaped = "&lt;script&gt;alert(1)&lt;/script&gt;";

    HttpResponse r = get("/?metric=height_takeoff_velocity_cm", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(r.body.find(escaped), std::string::npos);
    EXPECT_EQ(r.body.find(kHostileName), std::string::npos);
    EXPECT_NE(r.body.find("U21 &quot;A&quot; &amp; &lt;B&gt; %2"), std::string::npos)
        << "team in an option";
    EXPECT_NE(r.body.find("<script src=\"/static/app.js\""), std::string::npos);
    EXPECT_NE(r.body.find("<link rel=\"icon\" href=\"/static/icon.svg\">"), std::string::npos);
    EXPECT_EQ(r.body.find("<script>"), std::string::npos) << "no inline script";
    EXPECT_FALSE(hasEventAttribute(r.body)) << "no event attributes";
    // Security headers on every answer.
    const std::string policy = r.header("content-security-policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(r.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.header("x-frame-options"), "DENY");
    EXPECT_EQ(r.header("cache-control"), "no-store");

    // The athlete: trials with main metrics and flags, the trend inline as SVG with its points.
    r = get("/athletes/" + std::to_string(squad_.anna) + "?metric=height_takeoff_velocity_cm",
            coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<h1>" + escaped + "</h1>"), std::string::npos);
    EXPECT_EQ(r.body.find(kHostileName), std::string::npos);
    EXPECT_NE(r.body.find("⚠"), std::string::npos) << "the flagged jump";
    const bool pictures = r.body.find("<svg") != std::string::npos;
    if (pictures) {
        EXPECT_EQ(r.body.find("<?xml"), std::string::npos);
        const HttpResponse svg = get("/athletes/" + std::to_string(squad_.anna) +
                                         "/trend.svg?test=cmj&metric=height_takeoff_velocity_cm",
                                     coach);
        EXPECT_EQ(svg.status, 200);
        EXPECT_EQ(svg.header("content-type"), "image/svg+xml");
        EXPECT_EQ(svg.body.find("<script"), std::string::npos);
        EXPECT_NE(svg.body.find(escaped), std::string::npos) << "the name in the title";
        const HttpResponse pdf =
            get("/athletes/" + std::to_string(squad_.anna) + "/report.pdf", coach);
        EXPECT_EQ(pdf.status, 200);
        EXPECT_EQ(pdf.body.rfind("%PDF-", 0), 0u);
        const HttpResponse team = get("/team.pdf", coach);
        EXPECT_EQ(team.body.rfind("%PDF-", 0), 0u);
        // Saved under whom they show and the day, the name as typed for browsers that take it.
        const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
        EXPECT_NE(
            pdf.header("content-disposition")
                .find("filename*=UTF-8''%3Cscript%3Ealert%281%29%3C_script%3E%20" + today + ".pdf"),
            std::string::npos)
            << pdf.header("content-disposition");
        EXPECT_NE(team.header("content-disposition").find("filename=\"Team " + today + ".pdf\""),
                  std::string::npos)
            << team.header("content-disposition");
    }

    // Downloads: the rows the pages show; a name that looks like a formula stays text.
    r = get("/team.csv?metric=height_takeoff_velocity_cm", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.header("content-disposition").find("attachment"), std::string::npos);
    // UTF-8 with the byte order mark spreadsheet programs expect.
    EXPECT_EQ(r.body.rfind("\xEF\xBB\xBF"
                           "athlete,latest,value,baseline,change,percent,status,unit\r\n",
                           0),
              0u);
    EXPECT_NE(r.body.find(kHostileName), std::string::npos) << "CSV is text, not HTML";
    // The same rows as the program's team view gives through the command line.
    const CliOutput team = runCli(
        "db team --metric height_takeoff_velocity_cm --format csv" + squad_.whereText(), false);
    ASSERT_EQ(team.status, 0) << team.out;
    EXPECT_EQ(r.body, "\xEF\xBB\xBF" + team.out);
    r = get("/athletes/" + std::to_string(squad_.ben) + "/trials.csv", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.rfind("\xEF\xBB\xBFid,athlete,", 0), 0u);
    EXPECT_EQ(std::count(r.body.begin(), r.body.end(), '\n'), 1 + 4) << r.body;

    // The API: the same data as JSON, names as strings.
    r = get("/api/athletes", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "application/json");
    bool found = false;
    for (const QJsonValue& a : jsonOf(r).array())
        found = found || a["name"].toString() == QLatin1String(kHostileName);
    EXPECT_TRUE(found);
    r = get("/api/athletes/" + std::to_string(squad_.anna) + "/trials", coach);
    ASSERT_EQ(r.status, 200);
    const QJsonArray trials = jsonOf(r).array();
    ASSERT_EQ(trials.size(), 3);
    EXPECT_TRUE(trials[0]["metrics"]["height_takeoff_velocity_cm"]["value"].isDouble());
    r = get("/api/trend?athlete=" + std::to_string(squad_.anna) +
                "&metric=height_takeoff_velocity_cm&test=cmj",
            coach);
    ASSERT_EQ(r.status, 200);
    const QJsonObject trend = jsonOf(r).object();
    EXPECT_EQ(trend["points"].toArray().size(), 3);
    EXPECT_EQ(trend["unit"].toString(), QStringLiteral("cm"));
    r = get("/api/board?day=2026-09-01", coach);
    ASSERT_EQ(r.status, 200);
    const QJsonObject board = jsonOf(r).object();
    EXPECT_EQ(board["trials"].toInt(), 1);
    ASSERT_EQ(board["athletes"].toArray().size(), 1);
    EXPECT_EQ(board["athletes"][0]["athlete"].toString(), QLatin1String(kHostileName));
    EXPECT_EQ(board["athletes"][0]["cells"][0]["count"].toInt(), 1);

    // SQL and script in the parameters are values, shown as text or refused.
    for (const std::string& path : {std::string("/?metric=x%27%20OR%20%271%27%3D%271"),
                                    std::string("/?team=%27%3B%20DROP%20TABLE%20athletes%3B%20--"),
                                    std::string("/?metric=%3Cscript%3Ealert(1)%3C%2Fscript%3E"),
                                    "/athletes/" + std::to_string(squad_.anna) +
                                        "?test=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E",
                                    std::string("/api/trend?athlete=1%20OR%201%3D1&metric=x"),
                                    std::string("/board?day=2026-09-01%27%20OR%201%3D1")}) {
        r = get(path, coach);
        EXPECT_TRUE(r.status == 200 || r.status == 400 || r.status == 404)
            << path << " " << r.status;
        EXPECT_EQ(r.body.find("<script>alert"), std::string::npos) << path;
    }
    r = get("/api/athletes", coach);
    EXPECT_EQ(jsonOf(r).array().size(), 2) << "the athletes are all still there";
}

// Anna's latest jump retyped as a squat jump: the team's jump height of countermovement jumps
// no longer holds it, the squat jumps' does, on the page, in the API and in every download.
TEST_P(Serve, TheTeamIsShownOneTestTypeAtATime)
{
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(squad_.location()));
        TrialFilter filter;
        filter.athleteId = squad_.anna;
        const std::vector<TrialRecord> trials = store.trials(filter);
        ASSERT_FALSE(trials.empty());
        const auto latest = std::max_element(
            trials.begin(), trials.end(),
            [](const TrialRecord& a, const TrialRecord& b) { return a.recordedAt < b.recordedAt; });
        ASSERT_TRUE(store.setTrialTestType(latest->id, TestType::Squat))
            << store.error().toStdString();
    }
    const std::string coach = coachCookie();
    const std::string metric = "&metric=height_takeoff_velocity_cm";
    struct Case
    {
        const char* test;
        int annaValues; // sessions of her own in that test: 2 CMJ days left, 1 squat jump
    };
    for (const Case& c : {Case{"cmj", 2}, Case{"sj", 1}}) {
        SCOPED_TRACE(c.test);
        const std::string query = std::string("?test=") + c.test + metric;
        HttpResponse r = get("/api/team" + query, coach);
        ASSERT_EQ(r.status, 200);
        const QJsonObject team = jsonOf(r).object();
        EXPECT_EQ(team["test_type"].toString(), QLatin1String(c.test));
        bool annaKnown = false;
        for (const QJsonValue& row : team["rows"].toArray())
            if (row["athlete_id"].toInteger() == squad_.anna) {
                annaKnown = true;
                // One session has no baseline before it; two have one.
                EXPECT_EQ(row["baseline"].isNull(), c.annaValues == 1) << r.body;
            }
        EXPECT_TRUE(annaKnown);

        r = get("/team.csv" + query, coach);
        ASSERT_EQ(r.status, 200);
        const CliOutput cli =
            runCli(std::string("db team --test ") + c.test +
                       " --metric height_takeoff_velocity_cm --format csv" + squad_.whereText(),
                   false);
        ASSERT_EQ(cli.status, 0) << cli.out;
        EXPECT_EQ(r.body, "\xEF\xBB\xBF" + cli.out);

        r = get("/" + query, coach);
        ASSERT_EQ(r.status, 200);
        EXPECT_NE(r.body.find(std::string("<option value=\"") + c.test + "\" selected>"),
                  std::string::npos)
            << "the page names the test shown";
        EXPECT_NE(r.body.find(std::string("/team.pdf?test=") + c.test), std::string::npos);
        if (r.body.find("<svg") != std::string::npos ||
            get("/team.svg" + query, coach).status == 200) {
            EXPECT_EQ(get("/team.svg" + query, coach).header("content-type"), "image/svg+xml");
            EXPECT_EQ(get("/team.pdf" + query, coach).body.rfind("%PDF-", 0), 0u);
        }
    }
    EXPECT_EQ(get("/api/team?test=no-such-test" + metric, coach).status, 404);
}

// The metric chooser of a countermovement jump: its flight-time height is not named as the
// drop jump's headline "Jump height", which would make two choices read the same.
TEST_P(Serve, EveryMetricChoiceOfATestReadsApart)
{
    const std::string coach = coachCookie();
    struct Case
    {
        std::string path;
        bool everyMetric; // the athlete's page offers every metric, the team page the headline ones
    };
    for (const Case& c : {Case{"/athletes/" + std::to_string(squad_.anna) + "?test=cmj", true},
                          Case{"/?test=cmj", false}}) {
        SCOPED_TRACE(c.path);
        const HttpResponse r = get(c.path, coach);
        ASSERT_EQ(r.status, 200);
        const size_t from = r.body.find("<select name=\"metric\"");
        ASSERT_NE(from, std::string::npos) << r.body;
        const std::string chooser = r.body.substr(from, r.body.find("</select>", from) - from);
        std::map<std::string, std::string> labelOf;
        std::set<std::string> labels;
        const std::regex option("<option value=\"([^\"]*)\"[^>]*>([^<]*)</option>");
        for (auto it = std::sregex_iterator(chooser.begin(), chooser.end(), option);
             it != std::sregex_iterator(); ++it) {
            labelOf[(*it)[1]] = (*it)[2];
            EXPECT_TRUE(labels.insert((*it)[2]).second) << "twice: " << (*it)[2] << "\n" << chooser;
        }
        EXPECT_EQ(labelOf["height_takeoff_velocity_cm"], "Jump height (cm)") << chooser;
        ASSERT_EQ(labelOf.count("height_flight_time_cm"), c.everyMetric ? 1u : 0u) << chooser;
        EXPECT_NE(labelOf["height_flight_time_cm"], "Jump height (cm)") << chooser;
    }
}

TEST_P(Serve, TheDatabaseGoesAwayAndComesBack)
{
    const std::string coach = coachCookie();
    const std::string page = "/athletes/" + std::to_string(squad_.anna);
    ASSERT_EQ(get(page, coach).status, 200);

    std::function<void()> comeBack;
    if (GetParam() == Backend::Sqlite) {
        const std::string db = squad_.home.file("tensa42.db");
        const std::string away = squad_.home.file("away.db");
        ASSERT_EQ(std::rename(db.c_str(), away.c_str()), 0);
        comeBack = [=] { ASSERT_EQ(std::rename(away.c_str(), db.c_str()), 0); };
    } else {
        // No new connections to the database, and the server's are ended.
        const std::string name = squad_.location().database.toStdString();
        const std::string psql = "psql -X -q -h '" + squad_.location().host.toStdString() +
                                 "' -U tensa42 -d postgres -c ";
        ASSERT_EQ(runShell(psql + "\"ALTER DATABASE " + name + " ALLOW_CONNECTIONS false\"").status,
                  0);
        ASSERT_EQ(runShell(psql +
                           "\"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = '" +
                           name + "'\"")
                      .status,
                  0);
        comeBack = [=] {
            ASSERT_EQ(
                runShell(psql + "\"ALTER DATABASE " + name + " ALLOW_CONNECTIONS true\"").status,
                0);
        };
    }
    // Pages say so, the API too, the session holds; the server keeps running.
    HttpResponse r;
    for (int i = 0; i < 600 && r.status != 503; ++i) {
        r = get(page, coach);
        if (r.status != 503)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("cannot be reached"), std::string::npos);
    // Where the database is and why it failed is for the server's console only.
    const std::string where = squad_.location().text.toStdString();
    EXPECT_EQ(r.body.find(where), std::string::npos) << r.body;
    EXPECT_EQ(get("/api/board", coach).body.find(where), std::string::npos);
    EXPECT_EQ(get("/api/board", coach).status, 503);
    EXPECT_EQ(get("/?metric=height_takeoff_velocity_cm", coach).status, 503);
    EXPECT_TRUE(server_.running());
    if (GetParam() == Backend::Sqlite) {
        EXPECT_FALSE(std::filesystem::exists(squad_.home.file("tensa42.db")))
            << "the server made a database where the old one was";
    }

    comeBack();
    for (int i = 0; i < 600 && r.status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r = get(page, coach);
    }
    EXPECT_EQ(r.status, 200) << "back with the database";
    EXPECT_EQ(get("/api/athletes", coach).status, 200);
}

// The database's server frozen (its processes for this database stopped by SIGSTOP): the
// static files and the login form are answered at once, a page says soon that the database
// does not answer, and everything comes back when it moves again.
TEST_P(Serve, AFrozenDatabaseNeverFreezesTheServer)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "an SQLite file does not freeze";
    const std::string coach = coachCookie();
    const std::string page = "/athletes/" + std::to_string(squad_.anna);
    ASSERT_EQ(get(page, coach).status, 200);

    const std::string name = squad_.location().database.toStdString();
    const CliOutput pids = runShell("psql -X -A -t -q -h '" + squad_.location().host.toStdString() +
                                    "' -U tensa42 -d postgres -c \"SELECT pid FROM "
                                    "pg_stat_activity WHERE datname = '" +
                                    name + "'\"");
    ASSERT_EQ(pids.status, 0) << pids.out;
    std::vector<pid_t> frozen;
    for (size_t at = 0; at < pids.out.size();) {
        const size_t end = pids.out.find('\n', at);
        const std::string line = pids.out.substr(at, end - at);
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            frozen.push_back(static_cast<pid_t>(std::stol(line)));
        at = end == std::string::npos ? pids.out.size() : end + 1;
    }
    ASSERT_FALSE(frozen.empty()) << "the server holds no connection to the database";
    struct Thaw
    {
        std::vector<pid_t>& pids;
        void operator()()
        {
            for (pid_t p : pids)
                ::kill(p, SIGCONT);
            pids.clear();
        }
        ~Thaw() { (*this)(); }
    } thaw{frozen};
    for (pid_t p : frozen)
        ASSERT_EQ(::kill(p, SIGSTOP), 0);

    // Everything asked at once, so the database's server (shared with the other tests) is
    // stopped for a moment only.
    using Clock = std::chrono::steady_clock;
    struct Ask
    {
        std::function<HttpResponse()> ask;
        double withinS;
        int status;
        HttpResponse answer;
        double tookS = 0;
    };
    std::vector<Ask> asks = {
        {[&] { return get(page, coach); }, 3.0, 503, {}},
        {[&] { return get("/api/board", coach); }, 3.0, 503, {}},
        {[&] { return logIn(port_, "coach", kCoachPassword); }, 3.0, 503, {}},
        {[&] { return get("/static/app.css"); }, 1.0, 200, {}},
        {[&] { return get("/login"); }, 1.0, 200, {}},
    };
    std::vector<std::thread> askers;
    for (Ask& a : asks)
        askers.emplace_back([&a] {
            const auto start = Clock::now();
            a.answer = a.ask();
            a.tookS = std::chrono::duration<double>(Clock::now() - start).count();
        });
    for (std::thread& t : askers)
        t.join();
    for (const Ask& a : asks) {
        EXPECT_EQ(a.answer.status, a.status) << a.answer.body;
        EXPECT_LT(a.tookS, a.withinS) << a.answer.body;
    }
    EXPECT_NE(asks[0].answer.body.find("does not answer"), std::string::npos);
    EXPECT_EQ(asks[0].answer.body.find(name), std::string::npos) << "the database is not named";
    EXPECT_NE(jsonOf(asks[1].answer)["error"].toString().indexOf(QLatin1String("does not answer")),
              -1);
    EXPECT_TRUE(asks[2].answer.header("set-cookie").empty()) << "no session meanwhile";
    HttpResponse r = asks[0].answer;

    thaw();
    for (int i = 0; i < 300 && r.status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r = get(page, coach);
    }
    EXPECT_EQ(r.status, 200) << "back with the database";
    EXPECT_EQ(get("/api/board", coach).status, 200);
    EXPECT_FALSE(sessionCookie(logIn(port_, "coach", kCoachPassword)).empty());
}

// A search and a team narrow the team page, the board and their API to the athletes asked for.
TEST_P(Serve, SearchAndTeamNarrowTheTeamAndTheBoard)
{
    const std::string coach = coachCookie();
    const auto names = [&](const std::string& path, const char* list, const char* key) {
        const HttpResponse r = get(path, coach);
        EXPECT_EQ(r.status, 200) << path;
        std::vector<std::string> out;
        for (const QJsonValue& v : jsonOf(r).object()[QLatin1String(list)].toArray())
            out.push_back(v[QLatin1String(key)].toString().toStdString());
        return out;
    };
    const std::string ben = "Ben Ott";
    const std::string metric = "metric=height_takeoff_velocity_cm";
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("/api/team?q=BEN&" + metric, "rows", "athlete"), Names{ben});
    EXPECT_EQ(names("/api/team?q=nobody&" + metric, "rows", "athlete"), Names{});
    EXPECT_EQ(names("/api/team?team=-&" + metric, "rows", "athlete"), Names{kHostileName});
    const std::string day = "/api/board?day=2026-09-01";
    EXPECT_EQ(names(day, "athletes", "athlete"), Names{kHostileName});
    EXPECT_EQ(names(day + "&q=script", "athletes", "athlete"), Names{kHostileName});
    EXPECT_EQ(names(day + "&q=ben", "athletes", "athlete"), Names{});
    EXPECT_EQ(names(day + "&team=-", "athletes", "athlete"), Names{kHostileName});
    EXPECT_EQ(names(day + "&team=U21%20%22A%22%20%26%20%3CB%3E%20%252", "athletes", "athlete"),
              Names{});
    const HttpResponse page = get("/?q=ben&" + metric, coach);
    EXPECT_NE(page.body.find(">Ben Ott</a>"), std::string::npos);
    EXPECT_EQ(page.body.find("&lt;script&gt;alert"), std::string::npos);
    EXPECT_NE(page.body.find("name=\"q\" value=\"ben\""), std::string::npos) << "the search stays";
}

// A note on a trial shows in the athlete's trials, their API and CSV, as text.
TEST_P(Serve, NotesShowInTheTrialListsAndTheirCsv)
{
    const std::string note = "=1+1 <b>sore knee</b>";
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(squad_.location()));
        TrialFilter filter;
        filter.athleteId = squad_.ben;
        const std::vector<TrialRecord> trials = store.trials(filter);
        const auto jump = std::find_if(trials.begin(), trials.end(), [](const TrialRecord& t) {
            return t.testType == TestType::Countermovement;
        });
        ASSERT_NE(jump, trials.end());
        ASSERT_TRUE(store.setTrialNotes(jump->id, QString::fromStdString(note)));
    }
    const std::string coach = coachCookie();
    const std::string ben = "/athletes/" + std::to_string(squad_.ben);
    HttpResponse r = get(ben + "?test=cmj", coach);
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("=1+1 &lt;b&gt;sore knee&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(r.body.find("<b>sore"), std::string::npos);
    r = get("/api" + ben + "/trials", coach);
    bool found = false;
    for (const QJsonValue& t : jsonOf(r).array())
        found = found || t["notes"].toString() == QString::fromStdString(note);
    EXPECT_TRUE(found) << r.body;
    r = get(ben + "/trials.csv", coach);
    EXPECT_NE(r.body.find(",exclude_reason,notes,"), std::string::npos);
    EXPECT_NE(r.body.find(",'=1+1 <b>sore knee</b>,"), std::string::npos) << "a formula stays text";
}

// A second Ben Ott: the coach's lists and pages tell the two apart; Ben's own login, which
// sees no other athlete, shows his name alone.
TEST_P(Serve, NamesakesAreToldApartForTheCoach)
{
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(squad_.location()));
        AthleteRecord a;
        a.name = QStringLiteral("Ben Ott");
        a.birthYear = 2001;
        ASSERT_TRUE(store.createAthlete(a)) << store.error().toStdString();
    }
    const std::string ours = "Ben Ott (U21 \"A\" & <B> %2)";
    const std::string coach = coachCookie();
    HttpResponse r = get("/api/team?metric=height_takeoff_velocity_cm", coach);
    std::vector<std::string> rows;
    for (const QJsonValue& v : jsonOf(r).object()[QLatin1String("rows")].toArray())
        rows.push_back(v[QLatin1String("athlete")].toString().toStdString());
    EXPECT_EQ(rows, (std::vector<std::string>{kHostileName, "Ben Ott (2001)", ours})) << r.body;
    std::set<std::string> labels;
    for (const QJsonValue& v : jsonOf(get("/api/athletes", coach)).array())
        labels.insert(v[QLatin1String("label")].toString().toStdString());
    EXPECT_TRUE(labels.contains(ours) && labels.contains("Ben Ott (2001)")) << r.body;
    const std::string page = "/athletes/" + std::to_string(squad_.ben);
    r = get(page, coach);
    EXPECT_NE(r.body.find("<h1>Ben Ott (U21 &quot;A&quot; &amp; &lt;B&gt; %2)</h1>"),
              std::string::npos)
        << r.body;

    const std::string ben = sessionCookie(logIn(port_, "ben", kAthletePassword));
    ASSERT_FALSE(ben.empty());
    EXPECT_NE(get(page, ben).body.find("<h1>Ben Ott</h1>"), std::string::npos);
    const QJsonArray own = jsonOf(get("/api/athletes", ben)).array();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0][QLatin1String("label")].toString(), QStringLiteral("Ben Ott"));
}

// Ben is merged into a new athlete: his login now shows the athlete his trials went to.
TEST_P(Serve, AnAthletesLoginFollowsAMerge)
{
    const std::string ben = sessionCookie(logIn(port_, "ben", kAthletePassword));
    ASSERT_FALSE(ben.empty());
    int64_t kept = 0;
    {
        AthleteStore store;
        ASSERT_TRUE(store.open(squad_.location()));
        AthleteRecord a;
        a.name = QStringLiteral("Benjamin Ott");
        kept = store.createAthlete(a).value_or(0);
        ASSERT_GT(kept, 0) << store.error().toStdString();
    }
    const CliOutput merged = runCli("db merge-athletes " + std::to_string(kept) + " " +
                                    std::to_string(squad_.ben) + squad_.whereText());
    ASSERT_EQ(merged.status, 0) << merged.out;
    const std::string own = "/athletes/" + std::to_string(kept);
    for (const std::string& cookie : {ben, sessionCookie(logIn(port_, "ben", kAthletePassword))}) {
        HttpResponse r = get("/", cookie);
        EXPECT_EQ(r.status, 303);
        EXPECT_EQ(r.header("location"), own);
        r = get(own, cookie);
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("Benjamin Ott"), std::string::npos);
        EXPECT_EQ(get("/athletes/" + std::to_string(squad_.ben), cookie).status, 404);
    }
}

// Only the names the server is reached by are answered: a page of another site whose name was
// pointed at this computer (DNS rebinding) gets nothing, a login from it neither.
TEST(ServeHosts, OnlyTheNamesTheServerIsReachedByAreAnswered)
{
    WebSquad squad(Backend::Sqlite);
    squad.fill();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    std::vector<std::string> args = squad.where();
    args.insert(args.end(), {"--host-name", "results.club.example,Lab.Local."});
    ServerProcess server;
    ASSERT_TRUE(server.start(args));
    const std::string port = std::to_string(server.port());
    struct Case
    {
        std::string host; // empty: no Host header
        int status;
    };
    for (const Case& c : std::vector<Case>{{"127.0.0.1:" + port, 200},
                                           {"localhost:" + port, 200},
                                           {"[::1]:" + port, 200},
                                           {"results.club.example:" + port, 200},
                                           {"LAB.local:" + port, 200},
                                           {"evil.example:" + port, 421},
                                           {"results.club.example.evil.example:" + port, 421},
                                           {"127.0.0.1:1", 421},
                                           {"127.0.0.1", 421},
                                           {"127.0.0.1:" + port + "@evil.example", 421},
                                           {"", 400}}) {
        std::string request = "GET /login HTTP/1.1\r\n";
        if (!c.host.empty())
            request += "Host: " + c.host + "\r\n";
        request += "Connection: close\r\n\r\n";
        EXPECT_EQ(parseResponse(rawExchange(server.port(), request)).status, c.status) << c.host;
    }
    const std::string form = "user=coach&password=" + std::string(kCoachPassword);
    const std::string post = "POST /login HTTP/1.1\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nConnection: close\r\n"
                             "Content-Length: " +
                             std::to_string(form.size()) + "\r\n";
    HttpResponse r = parseResponse(rawExchange(
        server.port(), post + "Host: evil.example:" + port +
                           "\r\nOrigin: http://evil.example:" + port + "\r\n\r\n" + form));
    EXPECT_EQ(r.status, 421);
    EXPECT_TRUE(r.header("set-cookie").empty());
    r = parseResponse(rawExchange(server.port(), post + "Host: 127.0.0.1:" + port +
                                                     "\r\nOrigin: http://evil.example:" + port +
                                                     "\r\n\r\n" + form));
    EXPECT_EQ(r.status, 403) << "a form of another site";
    r = parseResponse(rawExchange(
        server.port(), post + "Host: results.club.example:" + port +
                           "\r\nOrigin: http://results.club.example:" + port + "\r\n\r\n" + form));
    EXPECT_EQ(r.status, 303) << "a name given";
    EXPECT_EQ(server.stop(), 0);
}

// With a certificate everything goes over TLS: the cookie is Secure, browsers are told to stay
// on HTTPS, and nothing is answered in clear.
TEST(ServeTls, HttpsOnlyWithSecureCookies)
{
    WebSquad squad(Backend::Sqlite);
    squad.fill();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const std::string cert = squad.home.file("cert.pem");
    const std::string key = squad.home.file("key.pem");
    const CliOutput made = runShell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                                    "/CN=127.0.0.1 -keyout '" +
                                    key + "' -out '" + cert + "'");
    ASSERT_EQ(made.status, 0) << made.out;
    std::vector<std::string> args = squad.where();
    args.insert(args.end(), {"--tls-cert", cert, "--tls-key", key});
    ServerProcess server;
    ASSERT_TRUE(server.start(args));
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port());

    CliOutput r = runShell("curl -sk -i " + url + "/login", false);
    EXPECT_EQ(r.out.rfind("HTTP/1.1 200", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Strict-Transport-Security: max-age="), std::string::npos);
    r = runShell("curl -sk -i --data-urlencode user=coach --data-urlencode password=" +
                     std::string(kCoachPassword) + " " + url + "/login",
                 false);
    EXPECT_EQ(r.out.rfind("HTTP/1.1 303", 0), 0u) << r.out;
    const size_t set = r.out.find("Set-Cookie: tensa42_session=");
    ASSERT_NE(set, std::string::npos) << r.out;
    const std::string line = r.out.substr(set, r.out.find('\r', set) - set);
    EXPECT_NE(line.find("; Path=/; HttpOnly; SameSite=Strict; Secure"), std::string::npos) << line;
    EXPECT_EQ(http(server.port(), "GET", "/login").status, 0) << "answered in clear";
    EXPECT_EQ(server.stop(), 0) << "the server did not stop cleanly";
}
} // namespace
