#include "web/web_listener.h"

#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>
#include <unistd.h>

// One connection's watch: framing and deadlines. A child of its socket, so it goes with it;
// it holds the listener only weakly (sockets may outlive a listener being torn down).
class ConnectionGuard : public QObject
{
  public:
    ConnectionGuard(QTcpSocket* socket, WebListener* listener)
        : QObject(socket), socket_(socket), listener_(listener),
          framing_(listener->limits_.framing), limits_(listener->limits_)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ConnectionGuard::expired);
        // Connected before Qt HTTP Server connects its own: this runs first on every chunk.
        connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::inspect);
        timer_.start(limits_.requestSeconds * 1000);
    }
    ~ConnectionGuard() override
    {
        if (listener_)
            listener_->connectionClosed();
    }

  private:
    void inspect()
    {
        if (refused_)
            return;
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0)
            return;
        const QByteArray chunk = socket_->peek(available);
        if (!framing_.started() || waitingForNext_) {
            waitingForNext_ = false;
            timer_.start(limits_.requestSeconds * 1000); // the request's own deadline
        }
        const FramingVerdict v = framing_.feed(chunk);
        switch (v.kind) {
        case FramingVerdict::Kind::NeedMore:
            return;
        case FramingVerdict::Kind::Refuse:
            refuse(v.status, v.reason);
            return;
        case FramingVerdict::Kind::Complete:
            if (v.used < chunk.size()) {
                // A second request before the first is answered: Qt 6.4 would parse both as
                // one. Browsers do not send so.
                refuse(400, "one request at a time on a connection");
                return;
            }
            framing_.reset();
            waitingForNext_ = true;
            timer_.start(limits_.idleSeconds * 1000);
            return;
        }
    }

    // Answers the request here and closes; the server's parser never sees these bytes.
    void refuse(int status, const QByteArray& reason)
    {
        refused_ = true;
        QObject::disconnect(socket_, &QIODevice::readyRead, nullptr, nullptr);
        connect(socket_, &QIODevice::readyRead, this,
                [s = socket_] { s->skip(s->bytesAvailable()); });
        socket_->skip(socket_->bytesAvailable());
        const QByteArray body = reason + '\n';
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) +
                            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                            QByteArray::number(body.size()) +
                            "\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n";
        if (status == 405)
            answer += "Allow: GET, HEAD, POST\r\n";
        answer += "\r\n" + body;
        socket_->write(answer);
        socket_->disconnectFromHost();
        timer_.start(2000); // then drop it, whether the client read the answer or not
    }

    void expired()
    {
        // A client too slow, an idle connection, or one that Qt HTTP Server stopped
        // listening to: drop it and let it go.
        socket_->abort();
        socket_->deleteLater();
    }

    static QByteArray statusText(int status)
    {
        switch (status) {
        case 400:
            return "Bad Request";
        case 405:
            return "Method Not Allowed";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
        }
    }

    QTcpSocket* socket_;
    QPointer<WebListener> listener_;
    RequestFraming framing_;
    ConnectionLimits limits_;
    QTimer timer_;
    bool refused_ = false;
    bool waitingForNext_ = false;
};

WebListener::WebListener(const ConnectionLimits& limits, std::optional<QSslConfiguration> tls,
                         QObject* parent)
    : QTcpServer(parent), limits_(limits), tls_(std::move(tls))
{
    setListenBacklogSize(limits_.listenBacklog);
}

WebListener::~WebListener() = default;

void WebListener::incomingConnection(qintptr descriptor)
{
    std::unique_ptr<QTcpSocket> made =
        tls_ ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    if (!made->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    QTcpSocket* socket = made.release();
    socket->setParent(this);
    ++open_;
    new ConnectionGuard(socket, this);
    if (open_ >= limits_.maxConnections)
        pauseAccepting();
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        ssl->setSslConfiguration(*tls_);
        ssl->startServerEncryption();
    }
    addPendingConnection(socket);
}

void WebListener::connectionClosed()
{
    --open_;
    if (open_ < limits_.maxConnections)
        resumeAccepting();
}
