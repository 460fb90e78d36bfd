#include "store/database_location.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

bool isPostgresUrl(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://")) ||
           text.startsWith(QLatin1String("postgres://"));
}

// Values go into libpq's connection string: nothing that could start another keyword.
bool plainValue(const QString& value)
{
    for (const QChar c : value) {
        if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
            c == QLatin1Char(';') || c == QLatin1Char('=') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

const char kWaitNames[] = "connect_timeout, statement_timeout, lock_timeout, "
                          "idle_in_transaction_session_timeout, keepalives_idle, "
                          "keepalives_interval, keepalives_count";

// The wait a URL parameter bounds, or nullptr.
int* waitBound(DatabaseLocation& location, const QString& key)
{
    const std::pair<const char*, int DatabaseLocation::*> bounds[] = {
        {"connect_timeout", &DatabaseLocation::connectTimeout},
        {"statement_timeout", &DatabaseLocation::statementTimeout},
        {"lock_timeout", &DatabaseLocation::lockTimeout},
        {"idle_in_transaction_session_timeout", &DatabaseLocation::idleTimeout},
        {"keepalives_idle", &DatabaseLocation::keepalivesIdle},
        {"keepalives_interval", &DatabaseLocation::keepalivesInterval},
        {"keepalives_count", &DatabaseLocation::keepalivesCount},
    };
    for (const auto& [name, field] : bounds)
        if (key == QLatin1String(name))
            return &(location.*field);
    return nullptr;
}

} // namespace

bool parseDatabaseLocation(const QString& text, DatabaseLocation& location, QString& error)
{
    location = DatabaseLocation();
    location.text = text;
    if (text.isEmpty()) {
        error = QStringLiteral("no database given");
        return false;
    }
    if (!isPostgresUrl(text)) {
        location.backend = DatabaseLocation::Backend::Sqlite;
        location.sqlitePath = QDir::cleanPath(QFileInfo(text).absoluteFilePath());
        location.text = location.sqlitePath;
        return true;
    }
    location.backend = DatabaseLocation::Backend::Postgres;
    // scheme://[user@][host][:port][/database][?key=value&...]; QUrl wants a host after a user,
    // which a socket URL ("postgresql://me@/db?host=/run/x") has not.
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    QString queryText;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        queryText = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString authority = rest, path;
    if (const qsizetype slash = rest.indexOf(QLatin1Char('/')); slash >= 0) {
        authority = rest.left(slash);
        path = rest.mid(slash + 1);
    }
    auto decode = [](const QString& part) { return QUrl::fromPercentEncoding(part.toUtf8()); };
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        if (userInfo.contains(QLatin1Char(':'))) {
            error = QStringLiteral("the URL holds a password; put it in ~/.pgpass or PGPASSWORD "
                                   "instead, so that it is not kept in settings or shown");
            return false;
        }
        location.user = decode(userInfo);
    }
    if (authority.contains(QLatin1Char(','))) {
        error = QStringLiteral("the URL names several hosts; give one");
        return false;
    }
    QString hostPart = authority;
    if (const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        colon >= 0 && !authority.endsWith(QLatin1Char(']'))) {
        hostPart = authority.left(colon);
        bool ok = false;
        location.port = authority.mid(colon + 1).toInt(&ok);
        if (!ok || location.port <= 0 || location.port > 65535) {
            error = QStringLiteral("the port in the URL is not a number from 1 to 65535");
            return false;
        }
    }
    if (hostPart.startsWith(QLatin1Char('[')) && hostPart.endsWith(QLatin1Char(']')))
        hostPart = hostPart.mid(1, hostPart.size() - 2);
    location.host = decode(hostPart);
    location.database = decode(path);
    QUrlQuery query;
    query.setQuery(queryText);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host")) {
            location.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            location.port = value.toInt(&ok);
            if (!ok || location.port <= 0 || location.port > 65535) {
                error = QStringLiteral("the port in the URL is not a number from 1 to 65535");
                return false;
            }
        } else if (key == QLatin1String("user")) {
            location.user = value;
        } else if (key == QLatin1String("dbname")) {
            location.database = value;
        } else if (key == QLatin1String("sslmode")) {
            location.sslMode = value;
        } else if (int* bound = waitBound(location, key)) {
            bool ok = false;
            *bound = value.toInt(&ok);
            if (!ok || *bound < 1 || *bound > 86400) {
                error = QStringLiteral("%1 in the URL must be a whole number of seconds from 1 "
                                       "to 86400")
                            .arg(key);
                return false;
            }
        } else if (key == QLatin1String("password")) {
            error = QStringLiteral("the URL holds a password; put it in ~/.pgpass or PGPASSWORD "
                                   "instead, so that it is not kept in settings or shown");
            return false;
        } else {
            error = QStringLiteral("the URL parameter '%1' is not supported (host, port, user, "
                                   "dbname, sslmode and the waits in seconds: %2 are)")
                        .arg(key, QLatin1String(kWaitNames));
            return false;
        }
    }
    if (location.database.isEmpty()) {
        error = QStringLiteral("the URL names no database: postgresql://USER@HOST[:PORT]/DATABASE");
        return false;
    }
    for (const QString* value :
         {&location.host, &location.user, &location.database, &location.sslMode}) {
        if (!plainValue(*value)) {
            error = QStringLiteral("the URL has spaces, quotes or other special characters in a "
                                   "name");
            return false;
        }
    }
    return true;
}

DatabaseLocation defaultDatabaseLocation(const QString& homeDirectory)
{
    DatabaseLocation location;
    location.backend = DatabaseLocation::Backend::Sqlite;
    location.sqlitePath = QDir::cleanPath(
        QDir(homeDirectory).absoluteFilePath(QString::fromLatin1(kDatabaseFileName)));
    location.text = location.sqlitePath;
    return location;
}

bool chooseDatabaseLocation(const QString& given, const QString& homeDirectory,
                            DatabaseLocation& location, bool& configured, QString& error)
{
    configured = true;
    if (!given.isEmpty())
        return parseDatabaseLocation(given, location, error);
    const QString fromEnvironment = qEnvironmentVariable(kDatabaseVariable);
    if (!fromEnvironment.isEmpty()) {
        if (parseDatabaseLocation(fromEnvironment, location, error))
            return true;
        error = QString::fromLatin1(kDatabaseVariable) + QStringLiteral(": ") + error;
        return false;
    }
    configured = false;
    location = defaultDatabaseLocation(homeDirectory);
    return true;
}
