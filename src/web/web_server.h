#pragma once

// The web view's HTTP server: Qt HTTP Server's QAbstractHttpServer carrying requests to the
// WebApp and its answers back, over a WebListener that guards every connection (sizes,
// deadlines, the number of connections) and speaks TLS when given a certificate. Answers may
// come after handleRequest has returned (the database's worker, a password check); they are
// written to the connection then, unless the client has gone.
//
// Main thread only (the one running the event loop).

#include "web/web_app.h"
#include "web/web_listener.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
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
    // Ends the database's worker before the server goes; false when it does not answer within
    // waitMs.
    [[nodiscard]] bool stop(int waitMs) { return app_.stop(waitMs); }

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    WebRequest requestOf(const QHttpServerRequest& request, QTcpSocket* socket) const;

    WebServerOptions options_;
    WebApp app_;
    QPointer<WebListener> listener_;
    QTimer tidy_;
};
