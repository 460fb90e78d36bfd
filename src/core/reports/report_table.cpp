/*
 * Keeps the texts of all cells end to end in one buffer, and for each cell only its offset and
 * length there. The spans lie row by row, so a cell is found at row * columns + column. This needs
 * a fixed column count while rows exist, which is why setColumns drops the rows.
 */
#include "core/reports/report_table.h"

void ReportTable::clearReport()
{
    cells_.clear();
    text_.clear();
    footer_.clear();
    rows_ = 0;
    table_ = ColumnTable{};
}

void ReportTable::setColumns(const ColumnTable& table)
{
    cells_.clear();
    text_.clear();
    rows_ = 0;
    table_ = table;
}

int32_t ReportTable::appendRow(std::string_view firstCell)
{
    const int32_t columns = columnCount();
    if (columns == 0)
        return -1;
    cells_.resize(cells_.size() + static_cast<size_t>(columns));
    // The row count goes up before setCell runs, so its range check already accepts the new row.
    setCell(rows_++, 0, firstCell);
    return rows_ - 1;
}

void ReportTable::reserveRows(int32_t rows)
{
    if (rows <= 0)
        return;
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columnCount());
    cells_.reserve(cells);
    text_.reserve(cells * 8);
}

void ReportTable::setCell(int32_t row, int32_t column, std::string_view text)
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return;
    CellSpan& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(columnCount()) +
                            static_cast<size_t>(column)];
    // Offsets stay right when the buffer grows and moves. Setting a cell again appends the new
    // text; the old one stays in the buffer, unreferenced, until the rows are dropped.
    cell.offset = static_cast<uint32_t>(text_.size());
    cell.length = static_cast<uint32_t>(text.size());
    text_.append(text);
}

std::string_view ReportTable::cell(int32_t row, int32_t column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return {};
    const CellSpan& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(columnCount()) +
                                  static_cast<size_t>(column)];
    return std::string_view(text_).substr(cell.offset, cell.length);
}
