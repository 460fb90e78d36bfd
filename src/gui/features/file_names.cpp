#include "gui/features/file_names.h"

#include "gui/features/trial_filing.h"
#include "gui/toolkit/text_codec.h"

#include <QDateTime>

namespace {

QString fileWord(const QString& text)
{
    QString out;
    for (const QChar c : text.trimmed()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            out += c;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    while (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    return out;
}

} // namespace

QString proposedFileStem(const SubjectInfo& subject, const TestRecord& test)
{
    QStringList parts;
    const QString name = fileWord(fromCp1252(subject.name));
    if (!name.isEmpty())
        parts << name;
    if (test.startTime != 0)
        parts << QDateTime::fromSecsSinceEpoch(test.startTime)
                     .toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    parts << testWord(test);
    return parts.join(QLatin1Char('_'));
}
