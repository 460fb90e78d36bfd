/*
 * Writes a report as an XML workbook with a single sheet. spreadsheetBody puts the parts in the
 * order the format needs: column widths, title rows, two header rows, data rows and the end of the
 * table. The fixed header and footer go round that body, either in memory by spreadsheetBytes or
 * on disk by writeWorkbook. Report text passes through appendEscaped, which leaves only ASCII in
 * it, so the file needs no encoding declaration.
 */
#include "core/reports/spreadsheet_writer.h"

#include "core/datafiles/cp1252.h"
#include "core/datafiles/safe_file.h"
#include "core/reports/start_time_text.h"

#include <string>
#include <vector>

// The worksheet and workbook elements stay open here and are closed by kWorkbookFooter, so the two
// change together. Style 1 is used by the title rows and style 2 by the column headers.
const std::string_view kWorkbookHeader =
    "<?xml version=\"1.0\"?>\n"
    "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
    "<ss:Styles>\n"
    "  <ss:Style ss:ID=\"1\">\n"
    "    <ss:Font ss:Bold=\"1\"/>\n"
    "  </ss:Style>\n"
    "  <ss:Style ss:ID=\"2\">\n"
    "    <ss:Font ss:Bold=\"1\"/>\n"
    "    <ss:Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/>\n"
    "  </ss:Style>\n"
    "</ss:Styles>\n"
    "<ss:Worksheet ss:Name=\"Sheet1\">\n";

const std::string_view kWorkbookFooter = "</ss:Worksheet>\n</ss:Workbook>\n";

namespace {

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative and miss
// them. Quotation marks need no escape, as the text only goes between tags and never into an
// attribute.
bool needsEscape(unsigned char c)
{
    return c == '&' || c == '<' || c == '>' || c >= 0x80 ||
           (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

void appendEscaped(std::string& out, std::string_view text)
{
    // Most cells need no escape, so the part before the first special character is copied in one
    // piece and only the rest goes byte by byte.
    size_t plain = 0;
    while (plain < text.size() && !needsEscape(static_cast<unsigned char>(text[plain])))
        ++plain;
    out.append(text.substr(0, plain));
    for (size_t i = plain; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) {
            out += static_cast<char>(c);
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c >= 0x80) {
            // Each byte is taken as one Windows-1252 character and written as a numeric reference
            // to its Unicode value: byte 0xE9 becomes the reference to 233.
            out += "&#";
            out +=
                std::to_string(static_cast<unsigned>(utf16FromCp1252(std::string(1, text[i]))[0]));
            out += ';';
        } else {
            out += '?'; // a control character XML 1.0 cannot carry
        }
    }
}

void appendDataCell(std::string& out, CellType type, std::string_view text)
{
    out += "      <ss:Cell><ss:Data ss:Type=\"";
    out += type == CellType::Number ? "Number" : "String";
    out += "\">";
    appendEscaped(out, text);
    out += "</ss:Data></ss:Cell>\n";
}

void appendTitleRow(std::string& out, std::string_view text)
{
    out += "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data ss:Type=\"String\">";
    appendEscaped(out, text);
    out += " </ss:Data></ss:Cell></ss:Row>\n";
}

} // namespace

CellType cellTypeRule(int32_t column, std::string_view text)
{
    if (text.empty())
        return CellType::String;
    // Outside the first column any text that isn't empty is a number, whatever it holds. The first
    // column is read character by character, so a row label such as "1 - 10" becomes a string.
    if (column != 0)
        return CellType::Number;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.'))
            return CellType::String;
    }
    return CellType::Number;
}

// Decides by the text alone: an optional sign, digits and at most one point. "-12.5" is a number,
// while "1.2.3" and "1e5" are strings.
CellType plainCellType(std::string_view text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else
            return CellType::String;
    }
    // At least one digit is required, so a lone "-" or "." stays a string.
    return digits > 0 ? CellType::Number : CellType::String;
}

// This and the other functions that return a piece of the table write the same markup as
// spreadsheetBody, so a body put together from them in the same order also fits writeWorkbook.
std::string tableStart(std::span<const int32_t> widths)
{
    std::string text = "  <ss:Table>\n";
    for (int32_t width : widths) {
        text += "      <ss:Column ss:Width=\"";
        text += std::to_string(width);
        text += "\"/>\n";
    }
    return text;
}

