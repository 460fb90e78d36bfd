#include "store/file_names.h"

#include <string>

namespace {

constexpr char32_t kFirstStray = 0xEF80; // the character of byte 0x80
constexpr char32_t kLastStray = 0xEFFF;  // that of byte 0xFF

bool isStray(char32_t c)
{
    return c >= kFirstStray && c <= kLastStray;
}

// The code point of the valid UTF-8 sequence at bytes[i] and its length; 0 when there is none.
int decodeOne(const QByteArray& bytes, qsizetype i, char32_t& c)
{
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char lead = b(0);
    int length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b(k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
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
        const int length = decodeOne(bytes, i, c);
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
