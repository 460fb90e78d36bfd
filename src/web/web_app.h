#pragma once

// What the web server answers: pages, CSV and PDF downloads, pictures and the JSON API, behind
// logins. A request in, a response out; the HTTP server around it only carries bytes, so the
// tests and benchmarks can also ask this directly.
//
// Access: without a session, pages lead to the login page and /api/ answers 401. Coaches and
// admins see everything; an athlete's login sees that athlete's own pages and API rows only
// (others answer 404, as if they were not there). Sessions end by logging out or after
// idleMinutes without a request. Every response carries the security headers (a content
// security policy without inline script, no framing, no sniffing, no caching of data).
//
// Main thread of the server only.

#include "store/program_home.h"
#include "store/web_accounts.h"
#include "web/board_view.h"
#include "web/login_throttle.h"
#include "web/web_data.h"
#include "web/web_pictures.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

struct WebRequest
{
    QByteArray method; // "GET", "HEAD" or "POST"
    QByteArray path;   // as sent: percent-encoded, without the query
    QUrlQuery query;
    QByteArray cookie;
    QByteArray origin;
    QByteArray host;
    QByteArray contentType;
    QByteArray body;
    QString address;     // the client's
    bool secure = false; // came over HTTPS
};

struct WebResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

inline constexpr const char* kSessionCookie = "tensa42_session";

// A login whose password is being checked. The check (a tenth of a second or more of Argon2id)
// runs off the server's thread, so the other requests go on meanwhile.
struct PendingLogin
{
    QString user;    // as typed
    QString key;     // the name as the throttle counts it
    QString address; // as the throttle counts it
    bool secure = false;
    std::optional<WebUser> account; // none: no such user
    QString hash;                   // the password is checked against this
    QByteArray password;            // wiped when the login finishes
};

struct WebAppOptions
{
    ProgramHome home;      // its database, and its smallest worthwhile change for the pages
    int idleMinutes = 120; // a session ends after this long without a request
    WebPictures pictures;
    // Milliseconds since 1970; tests give their own clock.
    std::function<int64_t()> clock;
};

class WebApp
{
  public:
    explicit WebApp(WebAppOptions options);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // The answer to a request, all on this thread (tests, benchmarks).
    WebResponse handle(const WebRequest& request);

    // The same in steps, for the server: begin() answers at once, or gives a login whose
    // password checkPassword() checks on any thread, and finishLogin() answers on this one.
    std::variant<WebResponse, PendingLogin> begin(const WebRequest& request);
    [[nodiscard]] static bool checkPassword(const PendingLogin& login);
    WebResponse finishLogin(PendingLogin& login, bool fits);
    // The answer to a login turned away because too many from its address wait already.
    WebResponse busy(PendingLogin& login);
    // Who may wait for a password check, and in which order.
    LoginThrottle& throttle() { return throttle_; }
    int64_t now() const;

    // Removes sessions idle for longer than the limit; the server calls it now and then.
    void tidy();

  private:
    struct Visitor
    {
        WebUser user;
        QString tokenHash;
    };
    enum class Lookup
    {
        Found,
        None,
        Unavailable // the accounts cannot be read and the session is not known here
    };

    WebResponse route(const WebRequest& request);
    Lookup visitor(const WebRequest& request, Visitor& found);
    bool accountsReady(QString& message);
    void accountsFailed();

    WebResponse loginPage(const WebRequest& request, const QString& message, int status = 200);
    WebResponse loginRefusal(const QString& user, const QString& message, int status);
    std::variant<WebResponse, PendingLogin> beginLogin(const WebRequest& request);
    static void addSecurityHeaders(WebResponse& response, bool secure);
    WebResponse logout(const WebRequest& request);
    WebResponse teamPage(const WebRequest& request, const Visitor& v, const QByteArray& kind);
    WebResponse athletePage(const WebRequest& request, const Visitor& v, int64_t athleteId,
                            const QByteArray& kind);
    WebResponse boardPage(const WebRequest& request, const Visitor& v, const QByteArray& kind);
    WebResponse api(const WebRequest& request, const Visitor& v);

    // Pages that say what went wrong, in HTML or JSON.
    WebResponse problem(int status, const QString& heading, const QString& text, const Visitor* v,
                        bool json);
    WebResponse unavailable(const QString& message, const Visitor* v, bool json);

    bool sameOrigin(const WebRequest& request) const;

    WebAppOptions options_;
    WebData data_;
    WebAccounts accounts_;
    int64_t accountsRetryAt_ = 0; // ms
    QString accountsFailure_;
    QString accountsFile_; // the SQLite file's identity when the accounts were opened
    LoginThrottle throttle_;
    QString decoyHash_; // checked for unknown names, so they take as long as known ones
    struct CachedSession
    {
        WebUser user;
        int64_t lastSeen = 0; // ms
    };
    // Sessions seen recently, so pages keep working while the database is away.
    QHash<QString, CachedSession> sessions_;
    // The board of one day, read again when half a second old: every television polls it.
    struct BoardCache
    {
        QString day;
        int64_t at = 0; // ms
        std::vector<BoardTrial> trials;
        BoardView view;
    };
    std::optional<BoardCache> board_;
    QByteArray boardJson_; // of board_, made when first asked for
};
