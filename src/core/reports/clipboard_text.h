#pragma once

// The plain text that "Copy" and "Copy All" put on the clipboard: two header lines from the
// column titles, then the rows' cells joined with nothing between them (they are fixed-width
// already), every line ended by "\r\n". 8-bit text, as the list holds it.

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
