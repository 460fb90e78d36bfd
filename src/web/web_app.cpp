#include "web/web_app.h"

#include "web/html_pages.h"
#include "web/page_render.h"
#include "web/web_assets.h"
#include "web/web_json.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace {

const QByteArray kPolicy = "default-src 'none'; script-src 'self'; style-src 'self'; "
                           "img-src 'self'; connect-src 'self'; form-action 'self'; "
                           "frame-ancestors 'none'; base-uri 'none'";

WebAppOptions withClock(WebAppOptions options)
{
    if (!options.clock)
        options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return options;
}

void addSecurityHeaders(WebResponse& r, bool secure)
{
    r.header("Content-Security-Policy", kPolicy);
    r.header("X-Content-Type-Options", "nosniff");
    r.header("X-Frame-Options", "DENY");
    r.header("Referrer-Policy", "same-origin");
    r.header("Cross-Origin-Opener-Policy", "same-origin");
    r.header("Cross-Origin-Resource-Policy", "same-origin");
    if (!std::any_of(r.headers.begin(), r.headers.end(),
                     [](const auto& h) { return h.first == "Cache-Control"; }))
        r.header("Cache-Control", "no-store");
    if (secure)
        r.header("Strict-Transport-Security", "max-age=31536000");
}

WebResponse methodNotAllowed(const char* allow)
{
    WebResponse r(405, "text/plain; charset=utf-8",
                  QByteArray(allow) == "POST" ? "Log out with POST\n" : "GET only\n");
    r.header("Allow", allow);
    return r;
}

// The page asked for, path and query, as the login form carries it back.
QString askedFor(const WebRequest& request)
{
    const QString query = request.query.toString(QUrl::FullyEncoded);
    return QString::fromLatin1(request.path) +
           (query.isEmpty() ? QString() : QLatin1Char('?') + query);
}

} // namespace

QString Viewer::home() const
{
    if (user.role == WebRole::Athlete && user.athleteId)
        return QStringLiteral("/athletes/%1").arg(*user.athleteId);
    return QStringLiteral("/");
}

WebApp::WebApp(WebAppOptions options, QObject* parent)
    : QObject(parent), options_(withClock(std::move(options))), worker_(options_.home),
      sessions_(worker_, options_.idleMinutes, options_.clock)
{
    renders_.setMaxThreadCount(2);
}

WebApp::~WebApp()
{
    // Nothing may answer through this object once it goes.
    (void)worker_.stop(10'000);
    renders_.waitForDone();
}

bool WebApp::stop(int waitMs)
{
    return worker_.stop(waitMs);
}

void WebApp::listening(int port)
{
    options_.hosts.port = port;
}

void WebApp::tidy()
{
    sessions_.tidy();
}

bool WebApp::fromOwnPage(const WebRequest& request) const
{
    // A form posted from another site names that site (or "null" from a sandbox); browsers
    // send Origin with every POST. Tools that send none are not browsers and carry no one's
    // cookies.
    return request.origin.isEmpty() || sameOrigin(request.origin, request.host, request.secure);
}

std::optional<Viewer> WebApp::recentViewer(const WebRequest& request) const
{
    const QString hash = SessionService::sessionOf(request);
    if (hash.isEmpty())
        return std::nullopt;
    const auto user = sessions_.recent(hash);
    return user ? std::optional(Viewer{*user}) : std::nullopt;
}

WebResponse WebApp::message(const MessagePage& m, bool api,
                            const std::optional<Viewer>& viewer) const
{
    return renderPage(m, api ? Format::Json : Format::Html, viewer ? &*viewer : nullptr);
}

WebResponse WebApp::logInFirst(const WebRequest& request, bool api) const
{
    if (api) {
        WebResponse r(401, "application/json",
                      errorJson(QStringLiteral("log in first: POST /login")));
        r.header("WWW-Authenticate", "Cookie realm=\"tensa42\"");
        return r;
    }
    const QString asked = askedFor(request);
    return renderPage(
        RedirectTo{asked == QLatin1String("/")
                       ? QStringLiteral("/login")
                       : QStringLiteral("/login") + queryOf({{QStringLiteral("next"), asked}})},
        Format::Html, nullptr);
}

void WebApp::serve(const WebRequest& request, Reply reply)
{
    const bool secure = request.secure;
    Reply answer = [reply = std::move(reply), secure](WebResponse r) {
        addSecurityHeaders(r, secure);
        reply(std::move(r));
    };
    const QByteArray& path = request.path;
    const bool post = request.method == "POST";
    const bool api = path.startsWith("/api/");

    // A page of another site whose name was pointed at this computer gets nothing.
    if (!hostAccepted(request.host, options_.hosts))
        return answer(WebResponse(request.host.isEmpty() ? 400 : 421, "text/plain; charset=utf-8",
                                  request.host.isEmpty()
                                      ? "A request names the host it is for.\n"
                                      : "This server is not reached by that name; it answers to "
                                        "the names it was started with (serve --host-name).\n"));
    if (path.startsWith("/static/")) {
        if (post)
            return answer(methodNotAllowed("GET, HEAD"));
        const auto asset = webAsset(QString::fromLatin1(path.mid(8)));
        if (!asset)
            return answer(message(
                {404, QStringLiteral("Not found"), QStringLiteral("There is no such page.")}, false,
                std::nullopt));
        WebResponse r(200, asset->contentType, asset->bytes);
        r.header("Cache-Control", "no-cache");
        return answer(std::move(r));
    }
    if (path == "/login") {
        if (post) {
            if (!fromOwnPage(request))
                return answer(message({403, QStringLiteral("Refused"),
                                       QStringLiteral("A login from another site is refused.")},
                                      false, std::nullopt));
            if (!request.contentType.startsWith("application/x-www-form-urlencoded"))
                return answer(message(
                    {415, QStringLiteral("Refused"), QStringLiteral("Log in with the login form.")},
                    false, std::nullopt));
            return sessions_.logIn(request, std::move(answer));
        }
        if (const auto v = recentViewer(request))
            return answer(renderPage(RedirectTo{v->home()}, Format::Html, nullptr));
        const QString next =
            localPath(request.query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded))
                .value_or(QString());
        return answer(renderPage(SessionService::loginPage(QString(), QString(), next),
                                 Format::Html, nullptr));
    }
    if (path == "/logout") {
        if (!post)
            return answer(methodNotAllowed("POST"));
        if (!fromOwnPage(request))
            return answer(message({403, QStringLiteral("Refused"),
                                   QStringLiteral("A logout from another site is refused.")},
                                  false, std::nullopt));
        return answer(sessions_.logOut(request));
    }
    const auto match = matchRoute(path);
    if (!match)
        return answer(api ? message({404, QString(), QStringLiteral("no such API")}, true,
                                    recentViewer(request))
                          : message({404, QStringLiteral("Not found"),
                                     QStringLiteral("There is no such page.")},
                                    false, recentViewer(request)));
    if (post)
        return answer(methodNotAllowed("GET, HEAD"));
    servePage(request, *match, answer);
}

