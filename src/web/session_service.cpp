#include "web/session_service.h"

#include "web/page_render.h"
#include "web/password_hash.h"
#include "web/web_origin.h"

#include <QThread>

#include <algorithm>

namespace {

constexpr int kMaxWaitingLogins = 64; // for their check, from all addresses
constexpr int kNextCheckMs = 100;     // a look at the line while a name's checks are spaced
constexpr int kSessionCache = 10000;  // sessions remembered for a database outage
constexpr int64_t kTouchEveryMs = 60'000;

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

// A session's last use is written this often at most: a minute, or a quarter of the idle
// time, so that the tables never lag behind so far that a session in use looks idle.
int64_t touchEveryMs(int idleMinutes)
{
    return std::min<int64_t>(kTouchEveryMs, idleMinutes * 60'000LL / 4);
}

QByteArray cookie(const QString& token, bool secure)
{
    return QByteArray(kSessionCookie) + '=' + token.toLatin1() +
           "; Path=/; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "");
}

} // namespace

// A login on its way: what was typed, and what the tables said of the name.
struct SessionService::Pending
{
    QString user; // as typed
    QString key;  // the name as the throttle counts it
    QString address;
    QString next;
    bool secure = false;
    QByteArray password;
    std::optional<WebUser> account; // none: no such user
    QString hash;                   // the password is checked against this
    Reply reply;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { wipe(password); }
};

SessionService::SessionService(WebWorker& worker, int idleMinutes, Clock clock, QObject* parent)
    : QObject(parent), worker_(worker), idleMinutes_(idleMinutes), clock_(std::move(clock)),
      queue_(kMaxWaitingLogins)
{
    QByteArray decoy = randomSessionToken().toLatin1();
    decoyHash_ = hashPassword(decoy).value_or(QString());
    wipe(decoy);
    checks_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    nextCheck_.setSingleShot(true);
    connect(&nextCheck_, &QTimer::timeout, this, [this] { startChecks(); });
}

SessionService::~SessionService()
{
    // No check may run on after this object; their answers are dropped with it.
    checks_.waitForDone();
}

QString SessionService::sessionOf(const WebRequest& request)
{
    const QString token = tokenOf(request.cookie);
    return token.isEmpty() ? QString() : sessionTokenHash(token);
}

SessionService::Known SessionService::known(const QString& hash) const
{
    Known k;
    k.hash = hash;
    k.revoked = revoked_.contains(hash);
    const auto it = sessions_.constFind(hash);
    if (it != sessions_.constEnd()) {
        k.user = it->user;
        k.lastSeen = it->lastSeen;
    }
    return k;
}

SessionService::Check SessionService::check(WebStore& store, const Known& known, int64_t nowMs,
                                            int idleMinutes)
{
    Check c;
    if (known.revoked)
        return c;
    const int64_t idleMs = idleMinutes * 60'000LL;
    const bool recent = known.user && nowMs - known.lastSeen <= idleMs;
    QString message;
    if (WebAccounts* accounts = store.accounts(message)) {
        const auto s = accounts->session(known.hash);
        if (accounts->error().isEmpty()) {
            if (!s)
                return c;
            // The last use is the later of the tables' and this server's.
            const int64_t lastSeen = std::max(s->lastSeenAt * 1000, recent ? known.lastSeen : 0);
            if (nowMs - lastSeen > idleMs) {
                (void)accounts->removeSession(known.hash);
                return c;
            }
            if (nowMs - s->lastSeenAt * 1000 >= touchEveryMs(idleMinutes) &&
                !accounts->touchSession(known.hash, nowMs / 1000))
                store.accountsFailed();
            c.found = Found::Yes;
            c.user = s->user;
            c.fromTables = true;
            return c;
        }
        message = accounts->error();
        store.accountsFailed();
    }
    c.problem = message;
    // The tables cannot be read: a session seen recently still holds.
    if (recent) {
        c.found = Found::Yes;
        c.user = *known.user;
        return c;
    }
    c.found = Found::Unavailable;
    return c;
}

void SessionService::remember(const QString& hash, const WebUser& user, int64_t nowMs)
{
    if (sessions_.size() >= kSessionCache && !sessions_.contains(hash)) {
        const int64_t idleMs = idleMinutes_ * 60'000LL;
        for (auto it = sessions_.begin(); it != sessions_.end();)
            it = nowMs - it->lastSeen > idleMs ? sessions_.erase(it) : std::next(it);
        if (sessions_.size() >= kSessionCache)
            sessions_.clear();
    }
    sessions_.insert(hash, {user, nowMs});
}

void SessionService::checked(const Known& known, const Check& check)
{
    if (check.found == Found::Yes)
        remember(known.hash, check.user, now());
    else if (check.found == Found::No)
        sessions_.remove(known.hash);
}

std::optional<WebUser> SessionService::recent(const QString& hash) const
{
    const auto it = sessions_.constFind(hash);
    if (it == sessions_.constEnd() || revoked_.contains(hash) ||
        now() - it->lastSeen > idleMinutes_ * 60'000LL)
        return std::nullopt;
    return it->user;
}

void SessionService::tidy()
{
    // The tables lag behind this server's knowledge by up to one touch.
    const int64_t cutoff = (now() - idleMinutes_ * 60'000LL - touchEveryMs(idleMinutes_)) / 1000;
    worker_.post([cutoff](WebStore& store) {
        QString message;
        if (WebAccounts* a = store.accounts(message); a && a->removeSessionsIdleSince(cutoff) < 0)
            store.accountsFailed();
    });
    const int64_t idleMs = idleMinutes_ * 60'000LL;
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = now() - it->lastSeen > idleMs ? sessions_.erase(it) : std::next(it);
    // A revoked session left in the tables is past its idle time there by now.
    for (auto it = revoked_.begin(); it != revoked_.end();)
        it = (now() - *it) / 1000 > (idleMs + touchEveryMs(idleMinutes_)) / 1000 + 60
                 ? revoked_.erase(it)
                 : std::next(it);
}

LoginPage SessionService::loginPage(const QString& message, const QString& user,
                                    const QString& next, int status)
{
    LoginPage p;
    p.status = status;
    p.message = message;
    p.user = user.left(64);
    p.next = next;
    return p;
}

void SessionService::answerLogin(const std::shared_ptr<Pending>& login, const QString& message,
                                 int status, int retryAfter)
{
    wipe(login->password);
    LoginPage page = loginPage(message, login->user, login->next, status);
    page.retryAfter = retryAfter;
    login->reply(renderPage(page, Format::Html, nullptr));
}

void SessionService::logIn(const WebRequest& request, Reply reply)
{
    auto login = std::make_shared<Pending>();
    login->reply = std::move(reply);
    {
        QHash<QByteArray, QByteArray> fields = formFields(request.body);
        login->user = QString::fromUtf8(fields.value("user")).trimmed();
        login->next = localPath(QString::fromUtf8(fields.value("next"))).value_or(QString());
        login->password = fields.take("password");
        for (QByteArray& value : fields)
            wipe(value);
    }
    login->key = login->user.left(64).toCaseFolded();
    login->address = LoginThrottle::addressKey(request.address);
    login->secure = request.secure;
    if (login->user.isEmpty() || login->password.isEmpty())
        return answerLogin(login, QStringLiteral("Give your user name and password."), 200);
    if (const auto wait = throttle_.refusal(login->key, login->address, now()))
        return answerLogin(login,
                           QStringLiteral("Too many tries. Try again in %1 seconds.").arg(*wait),
                           429, *wait);
    const QString name = login->user;
    worker_.ask(
        this, kLoginBoundMs,
        [name](WebStore& store) -> std::optional<std::optional<WebUser>> {
            QString message;
            WebAccounts* accounts = store.accounts(message);
            if (accounts == nullptr)
                return std::nullopt;
            auto user = isValidWebUserName(name) ? accounts->user(name) : std::nullopt;
            if (!accounts->error().isEmpty()) {
                store.accountsFailed();
                return std::nullopt;
            }
            return user;
        },
        [this, login](std::optional<std::optional<WebUser>> account) {
            if (!account)
                return answerLogin(login,
                                   QStringLiteral("The logins cannot be checked right now, "
                                                  "because the database cannot be reached. Try "
                                                  "again soon."),
                                   503, 5);
            login->account = std::move(*account);
            // An unknown name is checked against a decoy, so it takes as long as a known one.
            login->hash = login->account ? login->account->passwordHash : decoyHash_;
            queueCheck(login);
        },
        [this, login] {
            answerLogin(login,
                        QStringLiteral("The logins cannot be checked right now, because the "
                                       "database does not answer. Try again soon."),
                        503, 5);
        });
}

void SessionService::queueCheck(std::shared_ptr<Pending> login)
{
    LoginQueue::Ticket ticket;
    ticket.id = ++lastTicket_;
    ticket.name = login->key;
    ticket.address = login->address;
    ticket.priority = throttle_.priority(login->key, login->address);
    waiting_.insert(ticket.id, std::move(login));
    if (const auto away = queue_.push(std::move(ticket)))
        answerLogin(waiting_.take(*away),
                    QStringLiteral("Too many logins at once from here. Try again."), 503, 1);
    startChecks();
}

void SessionService::startChecks()
{
    while (running_ < checks_.maxThreadCount()) {
        const int64_t t = now();
        const auto ticket =
            queue_.take([&](const QString& name) { return throttle_.readyAt(name, t) <= t; });
        if (!ticket)
            break;
        std::shared_ptr<Pending> login = waiting_.take(ticket->id);
        throttle_.started(ticket->name, t);
        ++running_;
        checks_.start([this, login] {
            const bool fits = login->password.size() <= kMaxPasswordBytes &&
                              verifyPassword(login->hash, login->password);
            QMetaObject::invokeMethod(
                this, [this, login, fits] { checkDone(login, fits); }, Qt::QueuedConnection);
        });
    }
    if (queue_.size() > 0 && running_ < checks_.maxThreadCount() && !nextCheck_.isActive())
        nextCheck_.start(kNextCheckMs);
}

void SessionService::checkDone(const std::shared_ptr<Pending>& login, bool fits)
{
    --running_;
    startChecks();
    wipe(login->password);
    if (!login->account || !fits) {
        throttle_.failed(login->key, login->address, now());
        return answerLogin(login, QStringLiteral("Wrong user name or password."), 200);
    }
    throttle_.succeeded(login->key, login->address, now());
    const QString token = randomSessionToken();
    const QString hash = sessionTokenHash(token);
    const int64_t userId = login->account->id;
    const int64_t at = now() / 1000;
    worker_.ask(
        this, kLoginBoundMs,
        [hash, userId, at](WebStore& store) {
            QString message;
            WebAccounts* accounts = store.accounts(message);
            if (accounts != nullptr && accounts->createSession(hash, userId, at))
                return true;
            if (accounts != nullptr)
                store.accountsFailed();
            return false;
        },
        [this, login, token, hash](bool made) {
            if (!made)
                return answerLogin(login,
                                   QStringLiteral("The session cannot be started right now. "
                                                  "Try again soon."),
                                   503, 5);
            remember(hash, *login->account, now());
            Viewer v{*login->account};
            WebResponse r = renderPage(RedirectTo{login->next.isEmpty() ? v.home() : login->next},
                                       Format::Html, nullptr);
            r.header("Set-Cookie", cookie(token, login->secure));
            login->reply(std::move(r));
        },
        [this, login, hash] {
            // It may still be made when the database moves again: it is no session of anyone's.
            revoked_.insert(hash, now());
            answerLogin(login,
                        QStringLiteral("The session cannot be started right now, because the "
                                       "database does not answer. Try again soon."),
                        503, 5);
        });
}

WebResponse SessionService::logOut(const WebRequest& request)
{
    const QString hash = sessionOf(request);
    if (!hash.isEmpty()) {
        sessions_.remove(hash);
        if (revoked_.size() < kSessionCache)
            revoked_.insert(hash, now());
        // The worker is stopped before this object goes, so the answer finds it.
        worker_.post([hash, this](WebStore& store) {
            QString message;
            WebAccounts* accounts = store.accounts(message);
            const bool gone = accounts != nullptr && accounts->removeSession(hash);
            if (accounts != nullptr && !gone)
                store.accountsFailed();
            if (gone)
                QMetaObject::invokeMethod(
                    this, [this, hash] { revoked_.remove(hash); }, Qt::QueuedConnection);
        });
    }
    WebResponse r = renderPage(RedirectTo{QStringLiteral("/login")}, Format::Html, nullptr);
    r.header("Set-Cookie", QByteArray(kSessionCookie) +
                               "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                               (request.secure ? "; Secure" : ""));
    return r;
}
