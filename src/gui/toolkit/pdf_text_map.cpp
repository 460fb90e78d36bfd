#include "gui/toolkit/pdf_text_map.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <map>
#include <set>
#include <vector>

namespace {

// A font's name in the PDF: its family without spaces (Qt writes "LiberationSans").
QString pdfName(const QString& family)
{
    QString out;
    for (const QChar c : family)
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// The characters beyond U+FFFF of the texts by the font that draws each (the font asked for or
// a fallback), each once, in the order first drawn.
std::map<QString, std::vector<char32_t>> charactersByFont(const QStringList& texts,
                                                          const QFont& font)
{
    std::map<QString, std::vector<char32_t>> out;
    for (const QString& text : texts) {
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); }))
            continue;
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate())
                continue;
            const char32_t c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(i), 2);
            if (runs.size() == 1) {
                std::vector<char32_t>& list = out[pdfName(runs.front().rawFont().familyName())];
                if (std::find(list.begin(), list.end(), c) == list.end())
                    list.push_back(c);
            }
            ++i;
        }
    }
    return out;
}

// Every object of the file by its number, where the cross-reference table at xref says it
// starts ("N 0 obj" up to "endobj"); empty when the table is not the plain kind Qt writes.
std::map<int, QByteArray> objects(const QByteArray& pdf, qsizetype xref)
{
    std::map<int, QByteArray> out;
    if (pdf.mid(xref, 4) != "xref")
        return out;
    static const QRegularExpression header(QStringLiteral("^xref\\s+(\\d+)\\s+(\\d+)\\s"));
    const auto m = header.match(QString::fromLatin1(pdf.mid(xref, 40)));
    if (!m.hasMatch())
        return out;
    const int first = m.captured(1).toInt(), count = m.captured(2).toInt();
    qsizetype at = xref + m.capturedLength(0);
    while (at < pdf.size() && (pdf[at] == '\n' || pdf[at] == '\r' || pdf[at] == ' '))
        ++at;
    for (int i = 0; i < count; ++i, at += 20) {
        const QByteArray entry = pdf.mid(at, 20);
        if (entry.size() < 18 || entry[17] != 'n')
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(first + i) + " 0 obj";
        const qsizetype end = pdf.indexOf("endobj", offset);
        if (pdf.mid(offset, head.size()) != head || end < 0)
            return {};
        out[first + i] = pdf.mid(offset + head.size(), end - offset - head.size());
    }
    return out;
}

int reference(const QByteArray& body, const char* key)
{
    const QRegularExpression re(
        QStringLiteral("/%1\\s*\\[?\\s*(\\d+) 0 R").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(body));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The glyph numbers of a CID font's width array: "c [w ...]" and "first last w" groups.
std::set<int> widthCids(const QByteArray& body)
{
    std::set<int> out;
    const qsizetype start = body.indexOf("/W");
    if (start < 0)
        return out;
    qsizetype open = body.indexOf('[', start);
    if (open < 0)
        return out;
    // The array's end: the bracket that closes the first one.
    int depth = 0;
    qsizetype close = open;
    for (; close < body.size(); ++close) {
        if (body[close] == '[')
            ++depth;
        else if (body[close] == ']' && --depth == 0)
            break;
    }
    const QByteArray w = body.mid(open + 1, close - open - 1);
    static const QRegularExpression group(
        QStringLiteral("(\\d+)\\s*\\[([^\\]]*)\\]|(\\d+)\\s+(\\d+)\\s+[\\d.]+"));
    auto it = group.globalMatch(QString::fromLatin1(w));
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength(1) > 0) {
            const int first = m.captured(1).toInt();
            const auto widths = m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (int i = 0; i < widths.size(); ++i)
                out.insert(first + i);
        } else {
            for (int c = m.captured(3).toInt(); c <= m.captured(4).toInt(); ++c)
                out.insert(c);
        }
    }
    return out;
}

