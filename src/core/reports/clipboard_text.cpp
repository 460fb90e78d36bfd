#include "core/reports/clipboard_text.h"

#include <algorithm>
#include <vector>

namespace {

void appendRow(std::string& out, const ReportTable& report, int32_t row)
{
    for (int32_t c = 0; c < report.columnCount(); ++c)
        out += report.cell(row, c);
    out += "\r\n";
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
    std::string text = clipboardHeader(report.columnTable());
    for (int32_t r : rows)
        appendRow(text, report, r);
    return text;
}
