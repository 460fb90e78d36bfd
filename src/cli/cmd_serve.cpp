// tensa42-cli serve: the team's results in a browser, from this computer.

#include "cli/cli_command.h"
#include "cli/cli_database.h"
#include "cli/cli_pictures.h"
#include "cli/cli_util.h"
#include "cli/cli_web_pictures.h"
#include "store/program_home.h"
#include "store/web_accounts.h"
#include "web/password_hash.h"
#include "web/web_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

WebPictures& webPictureSupport()
{
    static WebPictures support;
    return support;
}

namespace {

const char kHelp[] =
    "usage: tensa42-cli serve [--home DIR] [--database DB] [--listen ADDR:PORT]\n"
    "                         [--tls-cert FILE --tls-key FILE] [--idle-minutes N]\n"
    "                         [--request-seconds N] [--behind-proxy] [--host-name NAMES]\n\n"
    "The team's results in a browser: a web server on this computer that shows the athlete\n"
    "database. Pages: the team's status at / (each athlete's latest session of one test\n"
    "against their own baseline of it, by team, test and metric, with a search by name), an\n"
    "athlete's trials and trend (/athletes/ID, with the report as PDF), the day's board\n"
    "(/board: athletes by tests with count, best and last value, updating by itself and\n"
    "following the day; ?team=, ?q=, ?day=; ?tv=1 alone on a television) and CSV downloads\n"
    "of each. A JSON API for scripts: /api/athletes, /api/athletes/ID/trials,\n"
    "/api/trend?athlete=ID&metric=NAME[&test=TYPE], /api/board[?day=YYYY-MM-DD&team=&q=],\n"
    "/api/team?[test=TYPE&]metric=NAME[&team=TEAM&q=NAME].\n\n"
    "Everyone logs in first; 'tensa42-cli db user add' makes the logins. A coach or admin\n"
    "sees every athlete, an athlete's login only that athlete. The server only reads the\n"
    "database, apart from its own users and sessions, and sends nothing anywhere.\n\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8042); 0.0.0.0:8042 listens\n"
    "                      on every network, [::1]:8042 on IPv6; port 0 takes a free port.\n"
    "                      Beyond this computer, give --tls-cert and --tls-key: without\n"
    "                      them the server warns that passwords cross the network in clear\n"
    "  --tls-cert FILE     HTTPS with this certificate (PEM, the chain may follow it)\n"
    "  --tls-key FILE      the certificate's private key (PEM, without a pass phrase)\n"
    "  --idle-minutes N    a login ends after N minutes without a request (default 120)\n"
    "  --request-seconds N a client has N seconds to send a whole request, and a connection\n"
    "                      without requests is closed after three times as long (default 10)\n"
    "  --behind-proxy      behind a reverse proxy on this computer: for requests from the\n"
    "                      loopback, the client's address comes from X-Forwarded-For and\n"
    "                      HTTPS from X-Forwarded-Proto\n"
    "  --host-name NAMES   the names browsers reach the server by, comma-separated (e.g. the\n"
    "                      proxy's results.club.example); addresses, localhost and this\n"
    "                      computer's own name are always taken, any other name is refused\n"
    "  --database DB       the database, as for 'tensa42-cli db' (default: the home's)\n"
    "  --home DIR          the program's home: its database and smallest worthwhile change\n\n"
    "Prints 'listening on http://ADDR:PORT/' (https with TLS) once it listens, and runs\n"
    "until Ctrl+C or SIGTERM. When the database cannot be reached, the pages say so and the\n"
    "server tries again; it never creates the database.\n\n"
    "Exit status: 0 stopped by a signal; 1 the server cannot start; 2 bad options.\n";

// Ctrl+C and SIGTERM end the event loop through a pipe, so the server stops cleanly.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

bool parseListen(const std::string& text, QHostAddress& address, quint16& port)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const auto number = parseInt(text.substr(colon + 1));
    if (!number || *number < 0 || *number > 65535)
        return false;
    if (host == "localhost")
        host = "127.0.0.1";
    if (!address.setAddress(QString::fromStdString(host)))
        return false;
    port = static_cast<quint16>(*number);
    return true;
}

bool readTls(const std::string& certPath, const std::string& keyPath, QSslConfiguration& tls,
             std::string& error)
{
    QFile certFile(QString::fromLocal8Bit(certPath.c_str()));
    if (!certFile.open(QIODevice::ReadOnly)) {
        error = "cannot read " + certPath + ": " + certFile.errorString().toStdString();
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    if (chain.isEmpty() || chain.front().isNull()) {
        error = certPath + " holds no PEM certificate";
        return false;
    }
    QFile keyFile(QString::fromLocal8Bit(keyPath.c_str()));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        error = "cannot read " + keyPath + ": " + keyFile.errorString().toStdString();
        return false;
    }
    const QByteArray pem = keyFile.readAll();
    QSslKey key;
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        error = keyPath + " holds no private key in PEM (without a pass phrase)";
        return false;
    }
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.front());
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
    return true;
}

