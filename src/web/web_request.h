#pragma once

// A request as the web view sees it and the answer it gives, apart from how HTTP carries them.
//
// Plain values; any thread.

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <utility>
#include <vector>

struct WebRequest
{
    QByteArray method; // "GET", "HEAD" or "POST"
    QByteArray path;   // as sent: percent-encoded, without the query
    QUrlQuery query;
    QByteArray cookie;
    QByteArray origin;
    QByteArray host;
    QByteArray contentType;
    QByteArray body;
    QString address;     // the client's
    bool secure = false; // came over HTTPS
};

struct WebResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    WebResponse() = default;
    WebResponse(int s, QByteArray type, QByteArray bytes)
        : status(s), contentType(std::move(type)), body(std::move(bytes))
    {
    }
    WebResponse& header(QByteArray name, QByteArray value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

inline constexpr const char* kSessionCookie = "tensa42_session";
