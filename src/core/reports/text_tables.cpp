#include "core/reports/text_tables.h"

#include "core/datafiles/cp1252.h"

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

std::string tsvCell(std::string_view text)
{
    std::string cell = runsAsFormula(text) ? "'" : "";
    cell += text;
    for (char& c : cell)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return cell;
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
        const int length = utf8SequenceAt(utf8, i, c);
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
