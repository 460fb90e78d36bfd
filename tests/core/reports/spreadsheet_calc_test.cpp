// A real spreadsheet program opens the exported file: LibreOffice Calc reads the XML
// spreadsheet and writes it back as CSV, and every cell must hold what the report list showed.

#include "core/datafiles/cp1252.h"
#include "core/reports/analysis_report.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/report_lists.h"
#include "core/reports/spreadsheet_writer.h"
#include "core/reports/text_tables.h"
#include "core/reports/trial_columns.h"

#include "locale_support.h"
#include "report_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// RFC 4180 records; quoted fields may hold commas, quotes and line feeds.
std::vector<std::vector<std::string>> parseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            fields.push_back(field);
            field.clear();
            records.push_back(fields);
            fields.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !fields.empty()) {
        fields.push_back(field);
        records.push_back(fields);
    }
    return records;
}

std::string exportedCell(std::string_view text)
{
    const size_t first = text.find_first_not_of(" ");
    std::string out = first == std::string_view::npos
                          ? std::string()
                          : std::string(text.substr(first, text.find_last_not_of(" ") - first + 1));
    for (char& c : out) {
        if (c == ',')
            c = '.';
    }
    return out;
}

bool haveCalc()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// Calc opens a file of the folder (noname.xml as the export writes it, unless told) and saves
// it as CSV; the records of that CSV.
std::vector<std::vector<std::string>> readInCalc(const TempDir& dir,
                                                 const std::string& file = "noname.xml",
                                                 const std::string& filter = "MS Excel 2003 XML")
{
    const std::string command =
        "cd '" + dir.path().string() +
        "' && timeout 240 soffice --headless --norestore -env:UserInstallation=file://" +
        dir.path().string() + "/profile --infilter='" + filter +
        "' --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir out " + file +
        " >soffice.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.path() / "soffice.log");
    const std::string stem = std::filesystem::path(file).stem().string();
    return parseCsv(readFile(dir.path() / "out" / (stem + ".csv")));
}

TEST(SpreadsheetInCalc, AnalysisReportKeepsUnitsAndWordsAsText)
{
    if (!haveCalc())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    useUtc();
    const char* comma = decimalCommaLocale();
    ForceAnalysis analysis;
    analysis.whole.peak = 120;
    analysis.whole.peakForce = 735.44;
    analysis.whole.baseline = -2.5;
    analysis.flags.push_back({QualityFlagKind::NoBaseline, "no quiet baseline, said plainly"});
    ReportTable report;
    fillForceAnalysisReport(report, analysis, NumberStyle{comma ? "," : "."});

    TempDir dir;
    ASSERT_TRUE(exportSpreadsheetFile(dir.path().string(), report, "A", 0));
    const auto rows = readInCalc(dir);
    ASSERT_EQ(rows.size(), static_cast<size_t>(5 + report.rowCount()));
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        SCOPED_TRACE(report.cell(r, 0));
        const auto& cells = rows[static_cast<size_t>(5 + r)];
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0], exportedCell(report.cell(r, 0)));
        // Calc writes a text cell back as it is and a number its own way; "NaN" or an empty
        // cell would mean a text was typed as a number.
        EXPECT_EQ(cells[2], std::string(report.cell(r, 2)));
        const std::string value = exportedCell(report.cell(r, 1));
        if (value == "n/a" || value == "flag")
            EXPECT_EQ(cells[1], value);
        else
            EXPECT_EQ(std::strtod(cells[1].c_str(), nullptr), std::strtod(value.c_str(), nullptr))
                << cells[1] << " for " << value;
    }
    EXPECT_EQ(rows[5 + 3][1], "735.4"); // Peak force
    EXPECT_EQ(rows[5 + 3][2], "N");
    EXPECT_EQ(rows[5 + 2][1], "-2.5"); // a negative number stays a number
    EXPECT_EQ(rows.back()[1], "flag");
}

