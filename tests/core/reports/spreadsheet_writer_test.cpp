#include "core/reports/spreadsheet_writer.h"

#include "report_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr int32_t kStart = 1704164645; // 02.01.2024 03:04:05 UTC

const std::string kHeader = "<?xml version=\"1.0\"?>\n"
                            "<ss:Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:"
                            "spreadsheet\">\n"
                            "<ss:Styles>\n"
                            "  <ss:Style ss:ID=\"1\">\n"
                            "    <ss:Font ss:Bold=\"1\"/>\n"
                            "  </ss:Style>\n"
                            "  <ss:Style ss:ID=\"2\">\n"
                            "    <ss:Font ss:Bold=\"1\"/>\n"
                            "    <ss:Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/>\n"
                            "  </ss:Style>\n"
                            "</ss:Styles>\n"
                            "<ss:Worksheet ss:Name=\"Sheet1\">\n";
const std::string kFooter = "</ss:Worksheet>\n</ss:Workbook>\n";

// What the force-test Digital report of 25 samples at interval 10 exports.
const std::string kForceTitlesAndHeader =
    "  <ss:Table>\n"
    "      <ss:Column ss:Width=\"120\"/>\n"
    "      <ss:Column ss:Width=\"150\"/>\n"
    "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data ss:Type=\"String\">Name: Anna\r\n"
    " </ss:Data></ss:Cell></ss:Row>\n"
    "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data ss:Type=\"String\">Date: 02.01.2024  at  "
    "03:04:05\r\n </ss:Data></ss:Cell></ss:Row>\n"
    "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data ss:Type=\"String\">  "
    "</ss:Data></ss:Cell></ss:Row>\n"
    "  <ss:Row>\n"
    "      <ss:Cell ss:StyleID=\"2\"><ss:Data ss:Type=\"String\"> Time interval "
    "</ss:Data></ss:Cell>\n"
    "      <ss:Cell ss:StyleID=\"2\"><ss:Data ss:Type=\"String\"> Force </ss:Data></ss:Cell>\n"
    "    </ss:Row>\n"
    "  <ss:Row>\n"
    "      <ss:Cell ss:StyleID=\"2\"><ss:Data ss:Type=\"String\"> (ms) </ss:Data></ss:Cell>\n"
    "      <ss:Cell ss:StyleID=\"2\"><ss:Data ss:Type=\"String\"> (N) </ss:Data></ss:Cell>\n"
    "    </ss:Row>\n";

TEST(SpreadsheetWriter, ForceDigitalReportByteForByte)
{
    useUtc();
    const ReportTable report = makeReport(ForceDigitalColumns, {{"       1 -      10", "   123"},
                                                                {"      11 -      20", "    -3"},
                                                                {"      21 -      25", "   456"}});
    const std::string expected =
        kForceTitlesAndHeader +
        "  <ss:Row>\n"
        "      <ss:Cell><ss:Data ss:Type=\"String\">1 -      10</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">123</ss:Data></ss:Cell>\n"
        "  </ss:Row>\n"
        "  <ss:Row>\n"
        "      <ss:Cell><ss:Data ss:Type=\"String\">11 -      20</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">-3</ss:Data></ss:Cell>\n"
        "  </ss:Row>\n"
        "  <ss:Row>\n"
        "      <ss:Cell><ss:Data ss:Type=\"String\">21 -      25</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">456</ss:Data></ss:Cell>\n"
        "  </ss:Row>\n"
        "    </ss:Table>\n";
    EXPECT_EQ(spreadsheetBody(report, "Anna", kStart), expected);
}

TEST(SpreadsheetWriter, EmptyListExportsTitlesAndHeaderOnly)
{
    useUtc();
    ReportTable report;
    report.setColumns(ForceDigitalColumns);
    EXPECT_EQ(spreadsheetBody(report, "Anna", kStart), kForceTitlesAndHeader + "    </ss:Table>\n");
}

TEST(SpreadsheetWriter, PowerCellsTurnCommasIntoPointsAndTypeByColumn)
{
    useUtc();
    const ReportTable report =
        makeReport(PowerDigitalColumns, {{"  -5", "   700", " -0,25", "0,1234", "  1,50", ""}});
    const std::string body = spreadsheetBody(report, "", kStart);
    EXPECT_NE(body.find("Name: \r\n </ss:Data>"), std::string::npos);
    const std::string row =
        "  <ss:Row>\n"
        "      <ss:Cell><ss:Data ss:Type=\"String\">-5</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">700</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">-0.25</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">0.1234</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"Number\">1.50</ss:Data></ss:Cell>\n"
        "      <ss:Cell><ss:Data ss:Type=\"String\"></ss:Data></ss:Cell>\n"
        "  </ss:Row>\n";
    EXPECT_NE(body.find(row), std::string::npos) << body;
    EXPECT_NE(body.find(tableStart(std::vector<int32_t>(6, 110))), std::string::npos);
}

