#include "gui/toolkit/text_codec.h"

#include "core/datafiles/cp1252.h"

QString fromCp1252(const std::string& bytes)
{
    return QString::fromStdU16String(utf16FromCp1252(bytes));
}

std::string toCp1252(const QString& text)
{
    return cp1252FromUtf16(text.toStdU16String());
}

std::string toCp1252Nearest(const QString& text)
{
    return cp1252NearestFromUtf16(text.toStdU16String());
}
