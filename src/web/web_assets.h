#pragma once

// The server's own static files (style sheet and scripts), built into the program: the pages
// need nothing from elsewhere, and no path of a request ever reaches the file system.
//
// Any thread.

#include <QByteArray>
#include <QString>

#include <optional>

struct WebAsset
{
    QByteArray contentType;
    QByteArray bytes;
};

// The file of this exact name ("app.css"), or nullopt.
std::optional<WebAsset> webAsset(const QString& name);
