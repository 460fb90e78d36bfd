#pragma once

// The report as an XML spreadsheet of 2003 (SpreadsheetML), the file that "Export xml" writes
// as "noname.xml" into the data directory: the text pieces, the body the export assembles from
// the report list, and the file writer.
//
// Texts from outside (the subject's name, cell texts) are 8-bit Windows-1252. They are written
// escaped: "&", "<" and ">" as entities, characters above 0x7F as character references, other
// control characters than tab, CR and LF as "?". The file therefore stays well-formed ASCII
// whatever the name holds, and plain names and numbers come out unchanged.

#include "reports/report_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class CellType
{
    String,
    Number
};

extern const std::string_view kWorkbookHeader;
extern const std::string_view kWorkbookFooter;

// The first column is typed by its content ("Number" only for digits and points), every other
// column is "Number"; an empty text is "String" everywhere.
CellType CellTypeRule(int32_t column, std::string_view text);

std::string TableStart(std::span<const int32_t> widths);
std::string TitleRow(std::string_view text);
std::string HeaderRows(std::span<const std::string_view> titles);
std::string RowStart();
std::string DataCell(CellType type, std::string_view text);
std::string RowEnd();
std::string TableEnd();

// Everything between the fixed header and footer: the table start with the columns' screen
// widths, the title rows with the name and the test's date and time, the two header rows, one
// row per report row (cells trimmed, "," turned into "."), the table end.
std::string SpreadsheetBody(const ReportTable& report, std::string_view subjectName,
                            int32_t startTime);

// The whole file: the fixed header, SpreadsheetBody and the fixed footer.
std::string SpreadsheetBytes(const ReportTable& report, std::string_view subjectName,
                             int32_t startTime);

// Writes header, body and footer to path. The file is written beside its place and renamed
// over it once complete, so a failed write never leaves half a file. False when the file
// cannot be written.
[[nodiscard]] bool WriteWorkbook(const std::string& path, std::string_view body);

// Where the export goes: "noname.xml" in the data directory.
std::string SpreadsheetPath(const std::string& dataDirectory);

// The whole "Export xml" command short of opening the file: writes SpreadsheetPath of the
// report with the subject's name and the test's start time. False when the file cannot be
// written.
[[nodiscard]] bool ExportSpreadsheetFile(const std::string& dataDirectory,
                                         const ReportTable& report, std::string_view subjectName,
                                         int32_t startTime);