// The glyphs a ToUnicode map gives text for.
std::set<int> mappedCids(const QString& cmap)
{
    std::set<int> out;
    static const QRegularExpression section(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<[0-9A-Fa-f]+>"));
    auto sections = section.globalMatch(cmap);
    while (sections.hasNext()) {
        const auto s = sections.next();
        auto entries =
            (s.captured(1) == QLatin1String("bfrange") ? range : single).globalMatch(s.captured(2));
        while (entries.hasNext()) {
            const auto e = entries.next();
            const int first = e.captured(1).toInt(nullptr, 16);
            const int last = s.captured(1) == QLatin1String("bfrange")
                                 ? e.captured(2).toInt(nullptr, 16)
                                 : first;
            for (int c = first; c <= last; ++c)
                out.insert(c);
        }
    }
    return out;
}

QByteArray utf16Hex(char32_t c)
{
    const QString s = QString::fromUcs4(&c, 1);
    QByteArray out;
    for (const QChar unit : s)
        out += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

} // namespace

QByteArray withTextBeyondBmp(const QByteArray& pdf, const QStringList& texts, const QFont& font)
{
    const std::map<QString, std::vector<char32_t>> drawn = charactersByFont(texts, font);
    if (drawn.empty())
        return pdf;
    static const QRegularExpression tail(
        QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString latin = QString::fromLatin1(pdf.right(1024));
    const auto trailer = tail.match(latin);
    if (!trailer.hasMatch())
        return pdf;
    const QString dictionary = trailer.captured(1);
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression root(QStringLiteral("/Root\\s+(\\d+ \\d+ R)"));
    static const QRegularExpression info(QStringLiteral("/Info\\s+(\\d+ \\d+ R)"));
    const auto sizeMatch = size.match(dictionary);
    const auto rootMatch = root.match(dictionary);
    if (!sizeMatch.hasMatch() || !rootMatch.hasMatch())
        return pdf;

    const std::map<int, QByteArray> all = objects(pdf, trailer.captured(2).toLongLong());
    if (all.empty())
        return pdf;
    std::map<int, QByteArray> replaced; // object number -> its new body
    for (const auto& [number, body] : all) {
        if (!body.contains("/Subtype /Type0"))
            continue;
        static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/>]+)"));
        const auto name = baseFont.match(QString::fromLatin1(body));
        const int toUnicode = reference(body, "ToUnicode");
        const int descendant = reference(body, "DescendantFonts");
        if (!name.hasMatch() || toUnicode == 0 || all.count(toUnicode) == 0 ||
            all.count(descendant) == 0)
            continue;
        const auto characters = drawn.find(name.captured(1));
        if (characters == drawn.end())
            continue;
        const QByteArray& map = all.at(toUnicode);
        const qsizetype streamStart = map.indexOf("stream\n");
        const qsizetype streamEnd = map.lastIndexOf("endstream");
        // A compressed map is none of Qt's: left alone.
        if (map.contains("/Filter") || streamStart < 0 || streamEnd < streamStart)
            continue;
        QByteArray cmap = map.mid(streamStart + 7, streamEnd - streamStart - 7);
        const std::set<int> mapped = mappedCids(QString::fromLatin1(cmap));
        std::vector<int> missing;
        for (const int cid : widthCids(all.at(descendant)))
            if (cid != 0 && mapped.count(cid) == 0)
                missing.push_back(cid);
        if (missing.size() != characters->second.size())
            continue;
        QByteArray entries =
            QByteArray::number(static_cast<qulonglong>(missing.size())) + " beginbfchar\n";
        for (size_t i = 0; i < missing.size(); ++i)
            entries += "<" + QByteArray::number(missing[i], 16).rightJustified(4, '0').toUpper() +
                       "> <" + utf16Hex(characters->second[i]) + ">\n";
        entries += "endbfchar\n";
        const qsizetype endCmap = cmap.indexOf("endcmap");
        if (endCmap < 0)
            continue;
        cmap.insert(endCmap, entries);
        replaced[toUnicode] = "<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" +
                              cmap + "\nendstream\n";
    }
    if (replaced.empty())
        return pdf;

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    std::map<int, qsizetype> offsets;
    for (const auto& [number, body] : replaced) {
        offsets[number] = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + body + "endobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n";
    for (const auto& [number, offset] : offsets)
        out += QByteArray::number(number) + " 1\n" +
               QByteArray::number(static_cast<qlonglong>(offset)).rightJustified(10, '0') +
               " 00000 n \n";
    out += "trailer\n<< /Size " + sizeMatch.captured(1).toLatin1() + " /Root " +
           rootMatch.captured(1).toLatin1();
    if (const auto infoMatch = info.match(dictionary); infoMatch.hasMatch())
        out += " /Info " + infoMatch.captured(1).toLatin1();
    out += " /Prev " + trailer.captured(2).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(static_cast<qlonglong>(xref)) + "\n%%EOF\n";
    return out;
}
