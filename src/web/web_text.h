#pragma once

// Text that leaves the server as CSV cells and the parts of a URL (HTML is html.h's).
// Everything that comes from the database or a request goes through these.
//
// Plain functions; any thread.

#include <QByteArray>
#include <QString>

#include <string>

// A CSV field (RFC 4180). A text cell that a spreadsheet would take for a formula (it starts
// with = + - @ or a tab or carriage return) gets a leading apostrophe; numbers are given as
// numbers and left alone.
QString csvText(const QString& text);
QString csvNumber(const QString& number);

// A query parameter's value, percent-encoded.
QString urlParameter(const QString& value);
