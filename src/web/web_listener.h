#pragma once

// The listening socket of the web server with a guard on every connection, in front of Qt HTTP
// Server. Qt 6.4's server reads whatever arrives with no limit on a request's size or on how
// long a client may take, answers no malformed request (it stops listening to the connection
// and keeps it open), and takes any number of connections. The guard sees each chunk first:
// it checks the request's framing against FramingLimits and answers or drops what does not
// fit before the server's parser reads it, gives every request and every idle connection a
// deadline, and bounds the open connections (accepting pauses at the bound; the system's
// queue holds the rest).
//
// Main thread only: the listener, its sockets and their guards live on the thread that runs
// the event loop.

#include "web/request_framing.h"

#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>

struct ConnectionLimits
{
    FramingLimits framing;
    int maxConnections = 256;
    int requestSeconds = 10; // from a request's first byte (or the connection) to its end
    int idleSeconds = 30;    // a kept-alive connection without a request, or an answer unread
    int listenBacklog = 1024;
};

class WebListener : public QTcpServer
{
    Q_OBJECT
  public:
    // TLS when tls is given: every connection is encrypted, nothing is served in clear.
    WebListener(const ConnectionLimits& limits, std::optional<QSslConfiguration> tls,
                QObject* parent = nullptr);
    ~WebListener() override;

    int openConnections() const { return open_; }
    bool encrypted() const { return tls_.has_value(); }

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    friend class ConnectionGuard;
    void connectionClosed();

    ConnectionLimits limits_;
    std::optional<QSslConfiguration> tls_;
    int open_ = 0;
};
