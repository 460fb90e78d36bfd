#include "web/web_server.h"

#include "web/password_hash.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr int kMaxWaitingLogins = 64; // for their check, from all addresses
constexpr int kNextCheckMs = 100;     // a look at the queue while a name's checks are spaced

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// An answer as bytes, for answers written after handleRequest has returned.
QByteArray responseBytes(const WebResponse& r, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonOf(r.status) +
                     "\r\nContent-Type: " + r.contentType +
                     "\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    return out + "\r\n" + r.body;
}

} // namespace

WebServer::WebServer(WebServerOptions options, QObject* parent)
    : QAbstractHttpServer(parent), options_(std::move(options)), app_(options_.app),
      queue_(kMaxWaitingLogins)
{
    tidy_.setInterval(5 * 60 * 1000);
    connect(&tidy_, &QTimer::timeout, this, [this] { app_.tidy(); });
    checks_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    nextCheck_.setSingleShot(true);
    connect(&nextCheck_, &QTimer::timeout, this, [this] { startChecks(); });
}

WebServer::~WebServer()
{
    // No check may run on after this object; their answers are dropped with it.
    checks_.waitForDone();
    for (WaitingLogin& w : waiting_)
        wipe(w.login.password);
}

void WebServer::checkLater(PendingLogin login, QTcpSocket* socket, bool close)
{
    LoginQueue::Ticket ticket;
    ticket.id = ++lastTicket_;
    ticket.name = login.key;
    ticket.address = login.address;
    ticket.priority = app_.throttle().priority(login.key, login.address);
    waiting_.insert(ticket.id, {std::move(login), socket, close});
    if (const auto away = queue_.push(std::move(ticket))) {
        WaitingLogin w = waiting_.take(*away);
        const WebResponse r = app_.busy(w.login);
        if (w.client) {
            w.client->write(responseBytes(r, w.close));
            if (w.close)
                w.client->disconnectFromHost();
        }
    }
    startChecks();
}

void WebServer::startChecks()
{
    while (running_ < checks_.maxThreadCount()) {
        const int64_t now = app_.now();
        const auto ticket = queue_.take(
            [&](const QString& name) { return app_.throttle().readyAt(name, now) <= now; });
        if (!ticket)
            break;
        WaitingLogin w = waiting_.take(ticket->id);
        if (!w.client || w.client->state() != QAbstractSocket::ConnectedState) {
            wipe(w.login.password); // gone meanwhile: nobody to tell
            continue;
        }
        app_.throttle().started(ticket->name, now);
        ++running_;
        auto shared = std::make_shared<WaitingLogin>(std::move(w));
        checks_.start([this, shared] {
            const bool fits = WebApp::checkPassword(shared->login);
            QMetaObject::invokeMethod(
                this,
                [this, shared, fits] {
                    --running_;
                    const WebResponse r = app_.finishLogin(shared->login, fits);
                    startChecks();
                    QTcpSocket* client = shared->client;
                    if (!client || client->state() != QAbstractSocket::ConnectedState)
                        return; // the client went away meanwhile
                    client->write(responseBytes(r, shared->close));
                    if (shared->close)
                        client->disconnectFromHost();
                },
                Qt::QueuedConnection);
        });
    }
    if (queue_.size() > 0 && running_ < checks_.maxThreadCount() && !nextCheck_.isActive())
        nextCheck_.start(kNextCheckMs);
}

bool WebServer::start(QString& error)
{
    auto* listener = new WebListener(options_.limits, options_.tls, this);
    if (!listener->listen(options_.address, options_.port)) {
        error = QStringLiteral("cannot listen on %1 port %2: %3")
                    .arg(options_.address.toString())
                    .arg(options_.port)
                    .arg(listener->errorString());
        listener->deleteLater();
        return false;
    }
    listener_ = listener;
    bind(listener);
    tidy_.start();
    app_.tidy();
    return true;
}

quint16 WebServer::port() const
{
    return listener_ ? listener_->serverPort() : 0;
}

WebRequest WebServer::requestOf(const QHttpServerRequest& request, QTcpSocket* socket) const
{
    WebRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        r.method = "GET";
        break;
    case QHttpServerRequest::Method::Head:
        r.method = "HEAD";
        break;
    case QHttpServerRequest::Method::Post:
        r.method = "POST";
        break;
    default:
        r.method = "OTHER";
        break;
    }
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyEncoded).toLatin1();
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    r.cookie = request.value("cookie");
    r.origin = request.value("origin");
    r.host = request.value("host");
    r.contentType = request.value("content-type");
    r.body = request.body();
    const QHostAddress peer = socket->peerAddress();
    r.address = peer.toString();
    const auto* ssl = qobject_cast<QSslSocket*>(socket);
    r.secure = ssl != nullptr && ssl->isEncrypted();
    if (options_.behindProxy && peer.isLoopback()) {
        const QByteArray forwarded = request.value("x-forwarded-for");
        if (!forwarded.isEmpty()) {
            // The proxy appends the address it saw last.
            const QByteArray last = forwarded.split(',').last().trimmed();
            const QHostAddress client(QString::fromLatin1(last));
            if (!client.isNull())
                r.address = client.toString();
        }
        if (request.value("x-forwarded-proto").trimmed().compare("https", Qt::CaseInsensitive) == 0)
            r.secure = true;
    }
    return r;
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const WebRequest in = requestOf(request, socket);
    const bool close =
        request.value("connection").trimmed().compare("close", Qt::CaseInsensitive) == 0;
    auto started = app_.begin(in);
    if (auto* login = std::get_if<PendingLogin>(&started)) {
        checkLater(std::move(*login), socket, close);
        return true;
    }
    const WebResponse& out = std::get<WebResponse>(started);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(out.status));
    responder.writeHeader("Content-Type", out.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(out.body.size()));
    for (const auto& [name, value] : out.headers)
        responder.writeHeader(name, value);
    if (close)
        responder.writeHeader("Connection", "close");
    // A HEAD answer has the headers of the GET answer and no body.
    responder.writeBody(in.method == "HEAD" ? QByteArray() : out.body);
    if (close)
        socket->disconnectFromHost();
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}
