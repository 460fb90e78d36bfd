#pragma once

// Record texts are Windows-1252 bytes; the widgets speak Unicode. Conversion happens here, at
// the UI boundary, and nowhere else.

#include <QString>

#include <string>

QString fromCp1252(const std::string& bytes);
// A character with no Windows-1252 form becomes "?".
std::string toCp1252(const QString& text);
// The nearest Windows-1252 spelling, for names in data files: "Łucja Żak" becomes "Lucja Zak";
// what has no spelling is left out, never "?".
std::string toCp1252Nearest(const QString& text);
