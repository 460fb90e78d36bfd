#pragma once

// The report as an XML spreadsheet of 2003 (SpreadsheetML), the file that "Export xml" writes
// as "noname.xml" into the data directory: the text pieces, the body the export assembles from
// the report list, and the file writer.
//
// Texts from outside (the subject's name, cell texts) are 8-bit Windows-1252. They are written
// escaped: "&", "<" and ">" as entities, characters above 0x7F as character references, other
// control characters than tab, CR and LF as "?". The file therefore stays well-formed ASCII
// whatever the name holds, and plain names and numbers come out unchanged.

#include "core/reports/report_table.h"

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
CellType cellTypeRule(int32_t column, std::string_view text);

// The type of a plain cell (ColumnTable::plainCells): "Number" only when the whole text is a
// decimal number ("-12.5", "0.431"), so units, "n/a" and words stay text.
CellType plainCellType(std::string_view text);

std::string tableStart(std::span<const int32_t> widths);
std::string titleRow(std::string_view text);
std::string headerRows(std::span<const std::string_view> titles);
std::string rowStart();
std::string dataCell(CellType type, std::string_view text);
std::string rowEnd();
std::string tableEnd();

// Everything between the fixed header and footer: the table start with the columns' screen
// widths, the title rows with the name and the test's date and time, the two header rows, one
// row per report row (cells trimmed, "," turned into "."), the table end.
std::string spreadsheetBody(const ReportTable& report, std::string_view subjectName,
                            int32_t startTime);

// The whole file: the fixed header, spreadsheetBody and the fixed footer.
std::string spreadsheetBytes(const ReportTable& report, std::string_view subjectName,
                             int32_t startTime);

// Writes header, body and footer to path. The file is written beside its place and renamed
// over it once complete, so a failed write never leaves half a file. False when the file
// cannot be written.
[[nodiscard]] bool writeWorkbook(const std::string& path, std::string_view body);

// Where the export goes: "noname.xml" in the data directory.
std::string spreadsheetPath(const std::string& dataDirectory);

// The whole "Export xml" command short of opening the file: writes spreadsheetPath of the
// report with the subject's name and the test's start time. False when the file cannot be
// written.
[[nodiscard]] bool exportSpreadsheetFile(const std::string& dataDirectory,
                                         const ReportTable& report, std::string_view subjectName,
                                         int32_t startTime);
