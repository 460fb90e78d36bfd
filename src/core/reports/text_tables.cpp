#include "core/reports/text_tables.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// "12", "-0.5", "+3", "1e-5", "2,5" (a decimal comma): what a spreadsheet reads as a number.
bool isPlainNumber(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        ++i;
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        bool exponent = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            exponent = true;
            ++i;
        }
        if (!exponent)
            return false;
    }
    return i == text.size();
}

bool runsAsFormula(std::string_view text)
{
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '+':
    case '-':
        return text.size() > 1 && !isPlainNumber(text);
    default:
        return false;
    }
}

// The code point of the valid UTF-8 sequence at text[i] and its length; 0 for none.
int utf8At(std::string_view text, size_t i, char32_t& c)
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

} // namespace

std::string csvCell(std::string_view utf8)
{
    std::string text;
    if (runsAsFormula(utf8))
        text = "'";
    text += utf8;
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csvLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvCell(cells[i]);
    }
    return line + "\r\n";
}

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const int length = utf8At(utf8, i, c);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that is not UTF-8
            ++i;
            continue;
        }
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(utf8, i, static_cast<size_t>(length));
        }
        i += static_cast<size_t>(length);
    }
    return out + "\"";
}

void JsonWriter::lineBreak(int depth)
{
    out_ += '\n';
    out_.append(static_cast<size_t>(depth), ' ');
}

void JsonWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    Level& level = levels_.back();
    const int depth = static_cast<int>(levels_.size());
    if (!level.empty)
        out_ += ',';
    if (depth <= breakDepth_)
        lineBreak(depth);
    else if (!level.empty)
        out_ += ' ';
    level.empty = false;
}

JsonWriter& JsonWriter::open(char opening, char closing)
{
    beforeValue();
    out_ += opening;
    levels_.push_back({closing});
    return *this;
}

JsonWriter& JsonWriter::end()
{
    if (levels_.empty())
        return *this;
    const Level level = levels_.back();
    levels_.pop_back();
    const int depth = static_cast<int>(levels_.size());
    if (!level.empty && depth < breakDepth_)
        lineBreak(depth);
    out_ += level.closing;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    out_ += jsonString(name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view utf8)
{
    beforeValue();
    out_ += jsonString(utf8);
    return *this;
}

JsonWriter& JsonWriter::number(std::string_view text)
{
    beforeValue();
    out_ += text.empty() ? std::string_view("null") : text;
    return *this;
}

JsonWriter& JsonWriter::integer(long long value)
{
    return number(std::to_string(value));
}

JsonWriter& JsonWriter::real(double value)
{
    if (!std::isfinite(value))
        return null();
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return number(ec == std::errc() ? std::string_view(text, static_cast<size_t>(end - text))
                                    : std::string_view());
}

JsonWriter& JsonWriter::boolean(bool value)
{
    return number(value ? "true" : "false");
}

JsonWriter& JsonWriter::null()
{
    return number("null");
}
