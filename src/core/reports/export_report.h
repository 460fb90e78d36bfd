#pragma once

// What the program shows of another plate's export beside its analysis: the file, its rate, its
// plates and the mapping it was read with, as rows of the analysis list (so that the screen,
// the printed page and the copied text carry them) and as the titles of its graph.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"
#include "core/reports/number_text.h"
#include "core/reports/report_table.h"

#include <string>

// The analysis list of an export (Windows-1252 like every list): the analysis's rows, then
// "Export", "Sample rate", "Plates" and the mapping's items ("Read as: rate=1200 Hz (time
// column)"); the footer names the file and the mapping after the method.
void fillExportAnalysisReport(ReportTable& report, const AnalysisResult& result,
                              const std::string& fileName, const ExportTrial& trial,
                              const NumberStyle& style);

// "jump.csv: 1200 Hz, two plates (trial 2 of 3)", and "Read as: time=1 s …; rate=1200 Hz (time
// column)": the mapping's columns, unit and rate. UTF-8.
[[nodiscard]] std::string exportTitle(const std::string& fileName, const ExportTrial& trial);
[[nodiscard]] std::string exportSubtitle(const ExportTrial& trial);

// The analysis an export gets without a choice: the jump report's countermovement jump, and
// for the force report the isometric figures when the recording starts with a weighing, else
// the force analysis.
[[nodiscard]] TestType exportReportTestType(const ForceTrace& trace, bool jumpReport);
