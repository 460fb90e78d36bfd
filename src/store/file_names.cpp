#include "store/file_names.h"

#include "core/datafiles/cp1252.h"

#include <string>

namespace {

constexpr char32_t kFirstStray = 0xEF80; // the character of byte 0x80
constexpr char32_t kLastStray = 0xEFFF;  // that of byte 0xFF

bool isStray(char32_t c)
{
    return c >= kFirstStray && c <= kLastStray;
}

} // namespace

QString pathFromNative(const QByteArray& bytes)
{
    std::u32string out;
    out.reserve(static_cast<size_t>(bytes.size()));
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char32_t>(lead);
            ++i;
            continue;
        }
        char32_t c = 0;
        const int length =
            utf8SequenceAt(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                           static_cast<size_t>(i), c);
        if (length > 0 && !isStray(c)) {
            out += c;
            i += length;
            continue;
        }
        // A stray byte, or a private-use character of the range that is kept byte by byte.
        const int n = length > 0 ? length : 1;
        for (int k = 0; k < n; ++k)
            out += kFirstStray - 0x80 + static_cast<unsigned char>(bytes[i + k]);
        i += n;
    }
    return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray nativePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    for (const char32_t c : path.toUcs4()) {
        if (isStray(c))
            out += static_cast<char>(c - kFirstStray + 0x80);
        else
            out += QString::fromUcs4(&c, 1).toUtf8();
    }
    return out;
}

QString shownPath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (const char32_t c : path.toUcs4()) {
        if (isStray(c))
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c - kFirstStray + 0x80), 2, 16,
                                               QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}
