#pragma once

// A report as CSV (RFC 4180) for spreadsheets and scripts: one header row made of each
// column's two title lines, then one record per report row; cells trimmed, fields quoted where
// they need it, "\r\n" line ends, UTF-8. Build the report with a NumberStyle whose separator is
// "." to get points whatever the user's locale.

#include "core/reports/report_table.h"

#include <string>

std::string csvText(const ReportTable& report);
