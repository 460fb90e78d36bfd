#pragma once

// "1 trial", "2 trials", "0 trials": a count with its noun in the right number.

#include <QString>

inline QString countedText(qsizetype count, const char* singular, const char* plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(
        QString::fromUtf8(count == 1 ? singular : plural));
}
