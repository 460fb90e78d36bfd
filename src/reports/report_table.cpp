#include "reports/report_table.h"

namespace {
const std::string emptyText;
}

void ReportTable::ClearReport()
{
    cells_.clear();
    rows_ = 0;
    table_ = ColumnTable{};
}

void ReportTable::SetColumns(const ColumnTable& table)
{
    cells_.clear();
    rows_ = 0;
    table_ = table;
}

int32_t ReportTable::AppendRow(std::string firstCell)
{
    const int32_t columns = columnCount();
    if (columns == 0)
        return -1;
    cells_.resize(cells_.size() + static_cast<size_t>(columns));
    cells_[static_cast<size_t>(rows_) * static_cast<size_t>(columns)] = std::move(firstCell);
    return rows_++;
}

void ReportTable::ReserveRows(int32_t rows)
{
    if (rows > 0)
        cells_.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columnCount()));
}

void ReportTable::SetCell(int32_t row, int32_t column, std::string text)
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return;
    cells_[static_cast<size_t>(row) * static_cast<size_t>(columnCount()) +
           static_cast<size_t>(column)] = std::move(text);
}

const std::string& ReportTable::Cell(int32_t row, int32_t column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= columnCount())
        return emptyText;
    return cells_[static_cast<size_t>(row) * static_cast<size_t>(columnCount()) +
                  static_cast<size_t>(column)];
}