TEST(SpreadsheetInCalc, CalcReadsTheExportWithTheSameValuesInTheSameCells)
{
    if (!haveCalc())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: install libreoffice-calc-nogui "
                        "to check the export with a real spreadsheet program";
    const char* comma = decimalCommaLocale();
    if (comma == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma (run scripts/setup.sh)";
    useUtc();

    // A power test's Digital report shown with decimal commas.
    auto test = std::make_unique<TestRecord>();
    test->kind = TestKind::Power;
    test->calibration.gain = 1.5f;
    test->sampleCount = 7;
    test->series.analysisMass = 60.0f;
    for (int32_t i = 0; i < 7; ++i) {
        const auto k = static_cast<size_t>(i);
        test->samples[k] = 300 + 97 * i;
        test->series.velocity[k] = -0.8f + 0.37f * static_cast<float>(i);
        test->series.displacement[k] = -12.0f + 7.5f * static_cast<float>(i);
    }
    ReportTable report;
    {
        NumericLocale locale(comma);
        ASSERT_TRUE(locale.ok());
        fillIntervalReport(report, *test, 2, false);
    }
    ASSERT_NE(report.cell(0, 2).find(','), std::string::npos) << "decimal comma expected";

    TempDir dir;
    const std::string name = "J\xF6rg & <Co>"; // Windows-1252
    ASSERT_TRUE(exportSpreadsheetFile(dir.path().string(), report, name, 1704164645));

    const auto rows = readInCalc(dir);

    // Three title rows, two header rows, then the report's rows.
    ASSERT_EQ(rows.size(), static_cast<size_t>(5 + report.rowCount()))
        << readFile(dir.path() / "out" / "noname.csv");
    EXPECT_EQ(rows[0][0], "Name: J\xC3\xB6rg & <Co>\n ");
    EXPECT_EQ(rows[1][0], "Date: 02.01.2024  at  03:04:05\n ");
    EXPECT_EQ(rows[3][2], " Acceleration ");
    EXPECT_EQ(rows[4][2], " (m/(s.s)) ");
    for (int32_t r = 0; r < report.rowCount(); ++r) {
        const auto& cells = rows[static_cast<size_t>(5 + r)];
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[0], exportedCell(report.cell(r, 0))); // a text: blanks and a dash
        for (int32_t c = 1; c < 6; ++c) {
            // Calc writes numbers its own way ("0.2500" as "0.25"): compare the values.
            const std::string expected = exportedCell(report.cell(r, c));
            const std::string& actual = cells[static_cast<size_t>(c)];
            EXPECT_EQ(std::strtod(actual.c_str(), nullptr), std::strtod(expected.c_str(), nullptr))
                << "row " << r << " column " << c << ": '" << actual << "' for '" << expected
                << "'";
            EXPECT_FALSE(actual.empty());
        }
    }
}

// "Copy as table" pasted into Calc: what Calc's text import makes of the tab-separated text
// (the clipboard's text, UTF-8), saved back as CSV. A name or file name that is a formula stays
// text, never the number the formula gives; the numbers stay numbers.
TEST(SpreadsheetInCalc, ACopyAsTableKeepsAFormulaInANameAsText)
{
    if (!haveCalc())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    useUtc();
    const ReportTable report = makeReport(
        AnalysisColumns, {{"File", "=1+2.v42", ""}, {"Onset", "-12.5", "ms"}, {"Peak", "1", ""}});
    TrialColumns trial;
    trial.athlete = "+1+2";
    trial.startTime = 1704164645;
    trial.test = "cmj";
    std::string text = withTrialColumns(tableText(report), '\t', trial);
    // The day board's row of an athlete.
    text += tsvCell("@SUM(1)") + "\t2\r\n";
    TempDir dir;
    std::ofstream(dir.path() / "copy.txt", std::ios::binary) << utf8FromCp1252(text);
    const auto rows = readInCalc(dir, "copy.txt", "Text - txt - csv (StarCalc):9,34,76,1");
    const std::string csv = readFile(dir.path() / "out" / "copy.csv");
    ASSERT_EQ(rows.size(), 5u) << csv;
    // athlete, date, time, test, then the report's three columns
    for (size_t r = 0; r < 4; ++r)
        ASSERT_EQ(rows[r].size(), 7u) << csv;
    ASSERT_GE(rows[4].size(), 2u) << csv;
    EXPECT_EQ(rows[1][0], "'+1+2") << csv;
    EXPECT_EQ(rows[1][5], "'=1+2.v42") << csv;
    EXPECT_EQ(rows[2][5], "-12.5") << csv;
    EXPECT_EQ(rows[4][0], "'@SUM(1)") << csv;
    EXPECT_EQ(rows[4][1], "2") << csv;
}

} // namespace
