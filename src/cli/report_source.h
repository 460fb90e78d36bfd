#pragma once

// What the report commands share: a data file loaded as the program opens it, and one of the
// list reports built from it as the program's report list shows it (the four classic lists and
// the two analyses).

#include "cli/cli_util.h"
#include "core/analysis/jump_analysis.h"
#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "core/reports/number_text.h"
#include "core/reports/report_table.h"

#include <memory>
#include <string>

enum class ListReport
{
    Digital,
    Repetition,
    Summary,
    HCalcul,
    Jump, // Jump analysis of a power test
    Force // Force analysis of a force test
};

struct LoadedReport
{
    SubjectInfo subject;
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    ReportTable table;
    TestType analysis = TestType::Countermovement; // of the jump and force reports
};

// Reads the options --kind and --interval (K >= 1, only for digital and repetition), loads
// the file and fills the report with the given decimal separator. Returns 0 on success,
// otherwise the exit status after printing the reason. Power reports need a power test and
// the repetition report a file with repetitions, as the program's enabling rules ask.
int loadListReport(const char* command, CliArgs& args, const std::string& path,
                   const std::string& reportName, const NumberStyle& style, LoadedReport& out);

// The same for another plate's export (the export options of cli_export.h): the jump and force
// reports only, of one trial, with the file, rate, plates and mapping as their last rows. The
// classic reports are of the program's own recordings and are refused with a message that says
// so.
int loadExportReport(const char* command, CliArgs& args, const std::string& path,
                     const std::string& reportName, const NumberStyle& style, LoadedReport& out);

// One trial of an export as the report and render commands take it: the one asked for with
// --trial, or the file's only one. Returns 0, otherwise the exit status after printing why.
int readOneExportTrial(const char* command, CliArgs& args, const std::string& path,
                       ExportTrial& trial);

// The analysis settings of --home, or of the program's home, as the program's reports use them
// (a value that cannot be used is said on standard error).
AnalysisOptions homeAnalysisOptions(const CliArgs& args);

// The report names of the command line, in order: "digital", "repetition", "summary",
// "hcalcul", "jump", "force".
bool parseListReport(const std::string& name, ListReport& report);
