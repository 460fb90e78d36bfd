/*
 * Runs the report, export-xml and export-csv commands of the tool on two small tests and compares
 * what they print or write with exact text. The fixture saves a force test and a jump into a
 * temporary folder before each case, with samples chosen so that the expected numbers can be
 * worked out by hand. The cases then start the tool as a separate process, either directly or
 * through a shell that fixes the time zone and locale, and check its exit status before its
 * output. CSV files pass through a helper that cuts off the leading trial columns, so the report's
 * own columns can be compared alone.
 */
#include "run_cli.h"

#include "../core/reports/locale_support.h"
#include "core/datafiles/data_file.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"
#include "core/reports/spreadsheet_writer.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A CSV export without the athlete, date, time and test in front of each line (the names here
// hold no comma). Each line keeps its "\r\n".
std::string withoutTrialColumns(const std::string& csv)
{
    // getline takes away only the "\n", so the "\r" stays at the end of the line and adding "\n"
    // restores the pair. A line with fewer than four commas is passed on whole.
    std::string out;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        size_t at = 0;
        // Moves to the position after the fourth comma. In
        // "athlete,date,time,test,Metric,Value,Unit" it stops at 8, 13, 18 and 23, and the text
        // from 23 on is "Metric,Value,Unit".
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            const size_t comma = line.find(',', at);
            at = comma == std::string::npos ? std::string::npos : comma + 1;
        }
        out += (at == std::string::npos ? line : line.substr(at)) + "\n";
    }
    return out;
}

class ReportCommands : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = tmp.path();

        // A force test of 25 samples (means 45, 145, 220 at interval 10) with repetitions.
        auto force = std::make_unique<TestRecord>();
        force->sampleCount = 25;
        // A ramp from 0 to 240. The last group has only five samples, 200 to 240, and its mean of
        // 220 shows that a short group is divided by its own length. The final 240 is also the
        // peak force that the analysis must find.
        for (int32_t i = 0; i < 25; ++i)
            force->samples[static_cast<size_t>(i)] = 10 * i;
        force->repetitions.count = 2;
        force->repetitions.peak[0] = 800;
        force->repetitions.mean[0] = 500;
        force->repetitions.peak[1] = 900;
        force->repetitions.mean[1] = 601;
        force->startTime = 1704164645; // 02.01.2024 03:04:05 UTC
        SubjectInfo subject;
        // The name holds the characters that XML must escape, and no comma, which
        // withoutTrialColumns depends on.
        subject.name = "Anna & <Bo>";
        ASSERT_TRUE(saveTestFile(file("force.t42"), subject, *force).ok);

        // A jump of a 50 kg person: standing, a dip, the push, 350 ms of flight, landing.
        auto power = std::make_unique<TestRecord>();
        power->kind = TestKind::Power;
        power->bodyMass = 50.0f;
        // Pairs of length in samples and force, 2200 samples in all. Standing at 490 is about the
        // weight of 50 kg, and the 350 zeros are the flight that the height and flight time checks
        // rely on.
        const std::pair<int32_t, int32_t> phases[] = {
            {1200, 490}, {100, 300}, {150, 1200}, {350, 0}, {400, 800}};
        for (const auto& [length, value] : phases) {
            // sampleCount is both the next free index and the running total, so it is right once
            // the last phase is written.
            for (int32_t k = 0; k < length; ++k)
                power->samples[static_cast<size_t>(power->sampleCount++)] = value;
        }
        ASSERT_TRUE(saveTestFile(file("jump.v42"), subject, *power).ok);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const char* name) const { return (dir / name).string(); }
    // Binary mode keeps each "\r\n" as written, since the tests compare line endings too.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The tool in a numeric locale; only standard output is captured.
    static CliOutput inLocale(const char* locale, const std::string& arguments)
    {
        // LC_ALL overrides the other locale variables of whoever runs the tests, and TZ=UTC makes
        // the printed start time the same on every machine. Leaving out the error output keeps
        // messages from mixing with the text compared.
        return runShell(
            std::string("TZ=UTC LC_ALL=") + locale + " '" + cliPath() + "' " + arguments, false);
    }

    TempDir tmp;
    fs::path dir;
};

