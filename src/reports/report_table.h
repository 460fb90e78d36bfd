#pragma once

// The report list as data: the columns of one ColumnTable and rows of cell texts. The desktop
// list shows it, and printing, copying and the exports read their text back from it, so these
// cell texts are the single source of every report output. UI thread only.

#include "reports/column_tables.h"

#include <cstdint>
#include <string>
#include <vector>

class ReportTable
{
  public:
    // Deletes every row, then every column.
    void ClearReport();

    // Column set-up: the table's columns, in order. Expects a cleared report.
    void SetColumns(const ColumnTable& table);

    // The layout shown; empty (no columns) after ClearReport.
    const ColumnTable& columnTable() const { return table_; }
    int32_t columnCount() const { return table_.count(); }
    int32_t rowCount() const { return rows_; }

    // Appends a row whose first cell is given; the other cells stay empty until set.
    // Returns the new row's index.
    int32_t AppendRow(std::string firstCell);
    void ReserveRows(int32_t rows);

    // Out-of-range rows or columns are ignored on writing and read as an empty text.
    void SetCell(int32_t row, int32_t column, std::string text);
    const std::string& Cell(int32_t row, int32_t column) const;

  private:
    ColumnTable table_;
    int32_t rows_ = 0;
    std::vector<std::string> cells_; // row-major, columnCount() per row
};
