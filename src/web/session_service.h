#pragma once

// The web view's logins and sessions: who a request's cookie belongs to, logging in (the
// throttle, a fair line for the password checks, the checks on workers of their own) and out,
// and sessions that end after idleMinutes without a request.
//
// A session is the hash of a random token in the logins' tables. Each request asks the tables
// (on the database's worker, as part of its job), so a new password or a removed login ends a
// session at once; sessions seen recently are also remembered here, so pages keep working while
// the database is away, and a logout holds even before the tables have heard of it. A session in
// use never ends by idleness: its last use is known here to the request, and written to the
// tables often enough that a restart keeps it too.
//
// Main thread of the server, apart from check(), which runs in a job on the database's worker.

#include "store/web_accounts.h"
#include "web/login_queue.h"
#include "web/login_throttle.h"
#include "web/page_model.h"
#include "web/web_request.h"
#include "web/web_worker.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SessionService : public QObject
{
  public:
    using Reply = std::function<void(WebResponse)>;
    using Clock = std::function<int64_t()>;    // ms since 1970
    static constexpr int kLoginBoundMs = 2000; // a login's reads in the database, at most

    SessionService(WebWorker& worker, int idleMinutes, Clock clock, QObject* parent = nullptr);
    ~SessionService() override;

    // The session hash of a request's cookie; empty without one.
    static QString sessionOf(const WebRequest& request);

    // What a request's job needs to know of a session, made here and taken to the worker.
    struct Known
    {
        QString hash;
        std::optional<WebUser> user; // seen recently here
        int64_t lastSeen = 0;        // ms, here
        bool revoked = false;        // logged out here
    };
    Known known(const QString& hash) const;

    // On the worker: the session's user from the tables, touched there when due; the user seen
    // here when the tables cannot be read.
    enum class Found
    {
        Yes,
        No,
        Unavailable // neither the tables nor this server know it
    };
    struct Check
    {
        Found found = Found::No;
        WebUser user;
        bool fromTables = false;
        QString problem; // when the tables failed: why (for the console)
    };
    static Check check(WebStore& store, const Known& known, int64_t nowMs, int idleMinutes);
    // Back on this thread: remember what the check found.
    void checked(const Known& known, const Check& check);
    // The user of a session seen recently, for a page when the database does not answer.
    std::optional<WebUser> recent(const QString& hash) const;

    // POST /login: answers through reply, now or later.
    void logIn(const WebRequest& request, Reply reply);
    // POST /logout
    WebResponse logOut(const WebRequest& request);

    int idleMinutes() const { return idleMinutes_; }
    // Removes sessions idle for longer than the limit; called now and then.
    void tidy();

    // The login page's answer (an absent next is the home page).
    static LoginPage loginPage(const QString& message, const QString& user, const QString& next,
                               int status = 200);

  private:
    struct Pending;
    void answerLogin(const std::shared_ptr<Pending>& login, const QString& message, int status,
                     int retryAfter = 0);
    void queueCheck(std::shared_ptr<Pending> login);
    void startChecks();
    void checkDone(const std::shared_ptr<Pending>& login, bool fits);
    void remember(const QString& hash, const WebUser& user, int64_t nowMs);
    int64_t now() const { return clock_(); }

    WebWorker& worker_;
    int idleMinutes_;
    Clock clock_;
    LoginThrottle throttle_;
    QString decoyHash_; // checked for unknown names, so they take as long as known ones

    struct Cached
    {
        WebUser user;
        int64_t lastSeen = 0; // ms
    };
    QHash<QString, Cached> sessions_; // seen recently
    QHash<QString, int64_t> revoked_; // logged out (ms), until the tables have removed them

    // Password checks: a few at a time (each holds 64 MiB for a moment), in a fair line.
    QThreadPool checks_;
    int running_ = 0;
    LoginQueue queue_;
    QHash<uint64_t, std::shared_ptr<Pending>> waiting_; // by ticket
    uint64_t lastTicket_ = 0;
    QTimer nextCheck_; // for a name whose checks are spaced
};