int run(const std::vector<std::string>& args)
{
    const char* name = "serve";
    std::set<std::string> options = databaseOptions();
    options.insert({"--listen", "--tls-cert", "--tls-key", "--idle-minutes", "--request-seconds",
                    "--host-name"});
    CliArgs cli(options, {"--behind-proxy"});
    if (const auto status = startCommand(cli, args, {name, helpText(kHelp), 0, 0, ""}))
        return *status;

    WebServerOptions server;
    if (const auto listen = cli.value("--listen")) {
        if (!parseListen(*listen, server.address, server.port))
            return cliUsageError(name, "--listen must be ADDRESS:PORT (127.0.0.1:8042, "
                                       "[::1]:8042, 0.0.0.0:8042), not '" +
                                           *listen + "'");
    }
    std::optional<int32_t> idle;
    std::optional<int32_t> requestSeconds;
    if (!cli.intValue("--idle-minutes", idle) || !cli.intValue("--request-seconds", requestSeconds))
        return cliUsageError(name, cli.error());
    if (idle && (*idle < 1 || *idle > 60 * 24 * 30))
        return cliUsageError(name, "--idle-minutes must be between 1 and 43200");
    if (requestSeconds && (*requestSeconds < 1 || *requestSeconds > 3600))
        return cliUsageError(name, "--request-seconds must be between 1 and 3600");
    if (cli.has("--tls-cert") != cli.has("--tls-key"))
        return cliUsageError(name, "give --tls-cert and --tls-key together");
    server.app.idleMinutes = idle.value_or(120);
    if (requestSeconds) {
        server.limits.requestSeconds = *requestSeconds;
        server.limits.idleSeconds = *requestSeconds * 3;
    }
    server.behindProxy = cli.has("--behind-proxy");
    if (const auto names = cli.value("--host-name")) {
        for (const QString& given : QString::fromStdString(*names).split(QLatin1Char(','))) {
            QString host = given.trimmed().toLower();
            if (host.endsWith(QLatin1Char('.')))
                host.chop(1);
            const auto part = parseHost(host.toUtf8());
            if (!part || part->port >= 0 || !QHostAddress(host).isNull())
                return cliUsageError(name, "--host-name takes host names, comma-separated "
                                           "(results.club.example), not '" +
                                               *names + "'");
            server.app.hosts.names << part->host;
        }
    }
    server.app.hosts.secure = cli.has("--tls-cert");

    // The pictures are drawn with Qt's GUI parts where this build has them.
    const auto app = drawingApplicationIfNone();
    server.app.pictures = webPictureSupport();

    if (const auto bad = badHome(cli))
        return cliUsageError(name, *bad);
    QString error;
    const QString given = QString::fromLocal8Bit(cli.value("--database").value_or("").c_str());
    if (!resolveProgramHome(commandHome(cli), given, server.app.home, error))
        return cliUsageError(name, error.toStdString());
    for (const QString& p : server.app.home.settingsProblems)
        std::fprintf(stderr, "tensa42-cli serve: %s\n", terminalText(p.toStdString()).c_str());

    if (cli.has("--tls-cert")) {
        QSslConfiguration tls;
        std::string message;
        if (!readTls(*cli.value("--tls-cert"), *cli.value("--tls-key"), tls, message))
            return cliFailure(name, message);
        server.tls = tls;
    }
    if (!initialisePasswordHashing())
        return cliFailure(name, "libsodium cannot start (no source of random numbers)");
    // Say at once what would otherwise only show as a page that cannot log anybody in.
    const DatabaseLocation& db = server.app.home.database;
    if (db.backend == DatabaseLocation::Backend::Sqlite && !QFileInfo::exists(db.sqlitePath)) {
        std::fprintf(stderr,
                     "tensa42-cli serve: there is no database %s yet; the pages say so until "
                     "there is one\n",
                     db.text.toStdString().c_str());
    } else {
        WebAccounts accounts;
        if (!accounts.open(db, AccountsUse::Serve))
            std::fprintf(stderr, "tensa42-cli serve: %s; the pages say so until it can be read\n",
                         terminalText(accounts.error().toStdString()).c_str());
        else if (accounts.users().empty() && accounts.error().isEmpty())
            std::fprintf(stderr, "tensa42-cli serve: nobody can log in yet: 'tensa42-cli db user "
                                 "add NAME --role coach' makes a login\n");
    }

    if (::pipe2(signalPipe, O_CLOEXEC) != 0)
        return cliFailure(name, "cannot prepare for signals");
    struct sigaction action
    {
    };
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int status = 0;
    {
        WebServer web(server);
        if (!web.start(error))
            return cliFailure(name, error.toStdString());
        QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
        const bool loopback = server.address.isLoopback();
        if (!loopback && !server.tls)
            std::fprintf(stderr,
                         "tensa42-cli serve: warning: listening on %s without TLS: passwords and "
                         "results cross the network in clear; give --tls-cert and --tls-key, or "
                         "serve it behind the club's web server with HTTPS\n",
                         server.address.toString().toStdString().c_str());
        const QString host = server.address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + server.address.toString() + QLatin1Char(']')
                                 : server.address.toString();
        std::printf("listening on %s://%s:%u/\n", server.tls ? "https" : "http",
                    host.toStdString().c_str(), static_cast<unsigned>(web.port()));
        std::fflush(stdout);
        status = QCoreApplication::exec();
        if (!web.stop(10'000)) {
            // A job waits for a database that does not answer; its thread cannot be ended.
            std::fprintf(stderr, "tensa42-cli serve: the database does not answer; stopping "
                                 "without waiting for it\n");
            std::printf("stopped\n");
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(status);
        }
    }
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    std::printf("stopped\n");
    return status;
}

const CliRegistrar registrar({"serve", "the team's results in a browser (a web server)", &run});

} // namespace