std::string titleRow(std::string_view text)
{
    std::string out;
    appendTitleRow(out, text);
    return out;
}

std::string headerRows(std::span<const std::string_view> titles)
{
    std::string text;
    // A column title takes two sheet rows: the first pass writes titleLine1 of every title, the
    // second titleLine2.
    for (int line = 0; line < 2; ++line) {
        text += "  <ss:Row>\n";
        for (std::string_view title : titles) {
            text += "      <ss:Cell ss:StyleID=\"2\"><ss:Data ss:Type=\"String\"> ";
            appendEscaped(text, line == 0 ? titleLine1(title) : titleLine2(title));
            text += " </ss:Data></ss:Cell>\n";
        }
        text += "    </ss:Row>\n";
    }
    return text;
}

std::string rowStart()
{
    return "  <ss:Row>\n";
}

std::string dataCell(CellType type, std::string_view text)
{
    std::string out;
    appendDataCell(out, type, text);
    return out;
}

std::string rowEnd()
{
    return "  </ss:Row>\n";
}

std::string tableEnd()
{
    return "    </ss:Table>\n";
}

std::string spreadsheetBody(const ReportTable& report, std::string_view subjectName,
                            int32_t startTime)
{
    const ColumnTable& table = report.columnTable();
    std::vector<int32_t> widths;
    std::vector<std::string_view> titles;
    for (const ReportColumn& column : table.columns) {
        widths.push_back(column.screenWidth);
        titles.push_back(column.title);
    }

    std::string body;
    // About 70 bytes per cell: one allocation for a report of tens of thousands of rows.
    body.reserve(1024 + static_cast<size_t>(report.rowCount()) *
                            (24 + 72 * static_cast<size_t>(table.count())));
    body += tableStart(widths);

    std::string name = "Name: ";
    name += subjectName;
    name += "\r\n";
    appendTitleRow(body, name);
    appendTitleRow(body, "Date: " + startDateText(startTime) + "  at  " + startTimeText(startTime) +
                             "\r\n");
    appendTitleRow(body, " ");

    body += headerRows(titles);

    std::string cell;
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        body += "  <ss:Row>\n";
        for (int32_t c = 0; c < table.count(); ++c) {
            // The cells hold the list's padding and perhaps a decimal comma, and both must go
            // before the type is chosen: "  12,50" becomes "12.50", which plainCellType accepts as
            // a number. Commas in worded cells turn into points as well.
            cell.assign(trimmedText(report.cell(r, c)));
            for (char& ch : cell) {
                if (ch == ',')
                    ch = '.';
            }
            // The table's plainCells flag picks the rule: by the text alone, or by the column
            // first.
            appendDataCell(body, table.plainCells ? plainCellType(cell) : cellTypeRule(c, cell),
                           cell);
        }
        body += "  </ss:Row>\n";
    }
    body += tableEnd();
    return body;
}

std::string spreadsheetBytes(const ReportTable& report, std::string_view subjectName,
                             int32_t startTime)
{
    // Joins the same three parts as writeWorkbook, so both give the same bytes for the same body.
    std::string bytes(kWorkbookHeader);
    bytes += spreadsheetBody(report, subjectName, startTime);
    bytes += kWorkbookFooter;
    return bytes;
}

bool writeWorkbook(const std::string& path, std::string_view body)
{
    // A scratch file made again at every export: no need to wait for the disk.
    return writeFileAtomically(path, {kWorkbookHeader, body, kWorkbookFooter}, false);
}

std::string spreadsheetPath(const std::string& dataDirectory)
{
    std::string path = dataDirectory;
    // The slash is added only where it is missing: "data" and "data/" both give "data/noname.xml".
    // An empty directory gives the bare file name, relative to the current directory.
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "noname.xml";
}

bool exportSpreadsheetFile(const std::string& dataDirectory, const ReportTable& report,
                           std::string_view subjectName, int32_t startTime)
{
    // The file name is fixed, so an export replaces the previous one in that directory. The result
    // is that of writeFileAtomically.
    return writeWorkbook(spreadsheetPath(dataDirectory),
                         spreadsheetBody(report, subjectName, startTime));
}