TEST_F(ReportCommands, ClipboardAndTabSeparatedText)
{
    const CliOutput copied = runCli("report digital " + file("force.t42") + " --interval 10");
    ASSERT_EQ(copied.status, 0) << copied.out;
    EXPECT_EQ(copied.out, "Time interval  Force  \r\n"
                          "(ms)  (N)  \r\n"
                          "       1 -      10    45\r\n"
                          "      11 -      20   145\r\n"
                          "      21 -      25   220\r\n");

    // At interval 1 each repetition has a row of its own. This format separates with tabs and ends
    // lines with "\n", where the clipboard text above has "\r\n".
    const CliOutput tsv =
        runCli("report repetition " + file("force.t42") + " --format tsv --interval 1");
    ASSERT_EQ(tsv.status, 0) << tsv.out;
    EXPECT_EQ(tsv.out, "       1 -       1\t   800\t   500\n"
                       "       2 -       2\t   900\t   601\n");

    const CliOutput summary = runCli("report summary " + file("jump.v42"), false);
    ASSERT_EQ(summary.status, 0);
    // The 65 characters are the two heading lines, 23 and 36 with their line ends, and the 6 of "
    // Fmax:". The values after them are not checked here.
    EXPECT_EQ(summary.out.substr(0, 65), "         PHASE       \r\n"
                                         "   TAKE OFF        TOUCH DOWN     \r\n"
                                         " Fmax:");
    // The height follows from the flight time as g × t² ÷ 8: 9.81 × 0.35² ÷ 8 = 0.150 m.
    const CliOutput heights = runCli("report hcalcul " + file("jump.v42") + " --format tsv");
    ASSERT_EQ(heights.status, 0) << heights.out;
    // 350 ms of flight: 15.0 cm.
    EXPECT_NE(heights.out.find("h - FLIGHT TIME:\t  15.0\t cm\n"), std::string::npos)
        << heights.out;
}

TEST_F(ReportCommands, NumbersFollowTheLocaleExceptInTheExports)
{
    // Null when the system has no such locale. The case is then skipped, as the comparison would
    // prove nothing.
    const char* comma = decimalCommaLocale();
    if (comma == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma (run scripts/setup.sh)";
    const std::string digital = "digital " + file("jump.v42") + " --interval 100";

    const CliOutput plain = inLocale("C", "report " + digital + " --format tsv");
    const CliOutput local = inLocale(comma, "report " + digital + " --format tsv");
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(local.status, 0);
    // The expected text is the C locale's output with each point turned into a comma, so apart
    // from the decimal sign the two outputs must agree in every character.
    std::string expected = plain.out;
    for (char& c : expected) {
        if (c == '.')
            c = ',';
    }
    EXPECT_EQ(local.out, expected);
    // Without a comma in the output the comparison above would also hold for a report of whole
    // numbers, and would say nothing about the locale.
    EXPECT_NE(local.out.find(','), std::string::npos);

    // The spreadsheet turns the commas back into points; CSV has points from the start.
    for (const char* command : {"export-xml", "export-csv"}) {
        const std::string args =
            std::string(command) + " " + file("jump.v42") + " --report digital --interval 100 -o ";
        // The same export is written once per locale, and the two files must be equal byte for
        // byte.
        ASSERT_EQ(inLocale("C", args + file("c.out")).status, 0) << command;
        ASSERT_EQ(inLocale(comma, args + file("comma.out")).status, 0) << command;
        EXPECT_EQ(read(file("c.out")), read(file("comma.out"))) << command;
    }
    const std::string csv = withoutTrialColumns(read(file("comma.out")));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "Time interval (ms),Force (N),Acceleration (m/(s.s)),Velocity (m/s),Height (cm),"
              "Power (W)");
    // The first 100 samples are all standing, so their mean is exactly 490. The label has lost its
    // leading spaces but keeps the padding before 100.
    EXPECT_NE(csv.find("\r\n1 -     100,490,"), std::string::npos) << csv;
}

TEST_F(ReportCommands, ExportXmlIsTheProgramsFile)
{
    ASSERT_EQ(inLocale("C", "export-xml " + file("force.t42") +
                                " --report digital --interval 10 -o " + file("out.xml"))
                  .status,
              0);
    const std::string xml = read(file("out.xml"));
    // The file must begin and end with the writer's own constants, so a change of the workbook's
    // frame is made there and not in this test.
    EXPECT_EQ(xml.substr(0, kWorkbookHeader.size()), kWorkbookHeader);
    EXPECT_EQ(xml.substr(xml.size() - kWorkbookFooter.size()), kWorkbookFooter);
    EXPECT_NE(xml.find("Name: Anna &amp; &lt;Bo&gt;\r\n </ss:Data>"), std::string::npos);
    EXPECT_NE(xml.find("Date: 02.01.2024  at  03:04:05\r\n </ss:Data>"), std::string::npos);
    // The row of the short last group is matched together with the end of the table, which proves
    // that no row follows it.
    EXPECT_NE(
        xml.find("  <ss:Row>\n"
                 "      <ss:Cell><ss:Data ss:Type=\"String\">21 -      25</ss:Data></ss:Cell>\n"
                 "      <ss:Cell><ss:Data ss:Type=\"Number\">220</ss:Data></ss:Cell>\n"
                 "  </ss:Row>\n"
                 "    </ss:Table>\n"),
        std::string::npos)
        << xml;

    // The summary is a report for power tests, so the kind is given here for a file that holds a
    // force test.
    ASSERT_EQ(runCli("export-csv " + file("force.t42") + " --report summary --kind power -o " +
                     file("s.csv"))
                  .status,
              0);
    // The 36 characters cover the heading line with its line end and the label of the first row.
    // In CSV the headings are placed by empty fields instead of spaces.
    EXPECT_EQ(withoutTrialColumns(read(file("s.csv"))).substr(0, 36),
              ",TAKE OFF,,PHASE,TOUCH DOWN,\r\nFmax:,");
}

