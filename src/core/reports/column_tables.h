#pragma once

// The fixed column layouts of the list reports. Every title holds exactly one "\n": the
// list header, the printed page, the clipboard text and the exports show it on two lines.

#include <cstdint>
#include <span>
#include <string_view>

enum class ColumnAlignment
{
    Left,
    Center,
    Right
};

struct ReportColumn
{
    std::string_view title;
    int32_t screenWidth; // pixels
    int32_t printWidth;  // 0.1 mm page units
    ColumnAlignment alignment = ColumnAlignment::Right;
};

struct ColumnTable
{
    std::span<const ReportColumn> columns;
    // The cells hold their text alone, without the padding of the classic lists: the clipboard
    // lines them up and the spreadsheet types each cell by its own text.
    bool plainCells = false;

    int32_t count() const { return static_cast<int32_t>(columns.size()); }
    const ReportColumn& operator[](int32_t i) const { return columns[static_cast<size_t>(i)]; }
};

namespace column_detail {
inline constexpr ReportColumn forceDigital[] = {
    {"Time interval\n(ms)", 120, 420},
    {"Force\n(N)", 150, 380},
};
inline constexpr ReportColumn powerDigital[] = {
    {"Time interval\n(ms)", 110, 320},
    {"Force\n(N)", 110, 280},
    {"Acceleration\n(m/(s.s))", 110, 280},
    {"Velocity\n(m/s)", 110, 280},
    {"Height\n(cm)", 110, 280},
    {"Power\n(W)", 110, 280},
};
inline constexpr ReportColumn repetition[] = {
    {"Repetition\n(#)", 120, 420},
    {"Max Force\n(N)", 150, 380},
    {"Mean Force\n(N)", 150, 380},
};
inline constexpr ReportColumn summary[] = {
    {" \n ", 240, 640},    {" \nTAKE OFF", 110, 280},  {" \n ", 100, 240},
    {"PHASE\n ", 60, 140}, {"\nTOUCH DOWN", 110, 280}, {" \n ", 100, 280},
};
inline constexpr ReportColumn hCalcul[] = {
    {" \n ", 250, 520},
    {" \n ", 110, 280},
    {" \n ", 60, 120},
};
// The phase analyses: one metric a row, the flags with their reasons last.
inline constexpr ReportColumn analysis[] = {
    {"Metric\n ", 330, 1000, ColumnAlignment::Left},
    {"Value\n ", 110, 400},
    {"Unit\n ", 70, 300, ColumnAlignment::Left},
};
} // namespace column_detail

inline constexpr ColumnTable ForceDigitalColumns{column_detail::forceDigital};
inline constexpr ColumnTable PowerDigitalColumns{column_detail::powerDigital};
inline constexpr ColumnTable RepetitionColumns{column_detail::repetition};
inline constexpr ColumnTable SummaryColumns{column_detail::summary};
inline constexpr ColumnTable HCalculColumns{column_detail::hCalcul};
inline constexpr ColumnTable AnalysisColumns{column_detail::analysis, true};

// The header lines of a title: before and after its first "\n". A title without one is all
// first line.
constexpr std::string_view titleLine1(std::string_view title)
{
    return title.substr(0, title.find('\n'));
}
constexpr std::string_view titleLine2(std::string_view title)
{
    const size_t split = title.find('\n');
    return split == std::string_view::npos ? std::string_view{} : title.substr(split + 1);
}
