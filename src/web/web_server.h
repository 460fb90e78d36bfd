#pragma once

// The web view's HTTP server: Qt HTTP Server's QAbstractHttpServer carrying requests to the
// WebApp and its answers back, over a WebListener that guards every connection (sizes,
// deadlines, the number of connections) and speaks TLS when given a certificate.
//
// Main thread only (the one running the event loop).

#include "web/login_queue.h"
#include "web/web_app.h"
#include "web/web_listener.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>

#include <optional>

struct WebServerOptions
{
    WebAppOptions app;
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8042; // 0: any free port
    std::optional<QSslConfiguration> tls;
    ConnectionLimits limits;
    // Behind a reverse proxy on this machine: for requests from the loopback, the client's
    // address comes from X-Forwarded-For and HTTPS from X-Forwarded-Proto.
    bool behindProxy = false;
};

class WebServer : public QAbstractHttpServer
{
  public:
    explicit WebServer(WebServerOptions options, QObject* parent = nullptr);
    ~WebServer() override;

    // Starts listening; false with the reason.
    [[nodiscard]] bool start(QString& error);
    quint16 port() const;
    WebApp& app() { return app_; }

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    WebRequest requestOf(const QHttpServerRequest& request, QTcpSocket* socket) const;
    // Queues a login for its password check on a worker; answers on this thread when done.
    void checkLater(PendingLogin login, QTcpSocket* socket, bool close);
    // Starts the checks the workers have room for, fairly between addresses.
    void startChecks();

    WebServerOptions options_;
    WebApp app_;
    QPointer<WebListener> listener_;
    QTimer tidy_;
    // Password checks: a few at a time (each holds 64 MiB for a moment); waited for when the
    // server goes.
    QThreadPool checks_;
    int running_ = 0;
    struct WaitingLogin
    {
        PendingLogin login;
        QPointer<QTcpSocket> client;
        bool close = false;
    };
    LoginQueue queue_;
    QHash<uint64_t, WaitingLogin> waiting_; // by ticket
    uint64_t lastTicket_ = 0;
    QTimer nextCheck_; // for a name whose checks are spaced
};