// The analyses from the command line: what the program's list shows, copies and exports.
TEST_F(ReportCommands, AnalysesAsTextCsvAndXml)
{
    const CliOutput jump = inLocale("C", "report jump " + file("jump.v42"));
    ASSERT_EQ(jump.status, 0) << jump.out;
    EXPECT_EQ(jump.out.substr(0, jump.out.find("\r\n")).substr(0, 6), "Metric");
    EXPECT_NE(jump.out.find("Flight time"), std::string::npos) << jump.out;
    // Lined up, never glued: "Flight time  350  ms".
    EXPECT_EQ(jump.out.find("Flight time3"), std::string::npos) << jump.out;

    // The peak is the last sample of the ramp, 10 × 24 = 240, shown with one decimal.
    const CliOutput force = inLocale("C", "report force " + file("force.t42") + " --format tsv");
    ASSERT_EQ(force.status, 0) << force.out;
    EXPECT_NE(force.out.find("Peak force\t240.0\tN\n"), std::string::npos) << force.out;

    ASSERT_EQ(
        inLocale("C", "export-csv " + file("force.t42") + " --report force -o " + file("f.csv"))
            .status,
        0);
    const std::string written = read(file("f.csv"));
    // Each row says whose and which trial it is, as the program's Export CSV writes it.
    EXPECT_EQ(written.substr(0, written.find("\r\n")), "athlete,date,time,test,Metric,Value,Unit");
    // Only the beginning of the date is compared, which leaves the last digit of the day open.
    EXPECT_NE(written.find("\r\nAnna & <Bo>,2024-01-0"), std::string::npos) << written;
    EXPECT_NE(written.find(",force,Peak force,240.0,N\r\n"), std::string::npos) << written;
    const std::string csv = withoutTrialColumns(written);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Metric,Value,Unit");
    EXPECT_NE(csv.find("\r\nPeak force,240.0,N\r\n"), std::string::npos) << csv;

    // The jump's 350 zeros come back as a flight time of 350 ms, one sample per millisecond.
    ASSERT_EQ(inLocale("C", "export-xml " + file("jump.v42") + " --report jump -o " + file("j.xml"))
                  .status,
              0);
    const std::string xml = read(file("j.xml"));
    // The unit is a text, the value a number.
    EXPECT_NE(xml.find("<ss:Data ss:Type=\"Number\">350</ss:Data></ss:Cell>\n"
                       "      <ss:Cell><ss:Data ss:Type=\"String\">ms</ss:Data>"),
              std::string::npos)
        << xml;
}

TEST_F(ReportCommands, ErrorsAreClearAndFail)
{
    // One wrong call: a label for the failure message, the arguments, the exit status expected and
    // a piece of text the output must contain.
    struct Case
    {
        const char* what;
        std::string arguments;
        int status;
        const char* says;
    };
    const std::string force = file("force.t42");
    // Status 2 stands for a command line that is wrong in itself, such as an unknown report or a
    // missing option. Status 1 stands for a well-formed command that fails on its files: the wrong
    // kind of test, a missing file, or an output in the folder "no", which does not exist.
    const Case cases[] = {
        {"unknown report", "report daily " + force, 2, "unknown report 'daily'"},
        {"interval below 1", "report digital " + force + " --interval 0", 2, "at least 1"},
        {"interval not a number", "report digital " + force + " --interval x", 2, "--interval"},
        {"interval of summary", "report summary " + force + " --interval 2", 2, "--interval"},
        {"bad format", "report digital " + force + " --format xls", 2, "--format"},
        {"power report of a force test", "report hcalcul " + force, 1, "needs a power test"},
        {"no repetitions", "report repetition " + file("jump.v42"), 1, "no repetitions"},
        {"missing file", "report digital " + file("none.t42"), 1, "Error opening file"},
        {"xml of the summary", "export-xml " + force + " --report summary -o x", 2, "--report"},
        {"jump analysis of a force test", "report jump " + force, 1, "needs a power test"},
        {"force analysis of a power test",
         "export-csv " + file("jump.v42") + " --report force -o x", 1, "needs a force test"},
        {"xml without output", "export-xml " + force + " --report digital", 2, "-o"},
        {"csv without report", "export-csv " + force + " -o x", 2, "--report"},
        {"unwritable csv", "export-csv " + force + " --report digital -o " + file("no/x.csv"), 1,
         "cannot write"},
        {"unwritable xml", "export-xml " + force + " --report digital -o " + file("no/x.xml"), 1,
         "cannot write"},
    };
    // These checks do not stop the loop, so one run shows every case that fails, each under its
    // label.
    for (const Case& c : cases) {
        const CliOutput r = runCli(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    }
    // Asking for help is no error, although the file and options that the commands otherwise need
    // are absent.
    for (const char* command : {"report", "export-xml", "export-csv"})
        EXPECT_EQ(runCli(std::string(command) + " --help").status, 0) << command;
}

} // namespace
