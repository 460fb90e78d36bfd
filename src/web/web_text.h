#pragma once

// Text that leaves the server as the parts of a URL (HTML is html.h's, CSV and JSON the core's
// text_tables.h). Everything that comes from the database or a request goes through these.
//
// Plain functions; any thread.

#include <QByteArray>
#include <QString>

#include <string>

// A query parameter's value, percent-encoded.
QString urlParameter(const QString& value);
