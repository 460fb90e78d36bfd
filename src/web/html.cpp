#include "web/html.h"

#include <QByteArray>

QString Html::escaped(const QString& text)
{
    QString markup_;
    markup_.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            markup_ += QLatin1String("&amp;");
            break;
        case '<':
            markup_ += QLatin1String("&lt;");
            break;
        case '>':
            markup_ += QLatin1String("&gt;");
            break;
        case '"':
            markup_ += QLatin1String("&quot;");
            break;
        case '\'':
            markup_ += QLatin1String("&#39;");
            break;
        default:
            markup_ += c;
        }
    }
    return markup_;
}

Html Html::drawnSvg(const QByteArray& svg)
{
    Html h;
    const qsizetype start = svg.indexOf("<svg");
    if (start >= 0)
        h.markup_ = QString::fromUtf8(svg.mid(start));
    return h;
}

Html fill(Markup pattern, std::initializer_list<Html> values)
{
    const QString p = QString::fromUtf8(pattern.text());
    Html out;
    out.markup_.reserve(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('%') && i + 1 < p.size() && p[i + 1] >= QLatin1Char('1') &&
            p[i + 1] <= QLatin1Char('9')) {
            const auto n = static_cast<size_t>(p[i + 1].unicode() - '1');
            if (n < values.size()) {
                out.markup_ += (values.begin() + n)->markup_;
                ++i;
                continue;
            }
        }
        out.markup_ += c;
    }
    return out;
}

Html joined(const std::vector<Html>& items, Markup separator)
{
    Html out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? Html(separator) : Html()) + items[i];
    return out;
}
