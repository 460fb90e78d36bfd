#include "store/store_text.h"

#include <QList>

namespace {

// A control character breaks a line or moves the cursor: it stands between two words.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// An invisible mark that reorders what a terminal shows: it stands for nothing.
bool isDirectionMark(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Letters that carry no accent to strip but are written without one in a plain search.
QString plainLetter(char32_t c)
{
    switch (c) {
    case U'ø':
        return QStringLiteral("o");
    case U'æ':
        return QStringLiteral("ae");
    case U'œ':
        return QStringLiteral("oe");
    case U'ł':
        return QStringLiteral("l");
    case U'đ':
    case U'ð':
        return QStringLiteral("d");
    case U'þ':
        return QStringLiteral("th");
    case U'ı':
        return QStringLiteral("i");
    case U'ħ':
        return QStringLiteral("h");
    case U'ŧ':
        return QStringLiteral("t");
    case U'ß':
        return QStringLiteral("ss");
    default:
        return QString::fromUcs4(&c, 1);
    }
}

} // namespace

QString cleanText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isControl(c))
            out += QLatin1Char(' ');
        else if (!isDirectionMark(c))
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString cleanName(const QString& text)
{
    return cleanText(text).simplified();
}

QString nameProblem(const QString& clean)
{
    if (clean.isEmpty())
        return QStringLiteral("an athlete needs a name");
    if (clean.size() > kMaxNameLength)
        return QStringLiteral("a name has at most %1 characters, as in the program's data files; "
                              "this one has %2")
            .arg(kMaxNameLength)
            .arg(clean.size());
    return {};
}

QString nameKey(const QString& name)
{
    return cleanName(name).toCaseFolded();
}

QString searchKey(const QString& text)
{
    const QString decomposed =
        cleanText(text).toCaseFolded().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    bool space = false;
    for (const char32_t c : decomposed.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        if (QChar::isSpace(c)) {
            space = !out.isEmpty();
            continue;
        }
        if (!QChar::isLetterOrNumber(c))
            continue;
        if (space)
            out += QLatin1Char(' ');
        space = false;
        out += plainLetter(c);
    }
    return out;
}

bool searchMatches(const QString& name, const QString& typed)
{
    const QString key = searchKey(typed);
    if (!key.isEmpty() && searchKey(name).contains(key))
        return true;
    const QString folded = cleanName(typed).toCaseFolded();
    return !folded.isEmpty() && nameKey(name).contains(folded);
}
