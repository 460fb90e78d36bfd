#include "web/web_origin.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

#include <algorithm>

std::optional<HostPart> parseHost(const QByteArray& header)
{
    const QByteArray h = header.trimmed();
    if (h.isEmpty() || h.size() > 255)
        return std::nullopt;
    HostPart part;
    QByteArray port;
    if (h.startsWith('[')) {
        const qsizetype close = h.indexOf(']');
        if (close < 0)
            return std::nullopt;
        part.host = QString::fromLatin1(h.mid(1, close - 1)).toLower();
        if (QHostAddress(part.host).protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        const QByteArray rest = h.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return std::nullopt;
            port = rest.mid(1);
        }
    } else {
        const qsizetype colon = h.indexOf(':');
        if (colon >= 0 && h.indexOf(':', colon + 1) >= 0)
            return std::nullopt; // an IPv6 address without brackets
        part.host = QString::fromLatin1(colon < 0 ? h : h.left(colon)).toLower();
        if (colon >= 0)
            port = h.mid(colon + 1);
        if (part.host.isEmpty() || !std::all_of(part.host.begin(), part.host.end(), [](QChar c) {
                return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                       c == QLatin1Char('-') || c == QLatin1Char('_');
            }))
            return std::nullopt;
    }
    if (!port.isNull()) {
        bool ok = false;
        part.port = port.toInt(&ok);
        if (!ok || port.isEmpty() || part.port < 1 || part.port > 65535 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    return part;
}

bool hostAccepted(const QByteArray& header, const HostNames& names)
{
    const auto part = parseHost(header);
    if (!part)
        return false;
    if (names.port != 0 && (part->port < 0 ? (names.secure ? 443 : 80) : part->port) != names.port)
        return false;
    // A page of another site reaches this server only under its own name, never an address.
    if (!QHostAddress(part->host).isNull() || part->host == QLatin1String("localhost"))
        return true;
    static const QString own = QHostInfo::localHostName().toLower();
    QString name = part->host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == own || name == own + QLatin1String(".local") || names.names.contains(name);
}

bool sameOrigin(const QByteArray& origin, const QByteArray& host, bool secure)
{
    const QUrl url(QString::fromLatin1(origin));
    const auto part = parseHost(host);
    if (!part || !url.isValid() || url.host().isEmpty() || !url.path().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String(secure ? "https" : "http"))
        return false;
    const int originPort = url.port(secure ? 443 : 80);
    const int hostPort = part->port < 0 ? (secure ? 443 : 80) : part->port;
    return url.host().toLower() == part->host && originPort == hostPort;
}

std::optional<QString> localPath(const QString& next)
{
    if (next.size() > 1000 || !next.startsWith(QLatin1Char('/')) ||
        next.startsWith(QLatin1String("//")) || next.contains(QLatin1Char('\\')) ||
        std::any_of(next.begin(), next.end(),
                    [](QChar c) { return c.category() == QChar::Other_Control || c.isSpace(); }))
        return std::nullopt;
    const QUrl url(next, QUrl::StrictMode);
    if (!url.isValid() || !url.isRelative() || !url.host().isEmpty() ||
        url.path().startsWith(QLatin1String("/login")) ||
        url.path().startsWith(QLatin1String("/logout")))
        return std::nullopt;
    return next;
}
