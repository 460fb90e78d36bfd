#pragma once

// Whether a request is meant for this server and comes from its own pages: the Host header
// must name the server as it is reached (so a page of another site whose name was pointed at
// this computer, DNS rebinding, gets nothing), and a form's Origin must be that same host.
//
// Plain functions; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct HostNames
{
    // Names besides addresses, "localhost" and this computer's own name, in lower case: those
    // given with --host-name, e.g. the club's proxy's.
    QStringList names;
    int port = 0;        // the port the Host must name; 0: any (behind a proxy)
    bool secure = false; // the port a Host without one means: 443, else 80
};

// Host and port of a Host header ("[::1]:8045", "lab.example"); port -1 when none is given.
// nullopt for anything malformed.
struct HostPart
{
    QString host; // lower case, IPv6 without brackets
    int port = -1;
};
std::optional<HostPart> parseHost(const QByteArray& header);

// Whether the Host header names this server: any address literal, "localhost", this
// computer's name or one of the names given, on the server's port.
bool hostAccepted(const QByteArray& header, const HostNames& names);

// Whether an Origin header ("https://lab.example:8443") is the same scheme, host and port as
// the request's Host; "null" and anything malformed is not.
bool sameOrigin(const QByteArray& origin, const QByteArray& host, bool secure);

// A page of this server to go back to after a login: a local path with its query ("/athletes/5",
// "/?team=U21"), never another site, a scheme, or the login itself; nullopt otherwise.
std::optional<QString> localPath(const QString& next);
