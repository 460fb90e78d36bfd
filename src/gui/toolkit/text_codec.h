#pragma once

// Record texts are Windows-1252 bytes; the widgets speak Unicode. Conversion happens here, at
// the UI boundary, and nowhere else.

#include <QString>

#include <string>

QString fromCp1252(const std::string& bytes);
// A character with no Windows-1252 form becomes "?".
std::string toCp1252(const QString& text);
