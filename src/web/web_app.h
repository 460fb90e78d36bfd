#pragma once

// What the web server answers: pages, CSV and PDF downloads, pictures and the JSON API, behind
// logins. A request in, its answer out through a reply, now or later; the HTTP server around
// it only carries bytes.
//
// The thread that answers never waits: the static files, the login form and the refusals are
// answered at once; a page's reads run on the database's worker (WebWorker), bounded, so that
// within kPageBoundMs a page says the database does not answer; password checks run on workers
// of their own (SessionService); pages are written on a small pool.
//
// Access: without a session, pages lead to the login page (and back to the page asked for
// after it) and /api/ answers 401; who sees what is the route table's (web_routes.h). Only
// requests for the names the server is reached by are answered (HostNames), and a form is only
// taken from the server's own pages. Every answer carries the security headers (a content
// security policy without inline script, no framing, no sniffing, no caching of data).
//
// Main thread of the server only.

#include "store/program_home.h"
#include "web/page_model.h"
#include "web/session_service.h"
#include "web/web_origin.h"
#include "web/web_pictures.h"
#include "web/web_request.h"
#include "web/web_routes.h"
#include "web/web_worker.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>

struct WebAppOptions
{
    ProgramHome home;      // its database, and its smallest worthwhile change for the pages
    int idleMinutes = 120; // a session ends after this long without a request
    WebPictures pictures;
    HostNames hosts; // the port is set when the server listens
    // Milliseconds since 1970; tests give their own clock.
    std::function<int64_t()> clock;
};

class WebApp : public QObject
{
  public:
    using Reply = std::function<void(WebResponse)>;
    static constexpr int kPageBoundMs = 2000; // a page's reads, at most

    explicit WebApp(WebAppOptions options, QObject* parent = nullptr);
    ~WebApp() override;

    // Answers through reply, on this thread, exactly once.
    void serve(const WebRequest& request, Reply reply);

    // The port the Host header must name (0: any, behind a proxy).
    void listening(int port);
    // Removes sessions idle for longer than the limit; the server calls it now and then.
    void tidy();
    // Ends the database's worker; false when it does not end within waitMs (see WebWorker).
    [[nodiscard]] bool stop(int waitMs);

  private:
    void servePage(const WebRequest& request, const RouteMatch& match, const Reply& reply);
    void render(PageModel model, Format format, std::optional<Viewer> viewer, Reply reply);
    // Without a session: the login page, then back to this page; the API answers 401.
    WebResponse logInFirst(const WebRequest& request, bool api) const;
    WebResponse message(const MessagePage& m, bool api, const std::optional<Viewer>& viewer) const;
    std::optional<Viewer> recentViewer(const WebRequest& request) const;
    bool fromOwnPage(const WebRequest& request) const;
    int64_t now() const { return options_.clock(); }

    WebAppOptions options_;
    WebWorker worker_;
    SessionService sessions_;
    QThreadPool renders_; // pages and pictures are written here
};
