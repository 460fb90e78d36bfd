#pragma once

// Small fixtures shared by the report tests.

#include "core/reports/report_table.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A report with the given layout and rows of cell texts, as the Fill operations leave it.
inline ReportTable makeReport(const ColumnTable& table,
                              std::initializer_list<std::vector<std::string>> rows)
{
    ReportTable report;
    report.setColumns(table);
    for (const auto& cells : rows) {
        const int32_t r = report.appendRow(cells.empty() ? std::string() : cells[0]);
        for (size_t c = 1; c < cells.size(); ++c)
            report.setCell(r, static_cast<int32_t>(c), cells[c]);
    }
    return report;
}

// Local time is UTC for the tests that format dates.
inline void useUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir
{
  public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tensa42-reports-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};
