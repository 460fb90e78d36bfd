#pragma once

// What a page shows, apart from how it is written: the handlers fill these from the database,
// and a renderer per format (HTML, CSV, JSON, SVG, PDF) writes them out.
//
// Plain values; made on the database's worker, written on any thread.

#include "core/reports/athlete_history.h"
#include "store/athlete_store.h"
#include "store/store_service.h"
#include "store/web_accounts.h"
#include "web/board_view.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// Who is looking.
struct Viewer
{
    WebUser user;

    bool coach() const { return user.role != WebRole::Athlete; }
    // An athlete's login sees that athlete only.
    bool sees(int64_t athleteId) const { return coach() || user.athleteId == athleteId; }
    // Where the login leads: the team, or the athlete's own page.
    QString home() const;
};

// A page that only says something (not found, the database is gone), or an API's error.
struct MessagePage
{
    int status = 200;
    QString heading;
    QString text;
    int retrySeconds = 0; // the page asks again by itself after this long (and says so)
};

struct RedirectTo
{
    QString location;
};

struct LoginPage
{
    int status = 200;
    QString message;
    QString user; // as typed before
    QString next; // the page first asked for
    int retryAfter = 0;
};

// A team's choice as a query gives it: none is everybody, "" those without a team.
using TeamChoice = std::optional<QString>;

struct TeamPage
{
    QStringList teams;
    TeamChoice team;
    std::vector<TestType> testTypes; // to choose from
    std::optional<TestType> testType;
    QStringList metrics; // of the test type, to choose from
    QString metric;
    QString search;                             // names holding it, as the search key folds them
    std::optional<StoreService::TeamView> view; // none: no values yet
    QString day;                                // today, for the downloads' names
};

struct AthletePage
{
    int64_t athleteId = 0;
    AthleteHistory history;
    std::vector<TestType> testTypes; // to choose from
    std::optional<TestType> testType;
    bool testAsked = false; // the request named the test type
    std::vector<std::string> metrics;
    std::string metric;
    SwcSettings swc;
    QString day;
};

// /api/trend: one metric of an athlete's trials.
struct AthleteTrend
{
    AthletePage page;
};

struct AthleteList
{
    std::vector<AthleteRecord> athletes;
    std::map<int64_t, QString> labels; // by id: namesakes told apart
};

struct BoardPage
{
    std::shared_ptr<const BoardView> view;
    std::shared_ptr<const std::vector<BoardTrial>> trials; // of view
    std::shared_ptr<const QByteArray> json;                // of view, when made already
    bool live = false;                                     // today, followed as the days go by
    bool television = false;                               // the board alone on the screen
    QStringList teams;
    TeamChoice team;
    QString search;
};

using PageModel = std::variant<MessagePage, RedirectTo, LoginPage, TeamPage, AthletePage,
                               AthleteTrend, AthleteList, BoardPage>;

// How a route's model is written.
enum class Format
{
    Html,
    Csv,
    Json,
    Svg,
    Pdf
};
