#include "web/web_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 415:
        return "Unsupported Media Type";
    case 421:
        return "Misdirected Request";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// An answer as bytes. A HEAD answer has the headers of the GET answer and no body.
QByteArray responseBytes(const WebResponse& r, bool close, bool head)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonOf(r.status) +
                     "\r\nContent-Type: " + r.contentType +
                     "\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    return out + "\r\n" + (head ? QByteArray() : r.body);
}

} // namespace

WebServer::WebServer(WebServerOptions options, QObject* parent)
    : QAbstractHttpServer(parent), options_(std::move(options)), app_(options_.app)
{
    tidy_.setInterval(5 * 60 * 1000);
    connect(&tidy_, &QTimer::timeout, this, [this] { app_.tidy(); });
}

WebServer::~WebServer() = default;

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
    app_.listening(options_.behindProxy ? 0 : listener->serverPort());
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
    const bool head = in.method == "HEAD";
    QPointer<QTcpSocket> client = socket;
    app_.serve(in, [client, close, head](WebResponse r) {
        if (!client || client->state() != QAbstractSocket::ConnectedState)
            return; // the client went away meanwhile
        client->write(responseBytes(r, close, head));
        if (close)
            client->disconnectFromHost();
    });
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}
