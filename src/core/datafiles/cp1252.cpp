#include "core/datafiles/cp1252.h"

#include <array>
#include <cstdint>

namespace {

// 0x80 … 0x9F differ from Latin-1; 0 marks the five bytes the code page leaves undefined,
// which map to the C1 control of the same value as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t toUnicode(unsigned char c)
{
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0)
        return kHigh[c - 0x80];
    return c;
}

char fromUnicode(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] != 0 && kHigh[i] == u)
            return static_cast<char>(0x80 + i);
        if (kHigh[i] == 0 && u == 0x80 + i)
            return static_cast<char>(u);
    }
    return '?';
}

void appendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

} // namespace

std::string cp1252FromUtf16(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i; // a character outside the basic plane has no 8-bit form
            out += '?';
        } else {
            out += fromUnicode(c);
        }
    }
    return out;
}

std::u16string utf16FromCp1252(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out += toUnicode(static_cast<unsigned char>(c));
    return out;
}

std::string utf8FromCp1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string cp1252FromUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t u = c;
        if (c >= 0xF0 && c <= 0xF7) {
            extra = 3;
            u = c & 0x07;
        } else if (c >= 0xE0) {
            extra = 2;
            u = c & 0x0F;
        } else if (c >= 0xC0) {
            extra = 1;
            u = c & 0x1F;
        } else if (c >= 0x80) {
            out += '?'; // stray continuation byte
            ++i;
            continue;
        }
        bool valid = i + static_cast<size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                valid = false;
            else
                u = (u << 6) | (cc & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += fromUnicode(u);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

int utf8SequenceAt(std::string_view text, size_t i, char32_t& c)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = b(0);
    int length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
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
    if (i + static_cast<size_t>(length) > text.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((b(static_cast<size_t>(k)) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b(static_cast<size_t>(k)) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}