TEST(SpreadsheetWriter, cellTypeRule)
{
    struct Case
    {
        int32_t column;
        const char* text;
        CellType expected;
    };
    for (const Case& c : {Case{0, "12", CellType::Number}, Case{0, "1.5", CellType::Number},
                          Case{0, "-5", CellType::String}, Case{0, "1 -      10", CellType::String},
                          Case{0, "", CellType::String}, Case{1, "", CellType::String},
                          Case{1, "-0.25", CellType::Number}, Case{3, "abc", CellType::Number}})
        EXPECT_EQ(cellTypeRule(c.column, c.text), c.expected) << c.column << " '" << c.text << "'";
}

TEST(SpreadsheetWriter, Pieces)
{
    const int32_t widths[] = {120, 150};
    EXPECT_EQ(tableStart(widths), "  <ss:Table>\n      <ss:Column ss:Width=\"120\"/>\n"
                                  "      <ss:Column ss:Width=\"150\"/>\n");
    EXPECT_EQ(titleRow(" "), "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data "
                             "ss:Type=\"String\">  </ss:Data></ss:Cell></ss:Row>\n");
    EXPECT_EQ(rowStart(), "  <ss:Row>\n");
    EXPECT_EQ(dataCell(CellType::Number, "1.5"),
              "      <ss:Cell><ss:Data ss:Type=\"Number\">1.5</ss:Data></ss:Cell>\n");
    EXPECT_EQ(rowEnd(), "  </ss:Row>\n");
    EXPECT_EQ(tableEnd(), "    </ss:Table>\n");
    EXPECT_EQ(kWorkbookHeader, kHeader);
    EXPECT_EQ(kWorkbookFooter, kFooter);
}

TEST(SpreadsheetWriter, TextsFromOutsideAreEscaped)
{
    // Windows-1252: 0xE9 e acute, 0x80 euro sign, 0x81 undefined (a C1 control, as Windows
    // maps it); 0x01 is a control character XML cannot carry.
    EXPECT_EQ(titleRow("Name: A&B <x> \xE9\x80\x81\x01\t\r\n"),
              "    <ss:Row ss:StyleID=\"1\"><ss:Cell><ss:Data ss:Type=\"String\">Name: "
              "A&amp;B &lt;x&gt; &#233;&#8364;&#129;?\t\r\n </ss:Data></ss:Cell></ss:Row>\n");
    EXPECT_EQ(dataCell(CellType::String, "a<b"),
              "      <ss:Cell><ss:Data ss:Type=\"String\">a&lt;b</ss:Data></ss:Cell>\n");
}

TEST(SpreadsheetWriter, WriteWorkbookReplacesTheFileWhole)
{
    TempDir dir;
    const std::string path = spreadsheetPath(dir.path().string());
    EXPECT_EQ(path, (dir.path() / "noname.xml").string());
    EXPECT_EQ(spreadsheetPath("/data/"), "/data/noname.xml");

    ASSERT_TRUE(writeWorkbook(path, "first body\n"));
    EXPECT_EQ(readFile(path), kHeader + "first body\n" + kFooter);
    ASSERT_TRUE(writeWorkbook(path, ""));
    EXPECT_EQ(readFile(path), kHeader + kFooter);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator{}),
              1);
}

TEST(SpreadsheetWriter, UnwritablePlaceIsReportedAndLeavesTheOldFile)
{
    TempDir dir;
    EXPECT_FALSE(writeWorkbook((dir.path() / "missing" / "noname.xml").string(), "x"));

    const std::string path = spreadsheetPath(dir.path().string());
    ASSERT_TRUE(writeWorkbook(path, "old\n"));
    if (geteuid() != 0) { // root writes anywhere
        ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
        EXPECT_FALSE(writeWorkbook(path, "new\n"));
        chmod(dir.path().c_str(), 0700);
        EXPECT_EQ(readFile(path), kHeader + "old\n" + kFooter);
    }
}

TEST(SpreadsheetWriter, ExportWritesNonameXmlInTheDataDirectory)
{
    useUtc();
    TempDir dir;
    const ReportTable report =
        makeReport(RepetitionColumns, {{"       1 -       1", "   800", "   600"}});
    ASSERT_TRUE(exportSpreadsheetFile(dir.path().string(), report, "Bob", kStart));
    EXPECT_EQ(readFile(dir.path() / "noname.xml"),
              kHeader + spreadsheetBody(report, "Bob", kStart) + kFooter);
    EXPECT_EQ(readFile(dir.path() / "noname.xml"), spreadsheetBytes(report, "Bob", kStart));
}

} // namespace
