#include "core/reports/clipboard_text.h"

#include "core/reports/text_tables.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

void appendRow(std::string& out, const ReportTable& report, int32_t row)
{
    for (int32_t c = 0; c < report.columnCount(); ++c)
        out += report.cell(row, c);
    out += "\r\n";
}

void appendAligned(std::string& out, std::string_view text, size_t width, ColumnAlignment align)
{
    const size_t pad = width > text.size() ? width - text.size() : 0;
    if (align == ColumnAlignment::Right)
        out.append(pad, ' ');
    out += text;
    if (align != ColumnAlignment::Right)
        out.append(pad, ' ');
}

void endLine(std::string& out)
{
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += "\r\n";
}

constexpr size_t kMaxAlignedWidth = 40;

// Plain cells lined up under their titles; a title line that is blank in every column is left
// out.
std::string alignedText(const ReportTable& report, const std::vector<int32_t>& rows)
{
    const ColumnTable& table = report.columnTable();
    std::vector<size_t> widths;
    bool secondLine = false;
    for (int32_t c = 0; c < table.count(); ++c) {
        const std::string_view line1 = trimmedText(titleLine1(table[c].title));
        const std::string_view line2 = trimmedText(titleLine2(table[c].title));
        secondLine = secondLine || !line2.empty();
        size_t width = std::max(line1.size(), line2.size());
        // A sentence (a flag's reason) runs on past its column rather than widening it.
        for (int32_t r : rows) {
            const size_t size = trimmedText(report.cell(r, c)).size();
            if (size <= kMaxAlignedWidth)
                width = std::max(width, size);
        }
        widths.push_back(width);
    }
    std::string text;
    auto line = [&](auto cellText) {
        for (int32_t c = 0; c < table.count(); ++c) {
            if (c > 0)
                text += "  ";
            appendAligned(text, cellText(c), widths[static_cast<size_t>(c)], table[c].alignment);
        }
        endLine(text);
    };
    line([&](int32_t c) { return trimmedText(titleLine1(table[c].title)); });
    if (secondLine)
        line([&](int32_t c) { return trimmedText(titleLine2(table[c].title)); });
    for (int32_t r : rows)
        line([&](int32_t c) { return trimmedText(report.cell(r, c)); });
    return text;
}

std::vector<int32_t> allRows(const ReportTable& report)
{
    std::vector<int32_t> rows(static_cast<size_t>(report.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

std::string clipboardHeader(const ColumnTable& table)
{
    std::string text;
    for (const ReportColumn& column : table.columns) {
        text += titleLine1(column.title);
        text += "  ";
    }
    text += "\r\n";
    for (const ReportColumn& column : table.columns) {
        text += titleLine2(column.title);
        text += "  ";
    }
    text += "\r\n";
    return text;
}

std::string copyAllText(const ReportTable& report)
{
    if (report.columnTable().plainCells)
        return alignedText(report, allRows(report));
    std::string text = clipboardHeader(report.columnTable());
    for (int32_t r = 0; r < report.rowCount(); ++r)
        appendRow(text, report, r);
    return text;
}

std::optional<std::string> copySelectedText(const ReportTable& report,
                                            std::span<const int32_t> selectedRows)
{
    std::vector<int32_t> rows;
    for (int32_t r : selectedRows) {
        if (r >= 0 && r < report.rowCount())
            rows.push_back(r);
    }
    if (rows.empty())
        return std::nullopt;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (report.columnTable().plainCells)
        return alignedText(report, rows);
    std::string text = clipboardHeader(report.columnTable());
    for (int32_t r : rows)
        appendRow(text, report, r);
    return text;
}

std::string tableText(const ReportTable& report, std::span<const int32_t> rows)
{
    const ColumnTable& table = report.columnTable();
    std::string text;
    for (int32_t c = 0; c < table.count(); ++c) {
        if (c > 0)
            text += '\t';
        const std::string_view first = trimmedText(titleLine1(table[c].title));
        const std::string_view second = trimmedText(titleLine2(table[c].title));
        std::string title(first);
        if (!first.empty() && !second.empty())
            title += ' ';
        title += second;
        text += tsvCell(title);
    }
    text += "\r\n";
    std::vector<int32_t> chosen(rows.begin(), rows.end());
    if (chosen.empty())
        chosen = allRows(report);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (int32_t r : chosen) {
        if (r < 0 || r >= report.rowCount())
            continue;
        for (int32_t c = 0; c < table.count(); ++c) {
            if (c > 0)
                text += '\t';
            text += tsvCell(trimmedText(report.cell(r, c)));
        }
        text += "\r\n";
    }
    return text;
}
