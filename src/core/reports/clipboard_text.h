#pragma once

// The plain text that "Copy" and "Copy All" put on the clipboard: two header lines from the
// column titles, then the rows' cells joined with nothing between them (they are fixed-width
// already), every line ended by "\r\n". 8-bit text, as the list holds it.
//
// A table of plain cells (the analysis reports) is lined up instead: each column as wide as its
// longest text, two blanks between columns, and the second header line only where a title has
// one. "Copy as table" gives any report as tab-separated cells under one header line, so that a
// paste into a spreadsheet lands in columns.

#include "core/reports/report_table.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What "Copy" shows when no row is selected.
inline constexpr char kNoItemsSelectedMessage[] = "No items were selected!";

// The two header lines of a column layout.
std::string clipboardHeader(const ColumnTable& table);

// "Copy All": the header and every row.
std::string copyAllText(const ReportTable& report);

// "Copy": the header and the selected rows in ascending order, whatever order they were
// selected in, each once. Nothing (std::nullopt) when no selected row lies in the report; the
// caller then shows kNoItemsSelectedMessage and leaves the clipboard alone.
std::optional<std::string> copySelectedText(const ReportTable& report,
                                            std::span<const int32_t> selectedRows);

// "Copy as table": one header line (each title's two lines joined by a blank), then the rows,
// cells trimmed, guarded as tsvCell and joined by a tab, "\r\n" line ends. Every row when rows
// is empty.
std::string tableText(const ReportTable& report, std::span<const int32_t> rows = {});
