#pragma once

// The report list as data: the columns of one ColumnTable and rows of cell texts. The desktop
// list shows it, and printing, copying and the exports read their text back from it, so these
// cell texts are the single source of every report output. UI thread only.

#include "core/reports/column_tables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ReportTable
{
  public:
    // Deletes every row, then every column.
    void clearReport();

    // Column set-up: the table's columns, in order. Expects a cleared report.
    void setColumns(const ColumnTable& table);

    // The layout shown; empty (no columns) after clearReport.
    const ColumnTable& columnTable() const { return table_; }
    int32_t columnCount() const { return table_.count(); }
    int32_t rowCount() const { return rows_; }

    // Appends a row whose first cell is given; the other cells stay empty until set.
    // Returns the new row's index, or -1 while there are no columns.
    int32_t appendRow(std::string_view firstCell);
    void reserveRows(int32_t rows);

    // Out-of-range rows or columns are ignored on writing and read as an empty text. A text
    // read stays valid until the report is next changed.
    void setCell(int32_t row, int32_t column, std::string_view text);
    std::string_view cell(int32_t row, int32_t column) const;

    // A line printed at the foot of the page, e.g. the method an analysis was made with.
    void setFooter(std::string text) { footer_ = std::move(text); }
    const std::string& footer() const { return footer_; }

  private:
    struct CellSpan
    {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    // All cell texts live in one buffer, so a report of 61000 rows costs no allocation per
    // cell and a rebuild reuses the memory of the last one.
    ColumnTable table_;
    int32_t rows_ = 0;
    std::vector<CellSpan> cells_; // row-major, columnCount() per row
    std::string text_;
    std::string footer_;
};

// A cell or title without the padding that aligns it in the list, as the exports write it.
inline std::string_view trimmedText(std::string_view text)
{
    constexpr std::string_view space = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}
