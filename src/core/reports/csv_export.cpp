#include "core/reports/csv_export.h"

#include "core/datafiles/cp1252.h"
#include "core/reports/text_tables.h"

std::string csvText(const ReportTable& report)
{
    const ColumnTable& table = report.columnTable();
    std::string out;
    out.reserve(static_cast<size_t>(report.rowCount() + 1) *
                (2 + 12 * static_cast<size_t>(table.count())));
    for (int32_t c = 0; c < table.count(); ++c) {
        if (c > 0)
            out += ',';
        const std::string_view first = trimmedText(titleLine1(table[c].title));
        const std::string_view second = trimmedText(titleLine2(table[c].title));
        std::string title(first);
        if (!first.empty() && !second.empty())
            title += ' ';
        title += second;
        out += csvCell(utf8FromCp1252(title));
    }
    out += "\r\n";
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        for (int32_t c = 0; c < table.count(); ++c) {
            if (c > 0)
                out += ',';
            out += csvCell(utf8FromCp1252(std::string(trimmedText(report.cell(r, c)))));
        }
        out += "\r\n";
    }
    return out;
}
