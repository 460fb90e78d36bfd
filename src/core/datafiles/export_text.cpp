#include "core/datafiles/export_text.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/force_export.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace {

constexpr size_t kPieceBytes = 1 << 20;
constexpr size_t kMaxNameBytes = 120; // of a column's name as shown
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// memchr that takes an empty range (whose pointer may be null).
const char* find(const char* from, size_t n, char c)
{
    return n == 0 ? nullptr : static_cast<const char*>(std::memchr(from, c, n));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// End of a quoted cell that starts at i (the opening quote): the index after its closing quote,
// or the line's end when it has none.
size_t afterQuoted(std::string_view line, size_t i)
{
    ++i;
    while (i < line.size()) {
        if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

// A name as the mapping and messages show it: UTF-8 (a file in the Windows code page is
// converted), no control characters, of a bounded length.
std::string displayName(std::string_view raw)
{
    std::string s = validUtf8(raw) ? std::string(raw) : utf8FromCp1252(std::string(raw));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    if (s.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes - 3; // room for the ellipsis: shortening twice changes nothing
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s = s.substr(0, cut) + "…";
    }
    return s;
}

LineReader::LineReader(std::string_view bytes) : rest_(bytes), atEnd_(true) {}

LineReader::LineReader(ByteSource& source) : source_(&source) {}

bool LineReader::fill()
{
    if (atEnd_ || source_ == nullptr)
        return false;
    // Keep the unfinished line at the front and read the next piece after it.
    std::string kept(rest_);
    buffer_.resize(kept.size() + kPieceBytes);
    std::memcpy(buffer_.data(), kept.data(), kept.size());
    const ptrdiff_t n = source_->read(buffer_.data() + kept.size(), kPieceBytes);
    if (n < 0) {
        failure_ = Failure::ReadError;
        atEnd_ = true;
        return false;
    }
    if (n == 0)
        atEnd_ = true;
    buffer_.resize(kept.size() + static_cast<size_t>(n));
    rest_ = buffer_;
    return n > 0;
}

bool LineReader::next(std::string_view& line)
{
    if (failure_ != Failure::None)
        return false;
    for (;;) {
        if (!started_ && (rest_.size() >= kBom.size() || atEnd_)) {
            started_ = true;
            if (rest_.substr(0, kBom.size()) == kBom)
                rest_.remove_prefix(kBom.size());
        }
        if (started_) {
            const char* lf = find(rest_.data(), rest_.size(), '\n');
            const size_t end = lf ? static_cast<size_t>(lf - rest_.data()) : rest_.size();
            // A lone CR ends a line too (old spreadsheets write them); a CR at the end of what
            // is read so far may be the first half of a CRLF.
            const char* cr = find(rest_.data(), end, '\r');
            size_t cut = std::string::npos, skip = 0;
            if (cr != nullptr) {
                const size_t at = static_cast<size_t>(cr - rest_.data());
                if (at + 1 < rest_.size() || atEnd_) {
                    cut = at;
                    skip = at + 1 < rest_.size() && rest_[at + 1] == '\n' ? 2 : 1;
                }
            } else if (lf != nullptr) {
                cut = end;
                skip = 1;
            }
            if (cut != std::string::npos) {
                if (cut > kMaxExportLineBytes) {
                    failure_ = Failure::LineTooLong;
                    return false;
                }
                line = rest_.substr(0, cut);
                rest_.remove_prefix(cut + skip);
                ++lineNumber_;
                return true;
            }
            if (rest_.size() > kMaxExportLineBytes) {
                failure_ = Failure::LineTooLong;
                return false;
            }
            if (atEnd_) {
                if (rest_.empty())
                    return false;
                line = rest_;
                rest_ = {};
                ++lineNumber_;
                return true;
            }
        }
        if (!fill() && failure_ != Failure::None)
            return false;
    }
}

void splitCells(std::string_view line, char separator, std::vector<std::string_view>& cells)
{
    cells.clear();
    const size_t n = line.size();
    size_t i = 0;
    if (separator == ' ') {
        for (;;) {
            while (i < n && isBlank(line[i]))
                ++i;
            if (i == n)
                return;
            size_t end = line[i] == '"' ? afterQuoted(line, i) : i;
            while (end < n && !isBlank(line[end]))
                ++end;
            cells.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    for (;;) {
        size_t from = i;
        while (from < n && isBlank(line[from]) && line[from] != separator)
            ++from;
        if (from < n && line[from] == '"')
            from = afterQuoted(line, from);
        const char* s = find(line.data() + from, n - from, separator);
        const size_t end = s ? static_cast<size_t>(s - line.data()) : n;
        cells.push_back(trimBlanks(line.substr(i, end - i)));
        if (end >= n)
            return;
        i = end + 1;
    }
}

std::string cellText(std::string_view cell)
{
    cell = trimBlanks(cell);
    if (cell.empty() || cell.front() != '"')
        return std::string(cell);
    std::string text;
    size_t i = 1;
    for (; i < cell.size(); ++i) {
        if (cell[i] == '"') {
            if (i + 1 < cell.size() && cell[i + 1] == '"') {
                text += '"';
                ++i;
                continue;
            }
            ++i;
            break;
        }
        text += cell[i];
    }
    // Text after the closing quote belongs to the cell.
    text += trimBlanks(cell.substr(i));
    return text;
}

CellKind parseCell(std::string_view cell, char decimal, double& value)
{
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
        cell = trimBlanks(cell.substr(1, cell.size() - 2));
    if (cell.empty())
        return CellKind::Missing;
    const char first = cell.front();
    const bool numeric = (first >= '0' && first <= '9') || first == '-' || first == '+' ||
                         first == '.' || first == ',';
    if (!numeric) {
        for (std::string_view missing : {"nan", "na", "n/a", "null", "inf", "infinity", "#n/a"})
            if (equalsIgnoringCase(cell, missing))
                return CellKind::Missing;
        return CellKind::Text;
    }
    if (cell == "-" || cell == "--")
        return CellKind::Missing;
    if (first == '+')
        cell.remove_prefix(1);
    char copy[64];
    if (decimal == ',') {
        // The other mark in a decimal-comma number would be a thousands separator: not read.
        if (cell.size() >= sizeof copy || cell.find('.') != std::string_view::npos)
            return CellKind::Text;
        for (size_t i = 0; i < cell.size(); ++i)
            copy[i] = cell[i] == ',' ? '.' : cell[i];
        cell = std::string_view(copy, cell.size());
    } else if (cell.find(',') != std::string_view::npos) {
        return CellKind::Text;
    }
    const auto [end, ec] =
        std::from_chars(cell.data(), cell.data() + cell.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        return CellKind::Missing; // beyond a double: an infinity
    if (ec != std::errc() || end != cell.data() + cell.size())
        return CellKind::Text;
    return std::isfinite(value) ? CellKind::Number : CellKind::Missing;
}

std::string withThousands(int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

bool isBlankLine(std::string_view line)
{
    return trimBlanks(line).empty();
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