void WebApp::servePage(const WebRequest& request, const RouteMatch& match, const Reply& reply)
{
    const bool api = match.route->format == Format::Json;
    const QString hash = SessionService::sessionOf(request);
    if (hash.isEmpty())
        return reply(logInFirst(request, api));
    const SessionService::Known known = sessions_.known(hash);
    const int64_t at = now();
    const int idle = sessions_.idleMinutes();
    struct Outcome
    {
        SessionService::Check check;
        PageModel model;
    };
    worker_.ask(
        this, kPageBoundMs,
        [known, match, request, at, idle](WebStore& store) {
            Outcome o;
            o.check = SessionService::check(store, known, at, idle);
            store.report(o.check.problem);
            if (o.check.found == SessionService::Found::Yes)
                o.model = runRoute(match, request, Viewer{o.check.user}, store);
            return o;
        },
        [this, known, request, api, match, reply](Outcome o) {
            sessions_.checked(known, o.check);
            switch (o.check.found) {
            case SessionService::Found::No:
                return reply(logInFirst(request, api));
            case SessionService::Found::Unavailable:
                return reply(message({503, QStringLiteral("Logins unavailable"),
                                      QStringLiteral("The logins cannot be checked right now, "
                                                     "because the database cannot be reached. "
                                                     "Try again soon."),
                                      5},
                                     api, std::nullopt));
            case SessionService::Found::Yes:
                break;
            }
            // An error of a page that is a download is said as a page.
            const bool messageOnly = std::holds_alternative<MessagePage>(o.model) ||
                                     std::holds_alternative<RedirectTo>(o.model);
            render(std::move(o.model), messageOnly && !api ? Format::Html : match.route->format,
                   Viewer{o.check.user}, reply);
        },
        [this, request, api, reply] {
            reply(message(unreachable(true), api, recentViewer(request)));
        });
}

void WebApp::render(PageModel model, Format format, std::optional<Viewer> viewer, Reply reply)
{
    auto shared = std::make_shared<PageModel>(std::move(model));
    renders_.start([this, shared, format, viewer, reply] {
        auto r = std::make_shared<WebResponse>(
            renderPage(*shared, format, viewer ? &*viewer : nullptr, &options_.pictures));
        QMetaObject::invokeMethod(
            this, [r, reply] { reply(std::move(*r)); }, Qt::QueuedConnection);
    });
}
