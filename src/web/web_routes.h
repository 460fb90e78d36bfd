#pragma once

// The pages, downloads and API behind the login: one table of routes, each a path pattern,
// who may ask, the format it answers in and the handler that makes its model from the
// database. Who may see an athlete is decided here once for every route: an athlete's login
// sees its own athlete's pages, and other athletes are not there for it (404); the team and the
// board are for coaches and admins (an athlete's browser is sent to its own page, its scripts
// are refused).
//
// matchRoute: any thread. runRoute and the handlers: the database's worker (they read).

#include "web/page_model.h"
#include "web/web_request.h"
#include "web/web_worker.h"

#include <optional>

// What a handler is given.
struct Ask
{
    const WebRequest& request;
    const Viewer& viewer;
    Format format = Format::Html;
    int64_t id = 0; // the path's athlete id, if it has one
    WebStore& store;
};

using Handler = PageModel (*)(const Ask& ask);

enum class Access
{
    Coach, // coaches and admins
    Login  // every login; the athlete of the path (or of athleteParameter) checked for athletes
};

struct Route
{
    const char* pattern; // a path; "{id}" stands for an athlete's id
    Access access;
    Format format;
    Handler handler;
    const char* athleteParameter = nullptr; // a query value that names the athlete instead
};

struct RouteMatch
{
    const Route* route = nullptr;
    int64_t id = 0;
};

// The route of a path, or none.
std::optional<RouteMatch> matchRoute(const QByteArray& path);

// The access rule, then the handler.
PageModel runRoute(const RouteMatch& match, const WebRequest& request, const Viewer& viewer,
                   WebStore& store);

// The message of a database that cannot be reached or does not answer, for a page or the API:
// what the database is and why goes to the server's console only.
MessagePage unreachable(bool noAnswer = false);
